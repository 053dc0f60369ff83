/*
 * Checks the circular, hyperbolic and error functions, with their domain limits and their handling
 * of NaN. Circular functions take angles or plain numbers, inverse ones return angles, and the
 * hyperbolic group works on floats. Tables compare printed text, and the remaining values are
 * compared as numbers, exactly or within a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "calc_cases.h"
#include "orvel-library/foundations/calc.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

// Angles are stored in radians, so degrees are converted here: 90 becomes pi / 2.
Value calc_trig_deg(double degrees) { return Value::angle({degrees * M_PI / 180}); }

TEST(CalcTrig, CircularAndInverse) {
  // The limits -1 and 1 are inside the domain of asin and acos. A NaN input is not a domain error,
  // and the resulting angle prints as 0deg. atan2 takes x before y, the reverse of std::atan2: -1
  // and 0 mean the negative x axis, hence 180deg.
  expect_rows({
      {calc_sin(), {{nullptr, calc_trig_deg(90)}}, "1.0"},
      {calc_sin(), {{nullptr, F(M_PI / 2)}}, "1.0"},
      {calc_cos(), {{nullptr, I(0)}}, "1.0"},
      {calc_sin(),
       {{nullptr, Value::length(Length::pt(1))}},
       "error: expected integer, float, or angle, found length @10"},
      {calc_asin(), {{nullptr, I(1)}}, "90deg"},
      {calc_acos(), {{nullptr, I(-1)}}, "180deg"},
      {calc_asin(), {{nullptr, F(1.0000001)}}, "error: value must be between -1 and 1 @10"},
      {calc_acos(), {{nullptr, I(-2)}}, "error: value must be between -1 and 1 @10"},
      {calc_asin(), {{nullptr, F(NAN)}}, "0deg"},
      {calc_atan(), {{nullptr, F(NAN)}}, "0deg"},
      {calc_atan(), {{nullptr, I(1)}}, "45deg"},
      {calc_atan2(), {{nullptr, I(1)}, {nullptr, I(1)}}, "45deg"},
      {calc_atan2(), {{nullptr, I(0)}, {nullptr, I(0)}}, "0deg"},
      {calc_atan2(), {{nullptr, I(-1)}, {nullptr, I(0)}}, "180deg"},
      {calc_atan2(), {{nullptr, F(NAN)}, {nullptr, I(1)}}, "0deg"},
  });
  // x = -2, y = -3: the third quadrant.
  auto r = call_native(calc_atan2(), calc_args({{nullptr, I(-2)}, {nullptr, I(-3)}}));
  ASSERT_TRUE(r);
  // The plain arctangent of 3/2 is 56.31 degrees; the signs of both inputs move it to 56.31 - 180
  // = -123.69.
  EXPECT_NEAR(r->as_angle().rad * 180 / M_PI, -123.69, 0.005);
  // 90 is radians, not degrees.
  auto s = call_native(calc_sin(), calc_args({{nullptr, I(90)}}));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->as_float(), std::sin(90.0));
}

TEST(CalcTrig, HyperbolicAndError) {
  // acosh includes its limit 1, but atanh excludes both -1 and 1, where it would be infinite. NaN
  // passes these checks and stays NaN, since the result is a float and not an angle. Integers
  // convert to float silently, decimals only by an explicit cast.
  expect_rows({
      {calc_sinh(), {{nullptr, I(1000)}}, "float.inf"},
      {calc_cosh(), {{nullptr, I(0)}}, "1.0"},
      {calc_tanh(), {{nullptr, F(INFINITY)}}, "1.0"},
      {calc_asinh(), {{nullptr, I(0)}}, "0.0"},
      {calc_acosh(), {{nullptr, I(1)}}, "0.0"},
      {calc_acosh(), {{nullptr, F(0.5)}}, "error: value must be greater than or equal to 1 @10"},
      {calc_acosh(), {{nullptr, F(NAN)}}, "float.nan"},
      {calc_atanh(), {{nullptr, I(1)}}, "error: value must be between -1 and 1 (exclusive) @10"},
      {calc_atanh(), {{nullptr, I(-1)}}, "error: value must be between -1 and 1 (exclusive) @10"},
      {calc_atanh(), {{nullptr, F(NAN)}}, "float.nan"},
      {calc_erf(), {{nullptr, I(0)}}, "0.0"},
      {calc_erf(), {{nullptr, I(100)}}, "1.0"},
      {calc_sinh(),
       {{nullptr, D("1")}},
       "error: expected float, found decimal @10 | if loss of precision is acceptable, "
       "explicitly cast the decimal to a float with `float(value)`"},
  });
  auto r = call_native(calc_atanh(), calc_args({{nullptr, F(0.5)}}));
  ASSERT_TRUE(r);
  // atanh(0.5) is ln(3) / 2, about 0.5493.
  EXPECT_NEAR(r->as_float(), 0.5493, 1e-4);
  auto one = call_native(calc_sinh(), calc_args({{nullptr, I(1)}}));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->as_float(), std::sinh(1.0));
}

}  // namespace
