/*
 * Tests norm, clamp, min and max. Exact outcomes go through expect_rows as text, while inexact
 * norms go through float_of and a tolerance. The rows also settle which operand's kind the result
 * keeps, how NaN and infinity behave, and which argument an error points at.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "calc_cases.h"
#include "orvel-library/foundations/calc.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

// Returns the float result of a row, ignoring its expected text. A failed call or another kind is
// recorded as a failure and becomes NaN, which also fails the caller's EXPECT_NEAR instead of
// reading a missing value.
double float_of(const CalcCase& c) {
  auto r = calc_call(c);
  EXPECT_TRUE(r && r->is(ValueKind::Float)) << outcome(r);
  return r && r->is(ValueKind::Float) ? r->as_float() : NAN;
}

TEST(CalcExtrema, Norm) {
  const FunctionRecord& norm = calc_norm();
  // Without p the norm is Euclidean: 1 + 4 + 9 + 0.25 = 14.25, whose root is about 3.7749.
  EXPECT_NEAR(
      float_of({norm, {{nullptr, I(1)}, {nullptr, I(2)}, {nullptr, I(-3)}, {nullptr, F(0.5)}}, ""}),
      3.7749, 1e-4);
  // With p = 3 the sum is 1 + 8 = 9, and its cube root is about 2.0801.
  EXPECT_NEAR(float_of({norm, {{"p", I(3)}, {nullptr, I(1)}, {nullptr, I(2)}}, ""}), 2.0801, 1e-4);
  // Squaring 1e200 would overflow a double, though the norm itself fits. Dividing by 1e200 brings
  // the result into the range of the tolerance.
  EXPECT_NEAR(float_of({norm, {{nullptr, F(1e200)}, {nullptr, F(1e200)}}, ""}) / 1e200, 1.41421,
              1e-5);
  // No values, or just zeros, give 0.0. An infinite p picks the largest magnitude, so -7 gives
  // 7.0.
  expect_rows({
      {norm, {}, "0.0"},
      {norm, {{nullptr, I(0)}, {nullptr, I(0)}}, "0.0"},
      {norm, {{"p", F(INFINITY)}, {nullptr, I(1)}, {nullptr, I(-7)}, {nullptr, I(3)}}, "7.0"},
      {norm, {{nullptr, I(1)}, {nullptr, F(-INFINITY)}}, "float.inf"},
      {norm, {{nullptr, I(1)}, {nullptr, F(NAN)}}, "float.nan"},
      {norm, {{"p", I(0)}, {nullptr, I(1)}}, "error: p must be greater than zero @10"},
      {norm, {{"p", I(-1)}, {nullptr, I(1)}}, "error: p must be greater than zero @10"},
      {norm, {{nullptr, I(1)}, {"q", I(1)}}, "error: unexpected argument: q @21"},
  });
  // Every value that is not a number is reported, each at its own span.
  auto r = call_native(
      norm,
      calc_args({{nullptr, I(1)}, {nullptr, S("a")}, {nullptr, Value::length(Length::pt(1))}}));
  // The error list exists only on failure, and the size check below guards the indexing.
  ASSERT_FALSE(r);
  ASSERT_EQ(r.error().size(), 2u);
  EXPECT_EQ(r.error()[0].message, "expected float, found string");
  EXPECT_EQ(r.error()[0].span, 11u);
  EXPECT_EQ(r.error()[1].message, "expected float, found length");
  EXPECT_EQ(r.error()[1].span, 12u);
}

TEST(CalcExtrema, Clamp) {
  const FunctionRecord& clamp = calc_clamp();
  // The result keeps the kind of the operand chosen: 5 limited to 4.5 is a float, 5 within 0 to 10
  // stays an integer. Reversed bounds are blamed on max, at 12. A decimal may meet integers but
  // not a float, even if just the two bounds clash. A NaN value passes through, while a NaN min
  // can't be compared and fails.
  expect_rows({
      {clamp, {{nullptr, I(5)}, {nullptr, I(0)}, {nullptr, I(4)}}, "4"},
      {clamp, {{nullptr, I(5)}, {nullptr, I(6)}, {nullptr, I(10)}}, "6"},
      {clamp, {{nullptr, I(5)}, {nullptr, I(0)}, {nullptr, I(10)}}, "5"},
      {clamp, {{nullptr, I(5)}, {nullptr, I(0)}, {nullptr, F(4.5)}}, "4.5"},
      {clamp, {{nullptr, D("5.45")}, {nullptr, I(2)}, {nullptr, D("45.9")}}, "decimal(\"5.45\")"},
      {clamp, {{nullptr, D("5.45")}, {nullptr, D("6.75")}, {nullptr, I(12)}}, "decimal(\"6.75\")"},
      {clamp,
       {{nullptr, I(1)}, {nullptr, I(3)}, {nullptr, I(2)}},
       "error: max must be greater than or equal to min @12"},
      {clamp,
       {{nullptr, I(1)}, {nullptr, D("3")}, {nullptr, I(2)}},
       "error: max must be greater than or equal to min @12"},
      {clamp, {{nullptr, I(1)}, {nullptr, D("3")}, {nullptr, F(2.0)}}, kCalcMixError},
      {clamp, {{nullptr, D("1")}, {nullptr, F(0.5)}, {nullptr, I(2)}}, kCalcMixError},
      {clamp, {{nullptr, D("1")}, {nullptr, I(0)}, {nullptr, I(2)}}, "decimal(\"1\")"},
      {clamp, {{nullptr, F(NAN)}, {nullptr, I(0)}, {nullptr, I(1)}}, "float.nan"},
      {clamp,
       {{nullptr, I(5)}, {nullptr, F(NAN)}, {nullptr, I(1)}},
       "error: cannot compare float.nan with 5 @100"},
  });
}

TEST(CalcExtrema, MinMax) {
  const FunctionRecord &min = calc_min(), &max = calc_max();
  // On a tie the earlier argument stays, so max of 2 and 2.0 is the integer and min of 2.0 and 2
  // is the float. Strings compare by text. A failed comparison points at the later argument, 11,
  // and names it first.
  expect_rows({
      {min,
       {{nullptr, I(1)},
        {nullptr, I(-3)},
        {nullptr, I(-5)},
        {nullptr, I(20)},
        {nullptr, I(3)},
        {nullptr, I(6)}},
       "-5"},
      {max,
       {{nullptr, I(1)},
        {nullptr, I(-3)},
        {nullptr, I(-5)},
        {nullptr, I(20)},
        {nullptr, I(3)},
        {nullptr, I(6)}},
       "20"},
      {min, {{nullptr, S("pages")}, {nullptr, S("are")}, {nullptr, S("long")}}, "\"are\""},
      {max, {{nullptr, I(2)}, {nullptr, F(2.0)}}, "2"},
      {min, {{nullptr, F(2.0)}, {nullptr, I(2)}}, "2.0"},
      {min, {{nullptr, I(1)}, {nullptr, D("0.5")}}, "decimal(\"0.5\")"},
      {min, {}, "error: expected at least one value @100"},
      {min, {{nullptr, I(1)}, {nullptr, S("a")}}, "error: cannot compare string and integer @11"},
      {max, {{nullptr, I(1)}, {nullptr, F(NAN)}}, "error: cannot compare float.nan with 1 @11"},
      {max, {{nullptr, I(1)}, {"x", I(2)}}, "error: unexpected argument: x @21"},
  });
}

}  // namespace
