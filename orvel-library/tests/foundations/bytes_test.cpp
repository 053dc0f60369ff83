/*
 * Exercises byte values from construction to joining. The first tests go through the native
 * functions and compare outcomes as text, with spans as in the other native call tests. The later
 * ones use the C++ functions directly and compare source addresses and cached hashes, since
 * sharing and growing in place do not show in the contents. The last test asks for the hash of one
 * shared source from several threads at once.
 */
#include "orvel-library/foundations/bytes.h"

#include <gtest/gtest.h>

#include <thread>

#include "native_call.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/hash.h"
#include "value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

const FunctionRecord& bytes_fn() { return *bytes_type_constructor(); }
const FunctionRecord& bytes_method(std::string_view name) {
  return scope_function(bytes_type_scope(), name);
}
using orvel::library::testing::I;
Value bytes_ints(std::initializer_list<Value> items) { return make_array(std::vector<Value>(items)); }

// Calls a method on the bytes 10, 20, 30 with further arguments.
std::string on_b(std::string_view name, std::initializer_list<std::pair<const char*, Value>> more) {
  // Spans are given out before the receiver goes in front, so the further arguments keep 10, 11
  // and so on, and the receiver gets 9. That is why a bad second argument to slice is reported at
  // 11, not 12.
  Args args = make_args(more);
  args.items.insert(0, Arg{std::nullopt, bytes_of_vector({10, 20, 30}), 9, 9});
  return byte_list(call_native(bytes_method(name), std::move(args)));
}

}  // namespace

TEST(BytesConstruct, FromStringsArraysAndBytes) {
  auto hello = call_native(bytes_fn(), make_args({{nullptr, Value::str("Hello \U0001F603")}}));
  ASSERT_TRUE(hello);
  // Six ASCII bytes plus four for the emoji in UTF-8 make 10.
  EXPECT_EQ(hello->as_bytes()->size(), 10u);
  // Bytes made from a string stay backed by the string source.
  EXPECT_EQ(hello->as_bytes()->kind(), StrBytes::kKind);
  // bytes of bytes is the same allocation; bytes_to_str gives the string back.
  auto same = call_native(bytes_fn(), make_args({{nullptr, *hello}}));
  ASSERT_TRUE(same);
  EXPECT_EQ(same->as_bytes().get(), hello->as_bytes().get());
  EXPECT_EQ(bytes_to_str(*hello)->view(), "Hello \U0001F603");

  EXPECT_EQ(byte_list(call_native(bytes_fn(), make_args({{nullptr, bytes_ints({I(123), I(160), I(22), I(0)})}}))),
            "b(123, 160, 22, 0)");
  EXPECT_EQ(byte_list(call_native(bytes_fn(), make_args({{nullptr, bytes_ints({})}}))), "b()");
  // The second element is the bad one, but the error carries the span of the whole array argument,
  // 10.
  EXPECT_EQ(run(bytes_fn(), {{nullptr, bytes_ints({I(1), I(256)})}}),
            "error: number must be between 0 and 255 @10");
  EXPECT_EQ(run(bytes_fn(), {{nullptr, bytes_ints({I(-1)})}}),
            "error: number must be between 0 and 255 @10");
  EXPECT_EQ(run(bytes_fn(), {{nullptr, bytes_ints({Value::float_(1.5)})}}),
            "error: expected integer, found float @10");
  EXPECT_EQ(run(bytes_fn(), {{nullptr, I(5)}}),
            "error: expected string, array, or bytes, found integer @10");
  // A symbol is taken as its text, so "a" gives the single byte 97.
  EXPECT_EQ(byte_list(call_native(bytes_fn(), make_args({{nullptr, Value::symbol_single("a")}}))),
            "b(97)");
}

TEST(BytesMethods, LenAndAt) {
  EXPECT_EQ(on_b("len", {}), "3");
  EXPECT_EQ(run(bytes_method("len"), {{nullptr, bytes_of_vector({})}}), "0");
  // Called without on_b, the receiver is argument 0 and its span is 10 instead of 9.
  EXPECT_EQ(run(bytes_method("len"), {{nullptr, I(1)}}), "error: expected bytes, found integer @10");
  EXPECT_EQ(on_b("at", {{nullptr, I(0)}}), "10");
  // Negative indices count from the end: -1 + 3 = 2, the last byte.
  EXPECT_EQ(on_b("at", {{nullptr, I(-1)}}), "30");
  EXPECT_EQ(on_b("at", {{nullptr, I(3)}}),
            "error: byte index out of bounds (index: 3, len: 3) and no default value was "
            "specified @100");
  // -4 + 3 is still below zero; the message shows the index as it was passed.
  EXPECT_EQ(on_b("at", {{nullptr, I(-4)}}),
            "error: byte index out of bounds (index: -4, len: 3) and no default value was "
            "specified @100");
  // A default of none counts as given, so the result is none rather than an error.
  EXPECT_EQ(on_b("at", {{nullptr, I(3)}, {"default", Value::none()}}), "none");
  EXPECT_EQ(on_b("at", {{nullptr, I(1)}, {"default", I(99)}}), "20");
  EXPECT_EQ(on_b("at", {}), "error: missing argument: index @100");
  EXPECT_EQ(run(bytes_method("at"), {{nullptr, bytes_of_vector({})}, {nullptr, I(0)}}),
            "error: byte index out of bounds (index: 0, len: 0) and no default value was "
            "specified @100");
}

TEST(BytesMethods, Slice) {
  // The list member only refers to an array made by the braces. Aggregate initialization keeps
  // that array alive as long as `cases`; a constructor taking the list would not.
  struct Case {
    std::initializer_list<std::pair<const char*, Value>> args;
    const char* expected;
  };
  // Start and end may equal the length, so start 3 gives empty bytes while 4 fails. An end before
  // the start also gives empty bytes, and a none end means the length. A count sets the end to
  // start + count, 1 + 1 = 2 in the fourth row, but an explicit end wins over it: 0 to 1 with
  // count 2 yields one byte.
  const Case cases[] = {
      {{{nullptr, I(1)}}, "b(20, 30)"},
      {{{nullptr, I(-2)}}, "b(20, 30)"},
      {{{nullptr, I(1)}, {nullptr, I(2)}}, "b(20)"},
      {{{nullptr, I(1)}, {"count", I(1)}}, "b(20)"},
      {{{nullptr, I(2)}, {nullptr, I(1)}}, "b()"},
      {{{nullptr, I(3)}}, "b()"},
      {{{nullptr, I(4)}}, "error: byte index out of bounds (index: 4, len: 3) @100"},
      {{{nullptr, I(0)}, {nullptr, I(5)}}, "error: byte index out of bounds (index: 5, len: 3) @100"},
      {{{nullptr, I(1)}, {nullptr, Value::none()}}, "b(20, 30)"},
      {{{nullptr, I(0)}, {nullptr, I(1)}, {"count", I(2)}}, "b(10)"},
      {{{nullptr, I(-4)}}, "error: byte index out of bounds (index: -4, len: 3) @100"},
      // start + count past the 64-bit range saturates instead of wrapping.
      {{{nullptr, I(1)}, {"count", I(INT64_MAX)}},
       "error: byte index out of bounds (index: 9223372036854775807, len: 3) @100"},
      {{{nullptr, I(1)}, {nullptr, Value::str("2")}},
       "error: expected integer or none, found string @11"},
  };
  for (const Case& c : cases) EXPECT_EQ(on_b("slice", c.args), c.expected);
}

TEST(Bytes, SourcesHashEqualityAndJoin) {
  // Equal contents from different sources are equal and hash alike.
  Value from_str = bytes_of_str("abc");
  Value from_vec = bytes_of_vector({'a', 'b', 'c'});
  Value small = bytes_small(std::vector<uint8_t>{'a', 'b', 'c'});
  EXPECT_TRUE(value_equal(from_str, from_vec));
  EXPECT_TRUE(value_equal(small, from_vec));
  EXPECT_FALSE(value_equal(from_vec, bytes_of_vector({'a', 'b'})));
  // The hash depends on the contents, not on the kind of source behind them.
  EXPECT_EQ(hash128_of(from_str), hash128_of(small));
  EXPECT_EQ(repr_string(from_vec), "bytes(3)");
  EXPECT_EQ(bytes_small(std::vector<uint8_t>(10, 1)).as_bytes()->size(), 10u);

  // Not UTF-8: no text, and bytes_to_str fails.
  Value bad = bytes_of_vector({0xFF, 0xFE});
  // 0xFF can't occur in UTF-8, so there is no string to return.
  EXPECT_FALSE(bytes_to_str(bad).has_value());
  EXPECT_EQ(bytes_to_str(from_vec)->view(), "abc");

  // A uniquely held vector grows in place and loses its cached hash; a
  // shared one is copied, and the copy is left as it was.
  Value grown = bytes_of_vector({1, 2});
  // Hashing first fills the cache. Without this call the later comparison could not catch a stale
  // hash left behind by the append.
  Hash128 before = bytes_hash(*grown.as_bytes());
  // A bare address for comparison only; it does not count as a holder, so the source stays
  // uniquely held.
  const ByteSource* where = grown.as_bytes().get();
  // The move matters: passing a copy would leave two holders and force a new allocation.
  grown = concat_bytes(std::move(grown), bytes_of_vector({3}));
  EXPECT_EQ(grown.as_bytes().get(), where);
  EXPECT_NE(bytes_hash(*grown.as_bytes()), before);
  EXPECT_EQ(byte_list(grown), "b(1, 2, 3)");
  // This second holder is what makes the next join copy instead of growing in place.
  Value shared = grown;
  Value joined = concat_bytes(shared, bytes_of_vector({4}));
  EXPECT_EQ(byte_list(joined), "b(1, 2, 3, 4)");
  EXPECT_EQ(byte_list(grown), "b(1, 2, 3)");
  // An empty side gives the other allocation itself.
  EXPECT_EQ(concat_bytes(bytes_of_vector({}), grown).as_bytes().get(), where);
  EXPECT_EQ(byte_list(concat_bytes(from_str, small)), "b(97, 98, 99, 97, 98, 99)");
}

TEST(Bytes, HashCellFilledOnceAcrossThreads) {
  // No hash has been asked for yet, so the threads start with an empty cell.
  Value v = bytes_of_vector(std::vector<uint8_t>(4096, 7));
  Hash128 seen[4];
  std::vector<std::thread> threads;
  // Each thread writes its own element of `seen`, while the copies of v share one source and thus
  // one hash cell.
  for (auto& s : seen) threads.emplace_back([&s, v] { s = bytes_hash(*v.as_bytes()); });
  // Joining comes before the results are read; destroying a thread that is still joinable would
  // also end the program.
  for (auto& t : threads) t.join();
  for (const auto& s : seen) EXPECT_EQ(s, seen[0]);
  EXPECT_EQ(v.as_bytes()->hash.get(), seen[0]);
}
