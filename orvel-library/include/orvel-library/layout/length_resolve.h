// Font-relative lengths measured against the style chain: the current font
// size (shrunk at the script levels of an equation), em values and whole
// lengths. The equation layout sets two internal properties of the
// equation element that these read: the math size and the script scale.
//
// Contract: the resolvers only walk the chain and allocate nothing; they
// never fail, and no result is NaN (a NaN becomes 0).
#pragma once

#include <cstdint>
#include <string>

#include "orvel-library/foundations/element.h"
#include "orvel-library/math/properties.h"

namespace orvel::library {

// 1 outside equations and at the text and display sizes; the script or
// script-script percentage / 100 at those levels.
double math_size_factor(const StyleChain& chain);
double resolve_font_size(const StyleChain& chain);
// Zero em reads nothing; a NaN or infinite product is 0.
double resolve_em(double em, const StyleChain& chain);
// The em part resolved, added to the absolute part, the sum scaled by the
// math-size factor.
double resolve_length(Length l, const StyleChain& chain);
// The absolute part plus the resolved em part, unscaled (a NaN sum is 0):
// how strokes and dash patterns resolve their lengths.
double resolve_abs_em(Length l, const StyleChain& chain);

}  // namespace orvel::library
