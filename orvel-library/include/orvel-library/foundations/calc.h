// The calculation module's functions on the value model's numbers.
#pragma once

#include "orvel-library/foundations/native.h"

namespace orvel::library {

// calc.abs: integers, floats, lengths, angles, ratios, fractions and
// decimals without their sign, in the kind they came in. Unlike other
// functions it computes before it rejects leftover arguments, so a value
// it cannot take is reported even beside an unexpected argument.
const FunctionRecord& calc_abs();

// Powers, roots, exponentials and logarithms.
const FunctionRecord& calc_pow();
const FunctionRecord& calc_exp();
const FunctionRecord& calc_sqrt();
const FunctionRecord& calc_root();
const FunctionRecord& calc_log();
const FunctionRecord& calc_ln();

// Circular functions (of radians or angles), their inverses (giving angles),
// hyperbolic functions and the error function.
const FunctionRecord& calc_sin();
const FunctionRecord& calc_cos();
const FunctionRecord& calc_tan();
const FunctionRecord& calc_asin();
const FunctionRecord& calc_acos();
const FunctionRecord& calc_atan();
const FunctionRecord& calc_atan2();
const FunctionRecord& calc_sinh();
const FunctionRecord& calc_cosh();
const FunctionRecord& calc_tanh();
const FunctionRecord& calc_asinh();
const FunctionRecord& calc_acosh();
const FunctionRecord& calc_atanh();
const FunctionRecord& calc_erf();

// Integer functions.
const FunctionRecord& calc_fact();
const FunctionRecord& calc_perm();
const FunctionRecord& calc_binom();
const FunctionRecord& calc_gcd();
const FunctionRecord& calc_lcm();
const FunctionRecord& calc_even();
const FunctionRecord& calc_odd();

// Rounding.
const FunctionRecord& calc_floor();
const FunctionRecord& calc_ceil();
const FunctionRecord& calc_trunc();
const FunctionRecord& calc_fract();
const FunctionRecord& calc_round();

// Extrema and the norm.
const FunctionRecord& calc_clamp();
const FunctionRecord& calc_min();
const FunctionRecord& calc_max();
const FunctionRecord& calc_norm();

// Division and remainders.
const FunctionRecord& calc_rem();
const FunctionRecord& calc_div_euclid();
const FunctionRecord& calc_rem_euclid();
const FunctionRecord& calc_quo();

}  // namespace orvel::library
