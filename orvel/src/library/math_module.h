// The math module of the standard library.
#pragma once

#include "orvel-library/foundations/value.h"

namespace orvel {

// The module "math": its elements, functions, spacings and symbols in
// their fixed order.
library::Value build_math_module();

}  // namespace orvel
