/*
 * Runs the integer constructor and the functions in the integer type's scope through the native
 * call helpers and compares the outcome as text. Success and failure thus share one table column:
 * either the printed value or "error: message @span", with hints appended after a bar. In these
 * spans, 10 and 11 belong to the values of the first and second argument, and 100 stands for the
 * call's argument list. A nullptr name marks a positional argument.
 */
#include "orvel-library/foundations/int.h"

#include <gtest/gtest.h>

#include <cmath>

#include "native_call.h"
#include "orvel-library/foundations/decimal_math.h"
#include "value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

const FunctionRecord& int_fn() { return *int_type_constructor(); }
const FunctionRecord& int_method(std::string_view name) {
  return scope_function(int_type_scope(), name);
}
using orvel::library::testing::I;
using orvel::library::testing::S;
// Dereferences the parse result directly, so the text has to be a valid decimal.
Value int_dec(std::string_view text) { return Value::decimal(*decimal_parse(text)); }

}  // namespace

// Floats and decimals lose their fraction toward zero, so -2.7 gives -2 and -0.5 gives 0, and NaN
// becomes 0. Strings must be whole numbers, may use the Unicode minus sign as well as the ASCII
// one, and may not contain underscores.
TEST(IntConstruct, Conversions) {
  struct Case {
    Value v;
    const char* expected;
  };
  // The lower limit differs by source type. The float -0x1p63 equals the smallest 64-bit integer
  // and is still rejected, while the decimal and its digits -9223372036854775808 are accepted. For
  // strings, one step past either end gives separate messages for too large and too small, each
  // with hints.
  const Case cases[] = {
      {Value::boolean(true), "1"},
      {Value::boolean(false), "0"},
      {Value::float_(2.7), "2"},
      {Value::float_(-2.7), "-2"},
      {Value::float_(-0.5), "0"},
      {Value::float_(NAN), "0"},
      {Value::float_(9.2e18), "9200000000000000000"},
      {Value::float_(1e19), "error: number too large @10"},
      {Value::float_(-9.3e18), "error: number too large @10"},
      {Value::float_(-0x1p63), "error: number too large @10"},
      {Value::float_(-HUGE_VAL), "error: number too large @10"},
      {int_dec("3.8"), "3"},
      {int_dec("-3.8"), "-3"},
      {int_dec("-9223372036854775808"), "-9223372036854775808"},
      {int_dec("10000000000000000000"), "error: number too large @10"},
      {S("42"), "42"},
      {S("\u221242"), "-42"},
      {Value::symbol_single("7"), "7"},
      {S("4_2"), "error: string contains invalid digits @10"},
      {S(""), "error: string must not be empty @10"},
      {S("9223372036854775808"),
       "error: integer value is too large @10 | value does not fit into a signed 64-bit integer "
       "| try using a floating point number"},
      {S("-9223372036854775809"),
       "error: integer value is too small @10 | value does not fit into a signed 64-bit integer "
       "| try using a floating point number"},
      {Value::length({}),
       "error: expected integer, boolean, float, decimal, or string, found length @10"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(int_fn(), {{nullptr, c.v}}), c.expected);
}

TEST(IntConstruct, Base) {
  // Digits above 9 are letters of either case: ff is 15 * 16 + 15 = 255, and z is 35, the highest
  // digit of base 36.
  EXPECT_EQ(run(int_fn(), {{nullptr, S("ff")}, {"base", I(16)}}), "255");
  // When base is given twice the last one counts. With 8 in effect, the digit F would be invalid.
  EXPECT_EQ(run(int_fn(), {{nullptr, S("FF")}, {"base", I(8)}, {"base", I(16)}}), "255");
  EXPECT_EQ(run(int_fn(), {{nullptr, S("z")}, {"base", I(36)}}), "35");
  // The message names the base for 8 but not for 10, where it reads the same as without a base.
  EXPECT_EQ(run(int_fn(), {{nullptr, S("9")}, {"base", I(8)}}),
            "error: string contains invalid digits for a base 8 integer @10");
  EXPECT_EQ(run(int_fn(), {{nullptr, S("x")}, {"base", I(10)}}),
            "error: string contains invalid digits @10");
  EXPECT_EQ(run(int_fn(), {{nullptr, S("1")}, {"base", I(37)}}),
            "error: base must be between 2 and 36 @11");
  EXPECT_EQ(run(int_fn(), {{nullptr, S("1")}, {"base", I(1)}}),
            "error: base must be between 2 and 36 @11");
  // The base error comes before the empty text's.
  EXPECT_EQ(run(int_fn(), {{nullptr, S("")}, {"base", I(40)}}),
            "error: base must be between 2 and 36 @11");
  // Giving a base at all is the error for a non-string value, even the ordinary base 10.
  EXPECT_EQ(run(int_fn(), {{nullptr, I(5)}, {"base", I(10)}}),
            "error: base is only supported for strings @11");
  // The type of base is checked before the rule that only strings may have one, so this reports
  // the type error although the value is an integer.
  EXPECT_EQ(run(int_fn(), {{nullptr, I(5)}, {"base", S("10")}}),
            "error: expected integer, found string @11");
  EXPECT_EQ(run(int_fn(), {{nullptr, I(5)}, {"x", I(1)}}), "error: unexpected argument: x @21");
  EXPECT_EQ(run(int_fn(), {}), "error: missing argument: value @100");
}

// The name list is compared in the order of the scope's entries, so moving a definition fails the
// test just as removing one does.
TEST(IntScope, ConstantsAndBitOperations) {
  const auto& entries = int_type_scope()->bindings.entries();
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.key.str());
  EXPECT_EQ(names, (std::vector<std::string>{"max", "min", "signum", "bit-not", "bit-and",
                                             "bit-or", "bit-xor", "bit-lshift", "bit-rshift",
                                             "from-bytes", "to-bytes"}));
  EXPECT_EQ(repr_string(int_type_scope()->bindings.find("min")->value), "-9223372036854775808");

  // An aggregate on purpose of lifetime: brace initialisation keeps the arrays behind the args
  // lists alive as long as the table. Giving Case a constructor that takes the list would leave
  // args pointing at a dead array.
  struct Case {
    const char* fn;
    std::initializer_list<std::pair<const char*, Value>> args;
    const char* expected;
  };
  // Left shifts work on the raw bits, so 1 shifted by 63 yields the smallest integer, while 64 is
  // too large. A shift of 4294967296 already fails as an argument, at span 11. Right shifts beyond
  // the width succeed and leave only fill bits: -1 for a negative number, 0 for a positive or
  // logical one. A logical shift of -8 by 2 reads the bits as 2^64 - 8, giving 2^62 - 2 =
  // 4611686018427387902.
  const Case cases[] = {
      {"signum", {{nullptr, I(-5)}}, "-1"},
      {"signum", {{nullptr, I(0)}}, "0"},
      {"signum", {{nullptr, Value::float_(1)}}, "error: expected integer, found float @10"},
      {"bit-not", {{nullptr, I(4)}}, "-5"},
      {"bit-not", {{nullptr, I(-1)}}, "0"},
      {"bit-and", {{nullptr, I(128)}, {nullptr, I(192)}}, "128"},
      {"bit-or", {{nullptr, I(64)}, {nullptr, I(32)}}, "96"},
      {"bit-xor", {{nullptr, I(64)}, {nullptr, I(96)}}, "32"},
      {"bit-xor", {{nullptr, I(64)}}, "error: missing argument: rhs @100"},
      {"bit-lshift", {{nullptr, I(33)}, {nullptr, I(2)}}, "132"},
      {"bit-lshift", {{nullptr, I(1)}, {nullptr, I(63)}}, "-9223372036854775808"},
      {"bit-lshift", {{nullptr, I(-1)}, {nullptr, I(3)}}, "-8"},
      {"bit-lshift", {{nullptr, I(1)}, {nullptr, I(64)}}, "error: the result is too large @100"},
      {"bit-lshift", {{nullptr, I(1)}, {nullptr, I(-1)}},
       "error: number must be at least zero @11"},
      {"bit-lshift", {{nullptr, I(1)}, {nullptr, I(4294967296)}}, "error: number too large @11"},
      {"bit-rshift", {{nullptr, I(64)}, {nullptr, I(2)}}, "16"},
      {"bit-rshift", {{nullptr, I(-8)}, {nullptr, I(2)}}, "-2"},
      {"bit-rshift", {{nullptr, I(-8)}, {nullptr, I(2)}, {"logical", Value::boolean(true)}},
       "4611686018427387902"},
      {"bit-rshift", {{nullptr, I(-8)}, {nullptr, I(100)}}, "-1"},
      {"bit-rshift", {{nullptr, I(-8)}, {nullptr, I(100)}, {"logical", Value::boolean(true)}},
       "0"},
      {"bit-rshift", {{nullptr, I(8)}, {nullptr, I(100)}}, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(int_method(c.fn), c.args), c.expected) << c.fn;
}

TEST(IntScope, ByteForms) {
  auto to_bytes = [](std::initializer_list<std::pair<const char*, Value>> args) {
    return byte_list(call_native(int_method("to-bytes"), make_args(args)));
  };
  // 10000 is 39 * 256 + 16, so the low byte 16 comes first in the default little-endian order,
  // padded to the default of eight bytes.
  EXPECT_EQ(to_bytes({{nullptr, I(10000)}}), "b(16, 39, 0, 0, 0, 0, 0, 0)");
  EXPECT_EQ(to_bytes({{nullptr, I(10000)}, {"endian", S("big")}}), "b(0, 0, 0, 0, 0, 0, 39, 16)");
  EXPECT_EQ(to_bytes({{nullptr, I(10000)}, {"size", I(4)}}), "b(16, 39, 0, 0)");
  // A size too small for the number isn't an error; the high bytes are dropped. In big-endian
  // order the low bytes are kept as well, just in reverse.
  EXPECT_EQ(to_bytes({{nullptr, I(10000)}, {"size", I(1)}}), "b(16)");
  EXPECT_EQ(to_bytes({{nullptr, I(10000)}, {"size", I(2)}, {"endian", S("big")}}), "b(39, 16)");
  // Bytes beyond the eighth are filled with zeros, not with the sign, so -1 in ten bytes doesn't
  // read as all 255. Big-endian output has that padding in front.
  EXPECT_EQ(to_bytes({{nullptr, I(-1)}, {"size", I(10)}}),
            "b(255, 255, 255, 255, 255, 255, 255, 255, 0, 0)");
  EXPECT_EQ(to_bytes({{nullptr, I(-1)}, {"size", I(10)}, {"endian", S("big")}}),
            "b(0, 0, 255, 255, 255, 255, 255, 255, 255, 255)");
  EXPECT_EQ(to_bytes({{nullptr, I(7)}, {"size", I(0)}}), "b()");
  EXPECT_EQ(to_bytes({{nullptr, I(7)}, {"size", I(-1)}}), "error: number must be at least zero @11");
  // The size has an upper bound of its own, and 2^31 lies beyond it. The int64_t keeps the shift
  // from overflowing int.
  EXPECT_EQ(to_bytes({{nullptr, I(7)}, {"size", I(int64_t{1} << 31)}}),
            "error: the result is too large @11");
  EXPECT_EQ(to_bytes({{nullptr, I(7)}, {"endian", S("Big")}}),
            "error: expected \"big\" or \"little\" @11");
  EXPECT_EQ(to_bytes({{nullptr, I(7)}, {"endian", S("big")}, {"endian", S("little")}, {"size", I(2)}}),
            "b(7, 0)");

  // Puts the bytes in front as the first positional argument, so the cases below need to list only
  // the named options.
  auto from = [](std::vector<uint8_t> b, std::initializer_list<std::pair<const char*, Value>> more) {
    Args args = make_args(more);
    args.items.insert(0, Arg{std::nullopt, bytes_of_vector(std::move(b)), 9, 9});
    return outcome(call_native(int_method("from-bytes"), std::move(args)));
  };
  // Little-endian is the default here too: the final 1 is the top byte and stands for 2^56.
  EXPECT_EQ(from({0, 0, 0, 0, 0, 0, 0, 1}, {}), "72057594037927936");
  EXPECT_EQ(from({0, 0, 0, 0, 0, 0, 0, 1}, {{"endian", S("big")}}), "1");
  // Signed is the default, and the sign comes from the top bit of the bytes given, so a single 255
  // is -1. Likewise 0x80, 0 in big-endian order is -32768.
  EXPECT_EQ(from({255}, {}), "-1");
  EXPECT_EQ(from({255}, {{"signed", Value::boolean(false)}}), "255");
  EXPECT_EQ(from({0x80, 0}, {{"endian", S("big")}}), "-32768");
  EXPECT_EQ(from({}, {}), "0");
  // Eight bytes fill the whole integer, so even an unsigned reading of all ones ends up as -1.
  EXPECT_EQ(from(std::vector<uint8_t>(8, 255), {{"signed", Value::boolean(false)}}), "-1");
  // The limit is on the number of bytes, not the value: nine zeros are refused.
  EXPECT_EQ(from(std::vector<uint8_t>(9, 0), {}),
            "error: too many bytes to convert to a 64 bit number @100");
  EXPECT_EQ(run(int_method("from-bytes"), {}), "error: missing argument: bytes @100");
  EXPECT_EQ(run(int_method("from-bytes"), {{nullptr, I(1)}}), "error: expected bytes, found integer @10");
}

TEST(IntScope, ParameterRecords) {
  const auto& params = int_method("to-bytes").params();
  // Asserted so that the indexing below can't run past the end.
  ASSERT_EQ(params.size(), 3u);
  EXPECT_EQ(params[0].qualified_name, "i64::to_bytes::self_");
  EXPECT_EQ(params[2].qualified_name, "i64::to_bytes::size");
  EXPECT_EQ(repr_string(params[2].default_value()), "8");
  EXPECT_EQ(int_fn().params()[0].docs, "The value that should be converted to an integer.");
  // The parameter's own description yields the same wording as the type error in the Conversions
  // test.
  EXPECT_EQ(mismatch_text(int_fn().params()[0].input, Value::none()),
            "expected integer, boolean, float, decimal, or string, found none");
}
