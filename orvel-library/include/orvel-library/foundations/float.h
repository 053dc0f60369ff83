// The float type's constructor `float` and its scope: `inf`, `nan`, the two
// predicates, signum and the binary32/binary64 byte forms.
#pragma once

#include "orvel-library/foundations/native.h"

namespace orvel::library {

const FunctionRecord* float_type_constructor();
const Scope* float_type_scope();

}  // namespace orvel::library
