/*
 * Exercises four small utilities: interned strings, a bit set, decimal rounding and the engine
 * version. The string tests cover three kinds of id: positions in a fixed table, texts packed into
 * the id itself, and ids handed out at run time. Those last ids come from state shared by the
 * whole process, so the exact numbers expected depend on what was interned earlier. The remaining
 * tests keep no state between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "orvel-utils/bitset.h"
#include "orvel-utils/pico.h"
#include "orvel-utils/round.h"
#include "orvel-utils/version.h"

namespace orvel::utils {
namespace {

std::string resolved(PicoString s) {
  return std::string(resolved_pico_as_str(resolve_pico_string(s)));
}

// Ids count from 1 in sorted order, so adding a table entry shifts every id after it. The strict
// comparison also rejects duplicates. A zero from try_pack means the text cannot be packed; "h5"
// needs an entry because packing takes digits only from 1 to 4.
TEST(PicoString, StaticTableIsSortedAndUnpackable) {
  const auto& t = pico_detail::kStaticTable;
  for (std::size_t i = 1; i < t.size(); ++i) EXPECT_LT(t[i - 1], t[i]) << i;
  for (auto text : t) EXPECT_EQ(pico_detail::try_pack(text), 0u) << text;
  EXPECT_EQ(intern_pico_string("accept-charset").id(), 1u);
  EXPECT_EQ(intern_pico_string("allowfullscreen").id(), 2u);
  EXPECT_EQ(intern_pico_string("annotation-xml").id(), 3u);
  EXPECT_EQ(intern_pico_string("h5").id(), 39u);
  EXPECT_EQ(intern_pico_string("writingsuggestions").id(), 65u);
  EXPECT_EQ(resolved(PicoString::from_id(39)), "h5");
  std::ostringstream shown;
  shown << resolve_pico_string(PicoString::from_id(2)) << "|"
        << resolve_pico_string(intern_pico_string("h4"));
  EXPECT_EQ(shown.str(), "allowfullscreen|h4");
}

TEST(PicoString, PackingRoundTrips) {
  // Bit 63 marks a packed id, so the packed empty text differs from id 0, though both resolve to
  // "".
  EXPECT_EQ(intern_pico_string("").id(), std::uint64_t(1) << 63);
  EXPECT_EQ(resolved(intern_pico_string("")), "");
  EXPECT_EQ(resolved(PicoString::from_id(0)), "");
  // First character in the lowest five bits.
  EXPECT_EQ(intern_pico_string("ba").id(), (std::uint64_t(1) << 63) | (1u << 5) | 2u);
  // Twelve characters at five bits each take 60 bits, which fits below the marker in bit 63; a
  // thirteenth would need 65.
  for (std::string text : {"a", "h4", "x-1234", "abcdefghijkl", "z-z-z-z-z-z-"}) {
    PicoString s = intern_pico_string(text);
    EXPECT_TRUE(s.is_packed()) << text;
    EXPECT_EQ(resolved(s), text);
    EXPECT_EQ(pico_constant(text), s);
  }
  static_assert(pico_constant("div").is_packed());
  static_assert(pico_constant("h5").id() == 39);
}

TEST(PicoString, InternerGivesStableIdsAcrossThreads) {
  // The first texts this process interns get 66, 67 (this test runs alone
  // in its process under ctest).
  PicoString a = intern_pico_string("abcdefghijklm");  // 13 letters: too long to pack
  // Short enough to pack, but the capital letter rules that out.
  PicoString b = intern_pico_string("Upper");
  EXPECT_EQ(a.id(), 66u);
  EXPECT_EQ(b.id(), 67u);
  EXPECT_EQ(intern_pico_string("abcdefghijklm"), a);
  EXPECT_EQ(resolved(a), "abcdefghijklm");
  EXPECT_EQ(resolved(b), "Upper");

  std::vector<std::thread> threads;
  // Sized before the threads start, and each thread appends only to its own element, so the
  // interner is the only thing they contend for.
  std::vector<std::vector<PicoString>> got(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i)
        got[t].push_back(intern_pico_string("name_" + std::to_string(i)));
    });
  for (auto& t : threads) t.join();
  for (int t = 1; t < 4; ++t) EXPECT_EQ(got[t], got[0]);
  EXPECT_EQ(resolved(got[0][123]), "name_123");
  // Far above the ids handed out here, and without bit 63 it cannot be read as packed text.
  EXPECT_THROW(resolve_pico_string(PicoString::from_id(1000000)), support::InvariantFailure);
}

TEST(PicoString, ConstantInterningOfOtherTextsFails) {
  try {
    pico_constant("Upper");
    FAIL();
  } catch (const support::InvariantFailure& e) {
    // Searching backwards from position 0 can match only at the start, so this checks a prefix and
    // leaves the rest of the message free.
    EXPECT_EQ(std::string(e.what()).rfind(
                  "failed to compile-time intern string \"Upper\". can only auto-intern the "
                  "chars 'a'-'z', '1'-'4', and '-'. you can add an exception to ",
                  0),
              0u);
  }
  try {
    pico_constant("abcdefghijklm");
    FAIL();
  } catch (const support::InvariantFailure& e) {
    EXPECT_NE(std::string(e.what()).find("\". the maximum auto-internible string length is 12. "),
              std::string::npos);
  }
  std::string huge(600, 'x');
  try {
    pico_constant(huge);
    FAIL();
  } catch (const support::InvariantFailure& e) {
    // The 600-character text alone would exceed this, so the message is cut to 512 characters.
    EXPECT_EQ(std::string(e.what()).size(), 512u);
  }
}

TEST(InlineBitSet, InlineAndOverflowMembers) {
  InlineBitSet s;
  EXPECT_EQ(s.insert(3), 3u);
  s.insert(63);
  EXPECT_TRUE(s.overflow_words().empty());
  EXPECT_TRUE(s.contains(3) && s.contains(63) && !s.contains(4) && !s.contains(64) &&
              !s.contains(1000));
  // Overflow words start at member 64: 200 - 64 = 136, which is word 2, bit 8. Three words are
  // therefore needed.
  EXPECT_EQ(inline_bit_set_insert(s, 200), 200u);
  ASSERT_EQ(s.overflow_words().size(), 3u);
  EXPECT_EQ(s.overflow_words().capacity(), 4u);
  EXPECT_EQ(s.overflow_words()[2], std::uint64_t(1) << 8);
  EXPECT_TRUE(s.contains(200));
  EXPECT_FALSE(s.contains(199));
  InlineBitSet copy = s;
  copy.insert(64);
  EXPECT_FALSE(s.contains(64));
  EXPECT_TRUE(copy.contains(64));
}

TEST(RoundToDigits, TiesAwayFromZeroAndLimits) {
  struct Case {
    double x;
    int digits;
    double want;
  };
  // This is 2^53, from where doubles are whole numbers, so rounding to zero or more decimals must
  // return them unchanged.
  const double big = 9007199254740992.0;
  for (Case c : {Case{2.5, 0, 3}, Case{-2.5, 0, -3}, Case{1234.5, -2, 1200}, Case{1250, -2, 1300},
                 Case{-1250, -2, -1300}, Case{0.125, 2, 0.13}, Case{1.23456789, 3, 1.235},
                 Case{0.1234567890123456, 15, 0.1234567890123456}, Case{big + 2, 2, big + 2},
                 Case{big + 0.0, 0, big}, Case{15, -1, 20}, Case{1e300, -300, 1e300}}) {
    EXPECT_EQ(round_to_digits(c.x, static_cast<std::int16_t>(c.digits)), c.want)
        << c.x << " " << c.digits;
  }
  EXPECT_TRUE(std::isnan(round_to_digits(std::nan(""), 2)));
  EXPECT_EQ(round_to_digits(std::numeric_limits<double>::infinity(), 2),
            std::numeric_limits<double>::infinity());
  // 10^309 is beyond the range of a double, so the result is zero with the sign of the input.
  // Since -0.0 equals 0.0, the sign needs its own check.
  double z = round_to_digits(-5.0, -309);
  EXPECT_EQ(z, 0.0);
  EXPECT_TRUE(std::signbit(z));
  EXPECT_FALSE(std::signbit(round_to_digits(5.0, -309)));
}

TEST(EngineVersion, IsZeroFifteenOne) {
  EngineVersion v = engine_version();
  EXPECT_EQ(v.text, "0.15.1");
  EXPECT_EQ(v.major, 0u);
  EXPECT_EQ(v.minor, 15u);
  EXPECT_EQ(v.patch, 1u);
}

}  // namespace
}  // namespace orvel::utils
