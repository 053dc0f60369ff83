/*
 * Checks the absolute value function over the kinds it accepts and refuses, and the order in which
 * it computes and rejects arguments. Most cases compare the text that run returns; zero and NaN
 * are inspected as floats.
 */
#include "orvel-library/foundations/calc.h"

#include <gtest/gtest.h>

#include <cmath>

#include "native_call.h"
#include "orvel-library/foundations/decimal_math.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

// The parse result is dereferenced unchecked, so the text must be a valid decimal.
Value calc_dec(std::string_view text) { return Value::decimal(*decimal_parse(text)); }

}  // namespace

TEST(CalcAbs, EveryNumericKind) {
  struct Case {
    Value v;
    const char* expected;
  };
  // INT64_MIN has no positive counterpart in 64 bits, while -INT64_MAX does. A length has an
  // absolute and an em part: 5pt minus 2cm is about -51.69pt and flips cleanly, but -2pt + 1em has
  // a sign that depends on the font size, so it is refused. Decimals keep their trailing zero.
  const Case cases[] = {
      {Value::integer(-5), "5"},
      {Value::integer(5), "5"},
      {Value::integer(-INT64_MAX), "9223372036854775807"},
      {Value::integer(INT64_MIN), "error: the result is too large @10"},
      {Value::float_(-HUGE_VAL), "float.inf"},
      {Value::length({5 * kUnitsPerPt - 2 * kUnitsPerCm, 0}), "51.69pt"},
      {Value::length({0, -1}), "1em"},
      {Value::length({-2 * kUnitsPerPt, 1}),
       "error: cannot take absolute value of this length @10"},
      {Value::angle({-M_PI / 2}), "90deg"},
      {Value::ratio({-0.5}), "50%"},
      {Value::fraction({-2}), "2fr"},
      {calc_dec("-342.440"), "decimal(\"342.440\")"},
      {Value::str("5"),
       "error: expected integer, float, length, angle, ratio, fraction, or decimal, found string "
       "@10"},
      {Value::relative({Length::pt(1), {0.5}}),
       "error: expected integer, float, length, angle, ratio, fraction, or decimal, found "
       "relative length @10"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(calc_abs(), {{nullptr, c.v}}), c.expected);

  auto zero = call_native(calc_abs(), make_args({{nullptr, Value::float_(-0.0)}}));
  ASSERT_TRUE(zero);
  // Comparing with 0.0 would also accept -0.0, so the sign bit is read.
  EXPECT_FALSE(std::signbit(zero->as_float()));
  auto nan = call_native(calc_abs(), make_args({{nullptr, Value::float_(NAN)}}));
  ASSERT_TRUE(nan && std::isnan(nan->as_float()));
}

// Unlike sqrt, which rejects a spare argument before checking its value, abs reports the overflow
// of INT64_MIN even when `x` is left over. Only once the computation succeeds, as for -1, does the
// leftover surface.
TEST(CalcAbs, ComputesBeforeRejectingLeftovers) {
  EXPECT_EQ(run(calc_abs(), {{nullptr, Value::integer(INT64_MIN)}, {"x", Value::integer(1)}}),
            "error: the result is too large @10");
  EXPECT_EQ(run(calc_abs(), {{nullptr, Value::integer(-1)}, {"x", Value::integer(1)}}),
            "error: unexpected argument: x @21");
  EXPECT_EQ(run(calc_abs(), {{"value", Value::integer(-5)}}),
            "error: the argument `value` is positional @20 | try removing `value:`");
  EXPECT_EQ(run(calc_abs(), {}), "error: missing argument: value @100");
}
