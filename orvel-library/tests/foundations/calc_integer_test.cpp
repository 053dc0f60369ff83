/*
 * Covers the integer-only functions: factorials and counting, then common divisors, multiples and
 * parity. Most rows sit at a boundary, such as zero, a negative operand or the ends of the 64-bit
 * range, where a result must be exact or be reported as too large instead of wrapping.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "calc_cases.h"
#include "orvel-library/foundations/calc.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

TEST(CalcInteger, FactPermBinom) {
  const FunctionRecord &fact = calc_fact(), &perm = calc_perm(), &binom = calc_binom();
  // 20! is about 2.4e18 and fits below 9.2e18, while 21! is about 5.1e19 and does not. perm
  // multiplies k falling factors: 5 * 4 * 3 = 60, and with k = 0 the empty product is 1. Choosing
  // more than there are gives 0, not an error, but a negative operand fails at its own span.
  expect_rows({
      {fact, {{nullptr, I(0)}}, "1"},
      {fact, {{nullptr, I(5)}}, "120"},
      {fact, {{nullptr, I(20)}}, "2432902008176640000"},
      {fact, {{nullptr, I(21)}}, kCalcTooLarge},
      {fact, {{nullptr, I(INT64_MAX)}}, kCalcTooLarge},
      {fact, {{nullptr, I(-1)}}, "error: number must be at least zero @10"},
      {fact, {{nullptr, F(5.0)}}, "error: expected integer, found float @10"},
      {perm, {{nullptr, I(5)}, {nullptr, I(3)}}, "60"},
      {perm, {{nullptr, I(5)}, {nullptr, I(0)}}, "1"},
      {perm, {{nullptr, I(3)}, {nullptr, I(5)}}, "0"},
      {perm, {{nullptr, I(0)}, {nullptr, I(0)}}, "1"},
      {perm, {{nullptr, I(21)}, {nullptr, I(21)}}, kCalcTooLarge},
      {perm, {{nullptr, I(5)}, {nullptr, I(-3)}}, "error: number must be at least zero @11"},
      {binom, {{nullptr, I(10)}, {nullptr, I(5)}}, "252"},
      {binom, {{nullptr, I(5)}, {nullptr, I(7)}}, "0"},
      {binom, {{nullptr, I(7)}, {nullptr, I(0)}}, "1"},
      {binom, {{nullptr, I(7)}, {nullptr, I(7)}}, "1"},
      {binom, {{nullptr, I(62)}, {nullptr, I(31)}}, "465428353255261088"},
      // Its value fits, an intermediate product does not.
      {binom, {{nullptr, I(63)}, {nullptr, I(31)}}, kCalcTooLarge},
      {binom, {{nullptr, I(INT64_MAX)}, {nullptr, I(1)}}, "9223372036854775807"},
      {binom, {{nullptr, I(7)}}, "error: missing argument: k @100"},
  });
}

TEST(CalcInteger, GcdLcmParity) {
  const FunctionRecord &gcd = calc_gcd(), &lcm = calc_lcm();
  // Results are never negative here: -12 and 18 give 6, -4 and 6 give 12. INT64_MIN has the
  // magnitude 2^63, so it fails as a result, as with gcd against 0, but is fine as an operand when
  // the divisor is small, as with 6. For parity, -3 must count as odd although -3 % 2 is -1 in
  // C++, and a float is refused even when whole.
  expect_rows({
      {gcd, {{nullptr, I(7)}, {nullptr, I(42)}}, "7"},
      {gcd, {{nullptr, I(-12)}, {nullptr, I(18)}}, "6"},
      {gcd, {{nullptr, I(0)}, {nullptr, I(0)}}, "0"},
      {gcd, {{nullptr, I(-5)}, {nullptr, I(0)}}, "5"},
      {gcd, {{nullptr, I(INT64_MIN)}, {nullptr, I(-1)}}, kCalcTooLarge},
      {gcd, {{nullptr, I(INT64_MIN)}, {nullptr, I(0)}}, kCalcTooLarge},
      {gcd, {{nullptr, I(INT64_MIN)}, {nullptr, I(6)}}, "2"},
      {lcm, {{nullptr, I(96)}, {nullptr, I(13)}}, "1248"},
      {lcm, {{nullptr, I(-4)}, {nullptr, I(6)}}, "12"},
      {lcm, {{nullptr, I(0)}, {nullptr, I(5)}}, "0"},
      {lcm, {{nullptr, I(-7)}, {nullptr, I(-7)}}, "7"},
      {lcm, {{nullptr, I(INT64_MIN)}, {nullptr, I(INT64_MIN)}}, kCalcTooLarge},
      {lcm, {{nullptr, I(INT64_MIN)}, {nullptr, I(3)}}, kCalcTooLarge},
      {lcm, {{nullptr, I(INT64_MAX)}, {nullptr, I(2)}}, kCalcTooLarge},
      {calc_even(), {{nullptr, I(4)}}, "true"},
      {calc_even(), {{nullptr, I(5)}}, "false"},
      {calc_even(), {{nullptr, I(0)}}, "true"},
      {calc_odd(), {{nullptr, I(-3)}}, "true"},
      {calc_odd(), {{nullptr, I(-4)}}, "false"},
      {calc_even(), {{nullptr, F(2.0)}}, "error: expected integer, found float @10"},
      {calc_odd(), {}, "error: missing argument: value @100"},
  });
}

}  // namespace
