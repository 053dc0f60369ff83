// The math style functions: `bold` sets its body in bold math glyphs
// through the equation's internal bold property.
#pragma once

#include "orvel-library/foundations/func.h"
#include "orvel-library/math/properties.h"

namespace orvel::library {

const FunctionRecord& math_bold();

}  // namespace orvel::library
