/*
 * Runs the four division functions through tables of integer, float and decimal operands. The
 * first test fixes the sign and rounding rules and the 64-bit limits; the second fixes which error
 * wins when a call has several faults. Rows are built as data and handed to expect_rows, which
 * makes the calls and names the function and row on a mismatch.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "calc_cases.h"
#include "orvel-library/foundations/calc.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

// Span 11 is the value of the second argument, the divisor.
const char* kZeroDivisor = "error: divisor must not be zero @11";
TEST(CalcDivision, EveryFunctionOnEveryPath) {
  // rem takes the sign of the dividend, so -7 by 3 leaves -1. The Euclidean pair keeps the
  // remainder non-negative: -7 = 3 * -3 + 2. quo rounds down to an integer, so -14 / 5 = -2.8
  // gives -3.
  const FunctionRecord &rem = calc_rem(), &div = calc_div_euclid(), &rem_e = calc_rem_euclid(),
                       &quo = calc_quo();
  auto pair = [](Value a, Value b) {
    return std::vector<std::pair<const char*, Value>>{{nullptr, a}, {nullptr, b}};
  };
  // INT64_MIN by -1 has the quotient 2^63, one past the largest integer, but its remainder is
  // simply 0.
  expect_rows({
      {rem, pair(I(7), I(3)), "1"},
      {rem, pair(I(7), I(-3)), "1"},
      {rem, pair(I(-7), I(3)), "-1"},
      {rem, pair(I(-7), I(-3)), "-1"},
      {rem, pair(F(1.75), F(0.5)), "0.25"},
      {rem, pair(I(INT64_MIN), I(-1)), "0"},
      {rem, pair(F(1), F(NAN)), "float.nan"},
      {rem, pair(D("7.5"), I(2)), "decimal(\"1.5\")"},
      {div, pair(I(7), I(3)), "2"},
      {div, pair(I(7), I(-3)), "-2"},
      {div, pair(I(-7), I(3)), "-3"},
      {div, pair(I(-7), I(-3)), "3"},
      {div, pair(F(1.75), F(0.5)), "3.0"},
      {div, pair(F(-7), F(2)), "-4.0"},
      {div, pair(I(INT64_MIN), I(-1)), kCalcTooLarge},
      {div, pair(D("-7"), I(3)), "decimal(\"-3\")"},
      {div, pair(D("-7"), I(-3)), "decimal(\"3\")"},
      {rem_e, pair(I(7), I(3)), "1"},
      {rem_e, pair(I(7), I(-3)), "1"},
      {rem_e, pair(I(-7), I(3)), "2"},
      {rem_e, pair(I(-7), I(-3)), "2"},
      {rem_e, pair(I(INT64_MIN), I(-1)), "0"},
      {rem_e, pair(I(-1), I(INT64_MIN)), "9223372036854775807"},
      {rem_e, pair(F(-7), F(3)), "2.0"},
      {rem_e, pair(F(1), F(NAN)), "float.nan"},
      {rem_e, pair(D("-7"), I(3)), "decimal(\"2\")"},
      {quo, pair(I(14), I(5)), "2"},
      {quo, pair(I(-14), I(5)), "-3"},
      {quo, pair(I(-15), I(5)), "-3"},
      {quo, pair(F(3.46), F(0.5)), "6"},
      {quo, pair(F(1e300), F(1e-10)), kCalcTooLarge},
      {quo, pair(F(NAN), I(2)), "0"},
      {quo, pair(I(INT64_MIN), I(-1)), kCalcTooLarge},
      {quo, pair(D("-7"), I(2)), "-4"},
      {quo, pair(D("79228162514264337593543950335"), I(1)), kCalcTooLarge},
  });
}

TEST(CalcDivision, ZeroDivisorBeforeKinds) {
  std::vector<CalcCase> rows;
  for (const FunctionRecord* f :
       {&calc_rem(), &calc_div_euclid(), &calc_rem_euclid(), &calc_quo()}) {
    // Both float zeros and a decimal zero with trailing digits count as zero.
    for (Value zero : {I(0), F(0.0), F(-0.0), D("0.000")})
      rows.push_back({*f, {{nullptr, I(1)}, {nullptr, zero}}, kZeroDivisor});
    // A decimal with a float is normally a mixing error, as the next row shows, but the zero
    // divisor is found first.
    rows.push_back({*f, {{nullptr, D("1.5")}, {nullptr, F(0.0)}}, kZeroDivisor});
    rows.push_back({*f, {{nullptr, D("1.5")}, {nullptr, F(2.0)}}, kCalcMixError});
    rows.push_back({*f, {{nullptr, F(1.5)}, {nullptr, D("2")}}, kCalcMixError});
    rows.push_back({*f,
                    {{nullptr, I(1)}, {nullptr, S("2")}},
                    "error: expected integer, float, or decimal, found string @11"});
    // The divisor is zero here too, yet the surplus argument is reported, so the argument list is
    // checked before the values.
    rows.push_back({*f,
                    {{nullptr, I(1)}, {nullptr, I(0)}, {nullptr, I(3)}},
                    "error: unexpected argument @22"});
  }
  // Nine rows per function: rows 0 to 8 belong to calc_rem, 9 to 17 to calc_div_euclid, and so on.
  expect_rows(rows);
}

}  // namespace
