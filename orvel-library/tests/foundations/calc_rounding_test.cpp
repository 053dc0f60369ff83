/*
 * Checks how floor, ceil, trunc, fract and round treat integers, floats and decimals, mostly at
 * the edges of what a 64-bit integer or a decimal can hold. Tables compare printed results;
 * results that need a tolerance or a look at the sign of zero are read through call_native.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "calc_cases.h"
#include "orvel-library/foundations/calc.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

TEST(CalcRounding, ToIntegers) {
  const FunctionRecord &floor = calc_floor(), &ceil = calc_ceil(), &trunc = calc_trunc();
  // The float -2^63 is refused although the integer of that value passes; 9223372036854774784 is
  // the largest double below 2^63. Decimals are judged after rounding: the floor of
  // -9223372036854775808.5 would be one below the minimum, so it fails. The tiny decimals show
  // that one unit in the 28th place still moves floor to -1 and ceil to 1.
  expect_rows({
      {floor, {{nullptr, F(3.14)}}, "3"},
      {ceil, {{nullptr, F(3.14)}}, "4"},
      {floor, {{nullptr, D("-3.14")}}, "-4"},
      {ceil, {{nullptr, D("-3.14")}}, "-3"},
      {trunc, {{nullptr, F(-3.7)}}, "-3"},
      {trunc, {{nullptr, D("-3.7")}}, "-3"},
      {floor, {{nullptr, I(INT64_MIN)}}, "-9223372036854775808"},
      {floor, {{nullptr, F(-9223372036854775808.0)}}, kCalcTooLarge},
      {floor, {{nullptr, F(9223372036854774784.0)}}, "9223372036854774784"},
      {floor, {{nullptr, F(NAN)}}, "0"},
      {ceil, {{nullptr, F(INFINITY)}}, kCalcTooLarge},
      {trunc, {{nullptr, F(-INFINITY)}}, kCalcTooLarge},
      {floor, {{nullptr, D("0.0000000000000000000000000001")}}, "0"},
      {floor, {{nullptr, D("-0.0000000000000000000000000001")}}, "-1"},
      {ceil, {{nullptr, D("0.0000000000000000000000000001")}}, "1"},
      {ceil, {{nullptr, D("-0.0000000000000000000000000001")}}, "0"},
      {floor, {{nullptr, D("-9223372036854775808")}}, "-9223372036854775808"},
      {floor, {{nullptr, D("-9223372036854775808.5")}}, kCalcTooLarge},
      {ceil, {{nullptr, D("9223372036854775807.5")}}, kCalcTooLarge},
      {calc_fract(), {{nullptr, I(3)}}, "0"},
      {calc_fract(), {{nullptr, D("234.23949211")}}, "decimal(\"0.23949211\")"},
      {calc_fract(), {{nullptr, F(INFINITY)}}, "float.nan"},
  });
  auto f = call_native(calc_fract(), calc_args({{nullptr, F(-3.1)}}));
  ASSERT_TRUE(f);
  // The fraction keeps the sign of its input, so -3.1 gives about -0.1 and not the 0.9 that
  // subtracting the floor would give. The tolerance is there because -3.1 has no exact double.
  EXPECT_NEAR(f->as_float(), -0.1, 1e-12);
}

TEST(CalcRounding, Round) {
  const FunctionRecord& round = calc_round();
  // Leaves the expected text blank; row fills it in.
  auto r = [&](Value v, int64_t digits) {
    return CalcCase{round, {{nullptr, v}, {"digits", I(digits)}}, ""};
  };
  auto row = [&](Value v, int64_t digits, const char* expected) {
    CalcCase c = r(v, digits);
    c.expected = expected;
    return c;
  };
  // Halves go away from zero: 5 to the tens is 10, -5 is -10. With -19 digits the unit is 10^19,
  // which no 64-bit integer holds, yet 4999999999999999999 lies below half of it and gives 0,
  // while 5000000000000000000 would round up to it and fails. A float that overflows becomes
  // infinity instead. INT64_MIN digits must work too, although that number cannot be negated in 64
  // bits.
  expect_rows({
      {round, {{nullptr, F(3.5)}}, "4.0"},
      {round, {{nullptr, F(-3.5)}}, "-4.0"},
      row(F(3.1415), 2, "3.14"),
      row(F(3333.45), -2, "3300.0"),
      row(F(-48953.45), -3, "-49000.0"),
      row(F(1e-5), 20, "1e-5"),
      row(F(1.7e308), -308, "float.inf"),
      row(I(3333), -2, "3300"),
      row(I(-48953), -3, "-49000"),
      row(I(5), -1, "10"),
      row(I(-5), -1, "-10"),
      row(I(44), -2, "0"),
      row(I(7), 3, "7"),
      row(I(INT64_MAX), -1, kCalcTooLarge),
      row(I(4999999999999999999), -19, "0"),
      row(I(-4999999999999999999), -19, "0"),
      row(I(5000000000000000000), -19, kCalcTooLarge),
      row(I(-5000000000000000000), -19, kCalcTooLarge),
      row(I(INT64_MAX), -20, "0"),
      row(I(123), -400, "0"),
      row(I(123), INT64_MIN, "0"),
      {round, {{nullptr, D("-6.5")}}, "decimal(\"-7\")"},
      row(D("7.123456789"), 6, "decimal(\"7.123457\")"),
      row(D("3333.45"), -2, "decimal(\"3300\")"),
      row(D("-48953.45"), -3, "decimal(\"-49000\")"),
      row(D("1.5"), 5, "decimal(\"1.5\")"),
      row(D("-0.4"), -1, "decimal(\"0\")"),
      row(D("79228162514264337593543950335"), -1, kCalcTooLarge),
      row(D("-123.5"), -400, "decimal(\"0\")"),
      row(D("-123.5"), -2147483648, "decimal(\"0\")"),
      row(D("-123.5"), INT64_MIN, "decimal(\"0\")"),
      {round, {{nullptr, F(2.5)}, {"digits", I(1)}, {"digits", I(0)}}, "3.0"},
      {round, {{nullptr, F(2.5)}, {"digits", F(1.0)}}, "error: expected integer, found float @11"},
  });
  // A float keeps its sign when rounded away entirely.
  for (int64_t digits : {int64_t{-400}, int64_t{-2147483648}}) {
    auto z = call_native(round, calc_args({{nullptr, F(-123.5)}, {"digits", I(digits)}}));
    ASSERT_TRUE(z);
    EXPECT_EQ(z->as_float(), 0.0);
    // The sign needs its own check because -0.0 compares equal to 0.0.
    EXPECT_TRUE(std::signbit(z->as_float()));
  }
}

}  // namespace
