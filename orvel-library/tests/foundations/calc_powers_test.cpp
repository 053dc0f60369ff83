/*
 * Runs the native power, exponential, root and logarithm functions on tables of arguments and
 * compares each outcome, value or error, with its expected text. A row holds the function, its
 * arguments and that text; one result that must match to the last bit goes through call_native
 * instead. The number after @ places an error: 10 plus the index is an argument's value, 20 plus
 * the index the whole argument, and 100 the call.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "calc_cases.h"
#include "orvel-library/foundations/calc.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

// Zero to the power of zero is refused for integer 0, 0.0, -0.0 and decimal 0.00 alike, so the
// check has to go by value, not by kind.
TEST(CalcPowers, Pow) {
  const FunctionRecord& pow = calc_pow();
  // Integer powers must fit 64 bits: 2^63 is one above the maximum, while (-2)^63 is exactly the
  // minimum. 3^39 fits but 3^64 does not, so squaring the base once more after 3^32 would overflow
  // needlessly. A negative exponent turns an integer base into a float, so 0^-1 is infinity; a
  // decimal base stays decimal, which has no infinity, and fails. Integer exponents must fit 32
  // bits: 2147483648 is refused, the float 2147483648.0 is not.
  expect_rows({
      {pow, {{nullptr, I(2)}, {nullptr, I(3)}}, "8"},
      {pow, {{nullptr, I(2)}, {nullptr, I(-1)}}, "0.5"},
      {pow, {{nullptr, I(2)}, {nullptr, I(63)}}, "error: the result is too large @100"},
      {pow, {{nullptr, I(-2)}, {nullptr, I(63)}}, "-9223372036854775808"},
      {pow, {{nullptr, I(3)}, {nullptr, I(39)}}, "4052555153018976267"},
      {pow, {{nullptr, I(7)}, {nullptr, I(0)}}, "1"},
      {pow,
       {{nullptr, I(0)}, {nullptr, I(0)}},
       "error: zero to the power of zero is undefined @100"},
      {pow,
       {{nullptr, F(0.0)}, {nullptr, I(0)}},
       "error: zero to the power of zero is undefined @100"},
      {pow,
       {{nullptr, I(0)}, {nullptr, F(-0.0)}},
       "error: zero to the power of zero is undefined @100"},
      {pow,
       {{nullptr, D("0.00")}, {nullptr, I(0)}},
       "error: zero to the power of zero is undefined @100"},
      {pow, {{nullptr, I(0)}, {nullptr, I(-1)}}, "float.inf"},
      {pow,
       {{nullptr, F(-8.0)}, {nullptr, F(1.0 / 3)}},
       "error: the result is not a real number @100"},
      {pow, {{nullptr, I(2)}, {nullptr, I(2147483648)}}, "error: exponent is too large @11"},
      {pow, {{nullptr, I(2)}, {nullptr, I(-2147483649)}}, "error: exponent is too large @11"},
      {pow, {{nullptr, I(1)}, {nullptr, F(2147483648.0)}}, "1.0"},
      {pow,
       {{nullptr, I(2)}, {nullptr, F(5e-324)}},
       "error: exponent may not be infinite, subnormal, or NaN @11"},
      {pow,
       {{nullptr, I(2)}, {nullptr, F(NAN)}},
       "error: exponent may not be infinite, subnormal, or NaN @11"},
      {pow, {{nullptr, F(NAN)}, {nullptr, I(2)}}, "0.0"},
      {pow, {{nullptr, F(NAN)}, {nullptr, I(0)}}, "1.0"},
      {pow, {{nullptr, F(NAN)}, {nullptr, F(2.0)}}, "error: the result is not a real number @100"},
      {pow, {{nullptr, F(1.5)}, {nullptr, I(-2)}}, "0.4444444444444444"},
      {pow, {{nullptr, D("2.5")}, {nullptr, I(2)}}, "decimal(\"6.25\")"},
      {pow, {{nullptr, D("2")}, {nullptr, I(-2)}}, "decimal(\"0.25\")"},
      {pow, {{nullptr, D("0")}, {nullptr, I(-1)}}, "error: the result is too large @100"},
      {pow, {{nullptr, D("10")}, {nullptr, I(29)}}, "error: the result is too large @100"},
      {pow, {{nullptr, D("2")}, {nullptr, F(0.5)}}, kCalcMixError},
      {pow,
       {{nullptr, S("2")}, {nullptr, I(2)}},
       "error: expected integer, float, or decimal, found string @10"},
      {pow,
       {{nullptr, I(2)}, {nullptr, D("2")}},
       "error: expected integer or float, found decimal @11 | if loss of precision is acceptable, "
       "explicitly cast the decimal to a float with `float(value)`"},
  });
  // The special base e is exp, not a product.
  auto e2 = call_native(pow, calc_args({{nullptr, F(2.718281828459045)}, {nullptr, I(2)}}));
  ASSERT_TRUE(e2);
  // Exact equality is intended: squaring the rounded constant need not give the same last bits as
  // exp(2).
  EXPECT_EQ(e2->as_float(), std::exp(2.0));
}

TEST(CalcPowers, ExpSqrtRoot) {
  const FunctionRecord &exp = calc_exp(), &sqrt = calc_sqrt(), &root = calc_root();
  // Overflow in exp is a value, infinity, but an integer exponent of 2^32 is refused beforehand.
  // The square root of -0.0 passes because -0.0 is not less than zero. An odd root of a negative
  // number keeps the sign: for -8 and -3, 8^(-1/3) is 0.5, giving -0.5. An even root of one is
  // blamed on the index, hence @11.
  expect_rows({
      {exp, {{nullptr, I(0)}}, "1.0"},
      {exp, {{nullptr, I(1000)}}, "float.inf"},
      {exp, {{nullptr, F(1e-310)}}, "error: exponent may not be infinite, subnormal, or NaN @10"},
      {exp, {{nullptr, I(4294967296)}}, "error: exponent is too large @10"},
      {sqrt, {{nullptr, I(16)}}, "4.0"},
      {sqrt, {{nullptr, F(-0.0)}}, "-0.0"},
      {sqrt, {{nullptr, F(NAN)}}, "float.nan"},
      {sqrt, {{nullptr, I(-1)}}, "error: cannot take square root of negative number @10"},
      {sqrt,
       {{nullptr, D("4")}},
       "error: expected integer or float, found decimal @10 | if loss of precision is acceptable, "
       "explicitly cast the decimal to a float with `float(value)`"},
      {root, {{nullptr, F(27.0)}, {nullptr, I(3)}}, "3.0"},
      {root, {{nullptr, F(-27.0)}, {nullptr, I(3)}}, "-3.0"},
      {root, {{nullptr, F(-8.0)}, {nullptr, I(-3)}}, "-0.5"},
      {root, {{nullptr, F(8.0)}, {nullptr, I(-3)}}, "0.5"},
      {root,
       {{nullptr, F(-16.0)}, {nullptr, I(4)}},
       "error: negative numbers do not have a real nth root when n is even @11"},
      {root,
       {{nullptr, F(16.0)}, {nullptr, I(0)}},
       "error: cannot take the 0th root of a number @11"},
      {root, {{nullptr, I(4)}, {nullptr, F(3.0)}}, "error: expected integer, found float @11"},
  });
}

TEST(CalcPowers, Logarithms) {
  const FunctionRecord &log = calc_log(), &ln = calc_ln();
  // Without a base the logarithm is to base 10, so 100 gives 2.0. Bases 1 and -2 pass the argument
  // check and fail only on the result, hence @100, whereas 0 and infinity are refused at the base
  // itself. The value is checked before the base: -1.5 with base 0 reports the value.
  expect_rows({
      {log, {{nullptr, I(100)}}, "2.0"},
      {log, {{nullptr, I(8)}, {"base", I(2)}}, "3.0"},
      {log, {{nullptr, I(100)}, {"base", I(1)}}, "error: the result is not a real number @100"},
      {log, {{nullptr, I(100)}, {"base", I(-2)}}, "error: the result is not a real number @100"},
      {log,
       {{nullptr, I(100)}, {"base", I(0)}},
       "error: base may not be zero, NaN, infinite, or subnormal @11"},
      {log,
       {{nullptr, I(100)}, {"base", F(INFINITY)}},
       "error: base may not be zero, NaN, infinite, or subnormal @11"},
      {log, {{nullptr, I(0)}}, "error: value must be strictly positive @10"},
      {log, {{nullptr, F(-1.5)}, {"base", I(0)}}, "error: value must be strictly positive @10"},
      {ln, {{nullptr, F(INFINITY)}}, "error: result close to -inf @100"},
      {ln, {{nullptr, I(0)}}, "error: value must be strictly positive @10"},
      {ln, {{nullptr, F(NAN)}}, "float.nan"},
      {ln, {{nullptr, I(1)}}, "0.0"},
  });
}

// Parameters are read in order and leftovers rejected before any check.
TEST(CalcPowers, ArgumentOrder) {
  // Of two `base` arguments the last wins, so 100 gives 2.0 in base 10, yet the earlier one must
  // still convert: "x" fails even though a valid 10 follows. The square root of -4 with a spare 5
  // reports the spare argument, not the negative number.
  expect_rows({
      {calc_sqrt(),
       {{"value", I(4)}},
       "error: the argument `value` is positional @20 | try removing `value:`"},
      {calc_log(), {{nullptr, I(100)}, {"base", I(2)}, {"base", I(10)}}, "2.0"},
      {calc_log(),
       {{nullptr, I(100)}, {"base", S("x")}, {"base", I(10)}},
       "error: expected float, found string @11"},
      {calc_sqrt(), {{nullptr, I(4)}, {nullptr, I(5)}}, "error: unexpected argument @21"},
      {calc_sqrt(), {{nullptr, I(-4)}, {nullptr, I(5)}}, "error: unexpected argument @21"},
      {calc_pow(),
       {{nullptr, I(0)}, {nullptr, I(0)}, {"x", I(1)}},
       "error: unexpected argument: x @22"},
      {calc_pow(), {{nullptr, I(2)}}, "error: missing argument: exponent @100"},
  });
}

}  // namespace
