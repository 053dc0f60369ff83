// The integer type's constructor `int` and its scope: `max`, `min`, signum,
// the bit operations and shifts, and the conversions to and from bytes.
#pragma once

#include "orvel-library/foundations/native.h"

namespace orvel::library {

const FunctionRecord* int_type_constructor();
const Scope* int_type_scope();

}  // namespace orvel::library
