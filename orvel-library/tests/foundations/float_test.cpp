/*
 * Checks the float constructor, the constants and methods in the float type's scope, and the
 * conversion to and from bytes. Functions are looked up in the type's own records and called
 * natively, and results are mostly compared as text, where an error ends in its span. NaN results
 * are compared by their bits instead, because a NaN never equals itself.
 */
#include "orvel-library/foundations/float.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "native_call.h"
#include "orvel-library/foundations/decimal_math.h"
#include "value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

// The constructor pointer is dereferenced unchecked, so the float type has to have one.
const FunctionRecord& float_fn() { return *float_type_constructor(); }
const FunctionRecord& float_method(std::string_view name) {
  return scope_function(float_type_scope(), name);
}
using orvel::library::testing::F;
using orvel::library::testing::S;

double as_float(const SourceResult<Value>& r) {
  EXPECT_TRUE(r && r->is(ValueKind::Float)) << outcome(r);
  // The 0 lets the test carry on after a recorded failure; it differs from the results expected
  // below, so the caller's check fails too.
  return r && r->is(ValueKind::Float) ? r->as_float() : 0;
}

}  // namespace

TEST(FloatConstruct, Conversions) {
  struct Case {
    Value v;
    const char* expected;
  };
  const Case cases[] = {
      {Value::boolean(false), "0.0"},
      {Value::boolean(true), "1.0"},
      {Value::integer(3), "3.0"},
      {Value::integer(9007199254740993), "9007199254740992.0"},
      {Value::ratio({0.5}), "0.5"},
      {Value::decimal(*decimal_parse("3.8")), "3.8"},
      {S("1e4"), "10000.0"},
      {S("\u22121.5"), "-1.5"},
      {S("1e\u22123"), "0.001"},
      {S("inf"), "float.inf"},
      {S("1.5x"), "error: invalid float: 1.5x @10"},
      {S("1.5 "), "error: invalid float: 1.5  @10"},
      {S(""), "error: invalid float:  @10"},
      {Value::none(),
       "error: expected float, boolean, integer, decimal, ratio, or string, found none @10"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(float_fn(), {{nullptr, c.v}}), c.expected);
  // The value is converted before leftover arguments are looked at, so x is reported only when the
  // string parses.
  EXPECT_EQ(run(float_fn(), {{nullptr, S("1.5x")}, {"x", F(1)}}), "error: invalid float: 1.5x @10");
  EXPECT_EQ(run(float_fn(), {{nullptr, S("1.5")}, {"x", F(1)}}),
            "error: unexpected argument: x @21");
}

TEST(FloatScope, ConstantsPredicatesSignum) {
  const Binding* nan = float_type_scope()->bindings.find("nan");
  ASSERT_TRUE(nan);
  // The constant must be exactly this quiet NaN, with a clear sign and no payload.
  EXPECT_EQ(std::bit_cast<uint64_t>(nan->value.as_float()), 0x7FF8000000000000u);
  EXPECT_TRUE(std::isinf(float_type_scope()->bindings.find("inf")->value.as_float()));

  // An integer is accepted where a float is expected, but a string is not, as the last check of
  // this group shows.
  EXPECT_EQ(run(float_method("is-nan"), {{nullptr, Value::integer(0)}}), "false");
  EXPECT_EQ(run(float_method("is-nan"), {{nullptr, nan->value}}), "true");
  EXPECT_EQ(run(float_method("is-infinite"), {{nullptr, F(-HUGE_VAL)}}), "true");
  EXPECT_EQ(run(float_method("is-infinite"), {{nullptr, Value::integer(1)}}), "false");
  EXPECT_EQ(run(float_method("is-nan"), {{nullptr, S("x")}}), "error: expected float, found string @10");

  EXPECT_EQ(as_float(call_native(float_method("signum"), make_args({{nullptr, F(5)}}))), 1.0);
  EXPECT_EQ(as_float(call_native(float_method("signum"), make_args({{nullptr, F(-5)}}))), -1.0);
  // The sign bit decides, not a comparison with zero, so 0.0 gives 1 and -0.0 gives -1.
  EXPECT_EQ(as_float(call_native(float_method("signum"), make_args({{nullptr, F(0.0)}}))), 1.0);
  EXPECT_EQ(as_float(call_native(float_method("signum"), make_args({{nullptr, F(-0.0)}}))), -1.0);
  // A NaN with its sign bit set and a payload of 0x123; signum returns the plain NaN instead of
  // passing these bits through.
  double odd_nan = std::bit_cast<double>(uint64_t{0xFFF0000000000123});
  double s = as_float(call_native(float_method("signum"), make_args({{nullptr, F(odd_nan)}})));
  EXPECT_EQ(std::bit_cast<uint64_t>(s), 0x7FF8000000000000u);
}

TEST(FloatScope, ByteForms) {
  auto to_bytes = [](std::initializer_list<std::pair<const char*, Value>> args) {
    return byte_list(call_native(float_method("to-bytes"), make_args(args)));
  };
  // 1.0 is 0x3FF0000000000000, so the default little-endian order ends in 240, 63. As a four-byte
  // float it is 0x3F800000, which ends in 128, 63.
  EXPECT_EQ(to_bytes({{nullptr, F(1.0)}}), "b(0, 0, 0, 0, 0, 0, 240, 63)");
  EXPECT_EQ(to_bytes({{nullptr, F(1.0)}, {"endian", S("big")}}), "b(63, 240, 0, 0, 0, 0, 0, 0)");
  EXPECT_EQ(to_bytes({{nullptr, F(1.0)}, {"size", Value::integer(4)}}), "b(0, 0, 128, 63)");
  // 1e300 is beyond the range of a four-byte float and becomes infinity, 0x7F800000.
  EXPECT_EQ(to_bytes({{nullptr, F(1e300)}, {"size", Value::integer(4)}}), "b(0, 0, 128, 127)");
  EXPECT_EQ(to_bytes({{nullptr, Value::integer(1)}, {"size", Value::integer(4)}}),
            "b(0, 0, 128, 63)");
  // A size of 2 is a valid count, so it fails later, at the call's span; -1 already fails as the
  // argument is read, at its own span.
  EXPECT_EQ(to_bytes({{nullptr, F(1.0)}, {"size", Value::integer(2)}}),
            "error: size must be either 4 or 8 @100");
  EXPECT_EQ(to_bytes({{nullptr, F(1.0)}, {"size", Value::integer(-1)}}),
            "error: number must be at least zero @11");
  // The four- and eight-byte results live inside their allocation.
  auto eight = call_native(float_method("to-bytes"), make_args({{nullptr, F(2.0)}}));
  ASSERT_TRUE(eight);
  EXPECT_EQ(eight->as_bytes()->kind(), ArrayBytes<8>::kKind);

  auto from = [](std::vector<uint8_t> b, std::initializer_list<std::pair<const char*, Value>> more) {
    Args args = make_args(more);
    // The bytes go in front as a positional argument with span 9, after the others were built, so
    // those keep the spans they already had.
    args.items.insert(0, Arg{std::nullopt, bytes_of_vector(std::move(b)), 9, 9});
    return outcome(call_native(float_method("from-bytes"), std::move(args)));
  };
  // The length alone selects the format: eight bytes are read as a double, four as a float, and
  // three are refused.
  EXPECT_EQ(from({0, 0, 0, 0, 0, 0, 240, 63}, {}), "1.0");
  EXPECT_EQ(from({63, 240, 0, 0, 0, 0, 0, 0}, {{"endian", S("big")}}), "1.0");
  EXPECT_EQ(from({0, 0, 128, 63}, {}), "1.0");
  EXPECT_EQ(from({0, 0, 128}, {}), "error: bytes must have a length of 4 or 8 @100");
}
