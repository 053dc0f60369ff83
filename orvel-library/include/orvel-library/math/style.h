// The math style functions: `bold` sets its body in bold math glyphs
// through the equation's internal bold property.
#pragma once

#include "orvel-library/foundations/func.h"

namespace orvel::library {

// The equation element's bold property: a boolean, set by `bold`, never
// stored on an equation.
inline constexpr uint8_t kEquationBoldField = 9;

const FunctionRecord& math_bold();

}  // namespace orvel::library
