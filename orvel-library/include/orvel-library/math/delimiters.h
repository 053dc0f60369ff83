// The math delimiter functions: floor, ceil, round, abs and norm, each
// wrapping its body in a pair of delimiters with the left/right element
// (lr.h).
#pragma once

#include "orvel-library/foundations/func.h"

namespace orvel::library {

const FunctionRecord& math_floor();
const FunctionRecord& math_ceil();
const FunctionRecord& math_round();
const FunctionRecord& math_abs();
const FunctionRecord& math_norm();

}  // namespace orvel::library
