// Base64, the poisoning lock, argument reading and the job pool.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "app/args.h"
#include "app/base64.h"
#include "app/guarded.h"
#include "app/job_pool.h"
#include "lw-json/json.h"

namespace lw::app {
namespace {

// Checks small building blocks that the rest of the app stands on, with each test making its own
// objects so that none depends on another. The base64 tests go both ways and then try texts that
// must be refused. The lock tests separate a failure that escapes the holder's scope from one that
// is caught inside it. The argument test compares whole error sentences, and the pool test counts
// finished jobs after a wait and again after the pool is gone.
TEST(Base64, RoundTripsEveryLength) {
  std::string bytes;
  for (int i = 0; i < 40; ++i) {
    auto back = base64_decode(base64_encode(bytes));
    ASSERT_TRUE(back.has_value()) << i;
    EXPECT_EQ(*back, bytes);
    // Appended after the check, so the rounds cover lengths 0 to 39 and every kind of padding. The
    // values wrap at 256 and include bytes above 127: 200, 237, then 274 - 256 = 18.
    bytes.push_back(static_cast<char>(i * 37 + 200));
  }
  EXPECT_EQ(base64_encode("Man"), "TWFu");
  EXPECT_EQ(base64_encode("Ma"), "TWE=");
  EXPECT_EQ(base64_encode("M"), "TQ==");
}

TEST(Base64, RefusesWhatIsNotCanonical) {
  // TR== is the subtle one: R differs from the Q of TQ== only in bits that the single decoded byte
  // does not use. Accepting it would give the letter M two spellings.
  for (const char* bad :
       {"TWE", "TW=u", "T===", "TWFu\n", "TWF!", "TQ=A", "TR==", "TWF=TWFu", "===="})
    EXPECT_FALSE(base64_decode(bad).has_value()) << bad;
  // Empty input is valid and decodes to an empty string, which is not the same as having no value.
  EXPECT_EQ(base64_decode("").value(), "");
}

TEST(Guarded, AFailureWhileHeldBreaksTheLock) {
  Guarded<int> g(1);
  {
    auto a = g.lock();
    EXPECT_FALSE(a.broken());
    *a = 2;
  }
  try {
    auto a = g.lock();
    *a = 3;
    // The exception leaves the block while the holder is alive, so the holder is destroyed during
    // unwinding, and that is what marks the lock as broken.
    throw std::runtime_error("invariant");
  } catch (const std::runtime_error&) {
  }
  // A broken lock can still be taken. It is for the caller to ask whether it is broken.
  auto a = g.lock();
  EXPECT_TRUE(a.broken());
}

TEST(Guarded, AFailureCaughtInsideTheHolderDoesNotBreakIt) {
  Guarded<int> g(1);
  {
    auto a = g.lock();
    // Caught before the holder goes out of scope, so its destructor runs in the normal way and the
    // lock stays whole.
    try {
      throw std::runtime_error("handled");
    } catch (const std::runtime_error&) {
    }
  }
  EXPECT_FALSE(g.lock().broken());
}

TEST(Args, ReadsByKeyWithTheExactArgumentError) {
  // The large numbers sit at the edges: 300 is over the 255 of a u8, 4294967296 is one more than a
  // u32 holds, and 18446744073709551615 is the largest u64.
  auto json = nlohmann::json::parse(
      R"({"title":"A","n":3,"neg":-1,"big":300,"f":1.5,"flag":true,"nul":null,"obj":{},)"
      R"("huge":4294967296,"top":18446744073709551615})");
  Args args("create_project", json);
  EXPECT_EQ(args.text("title").value(), "A");
  EXPECT_EQ(args.u8("n").value(), 3);
  EXPECT_EQ(args.u64("n").value(), 3u);
  EXPECT_TRUE(args.boolean("flag").value());
  EXPECT_EQ(args.number("n").value(), 3.0);
  // For optional text, null and a missing key both mean no value. value tells them apart: it
  // returns the null but reports the missing key as an error.
  EXPECT_FALSE(args.optional_text("nul").value().has_value());
  EXPECT_FALSE(args.optional_text("absent").value().has_value());
  EXPECT_TRUE(args.value("nul").value().is_null());
  EXPECT_EQ(args.u32("n").value(), 3u);
  EXPECT_EQ(args.u64("top").value(), 18446744073709551615u);
  EXPECT_EQ(args.number("f").value(), 1.5);

  // The wording separates two mistakes: a number of the right kind but out of range is an invalid
  // value, while anything of another kind, such as 1.5 for a u64, is an invalid type.
  struct Case {
    Failure f;
    const char* text;
  } cases[] = {
      {args.text("author").error(),
       "invalid args `author` for command `create_project`: missing required key author"},
      {args.text("n").error(),
       "invalid args `n` for command `create_project`: invalid type: integer `3`, expected a "
       "string"},
      {args.u8("big").error(),
       "invalid args `big` for command `create_project`: invalid value: integer `300`, expected "
       "u8"},
      {args.u8("neg").error(),
       "invalid args `neg` for command `create_project`: invalid value: integer `-1`, expected u8"},
      {args.u64("f").error(),
       "invalid args `f` for command `create_project`: invalid type: floating point `1.5`, "
       "expected u64"},
      {args.optional_text("obj").error(),
       "invalid args `obj` for command `create_project`: invalid type: an object, expected a "
       "string"},
      {args.value("absent").error(),
       "invalid args `absent` for command `create_project`: missing required key absent"},
      {args.u32("huge").error(),
       "invalid args `huge` for command `create_project`: invalid value: integer `4294967296`, "
       "expected u32"},
      {args.u8("nul").error(),
       "invalid args `nul` for command `create_project`: invalid type: null, expected u8"},
      {args.number("title").error(),
       "invalid args `title` for command `create_project`: invalid type: a string, expected f64"},
      {args.boolean("f").error(),
       "invalid args `f` for command `create_project`: invalid type: floating point `1.5`, "
       "expected a boolean"},
      {args.text("flag").error(),
       "invalid args `flag` for command `create_project`: invalid type: boolean `true`, expected "
       "a string"},
      {args.u64("neg").error(),
       "invalid args `neg` for command `create_project`: invalid value: integer `-1`, expected "
       "u64"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.f.sentence, c.text);
    EXPECT_TRUE(c.f.log.empty());
  }
}

TEST(JobPool, RunsEveryJobAndWaitsForThem) {
  // Lives outside the block because the pool's destructor may still run the last job, which adds
  // to this counter.
  std::atomic<int> done{0};
  {
    JobPool pool(3);
    for (int i = 0; i < 50; ++i) pool.post([&] { done.fetch_add(1); });
    pool.wait_idle();
    EXPECT_EQ(done.load(), 50);
    // Posted with no wait after it, so only the destructor can account for the 51st count.
    pool.post([&] { done.fetch_add(1); });
  }  // the destructor drains the queue
  EXPECT_EQ(done.load(), 51);
}

}  // namespace
}  // namespace lw::app
