// The math delimiter functions: floor, ceil, round, abs and norm, each
// wrapping its body in a pair of delimiters.
#pragma once

#include <optional>

#include "orvel-library/foundations/func.h"

namespace orvel::library {

const FunctionRecord& math_floor();
const FunctionRecord& math_ceil();
const FunctionRecord& math_round();
const FunctionRecord& math_abs();
const FunctionRecord& math_norm();

// Wraps a body in delimiters; the left/right element of lr.h by default,
// replaceable by the math elements.
using WrapInDelimitersFn = SourceResult<Value> (*)(Value body, char32_t left, char32_t right,
                                                   std::optional<Rel> size);
void set_wrap_in_delimiters(WrapInDelimitersFn fn);

}  // namespace orvel::library
