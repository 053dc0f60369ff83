// The calculation module's functions on the value model's numbers.
#pragma once

#include "orvel-library/foundations/native.h"

namespace orvel::library {

// calc.abs: integers, floats, lengths, angles, ratios, fractions and
// decimals without their sign, in the kind they came in. Unlike other
// functions it computes before it rejects leftover arguments, so a value
// it cannot take is reported even beside an unexpected argument.
const FunctionRecord& calc_abs();

}  // namespace orvel::library
