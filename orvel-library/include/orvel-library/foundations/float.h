// The float type's constructor `float` and its scope: `inf`, `nan`, the two
// predicates, signum and the binary32/binary64 byte forms.
#pragma once

#include "orvel-library/foundations/native.h"

namespace orvel::library {

const FunctionRecord* float_type_constructor();
const Scope* float_type_scope();

// An integer (made a float) or a float above zero; another kind fails with
// the mismatch naming float, zero, a negative number and NaN with "number
// must be positive". The value is released either way.
HintedResult<double> positive_float_from_value(Value v);

}  // namespace orvel::library
