// A colour as four bytes, as the show rules write it where a format wants
// 8-bit channels.
#pragma once

#include <cstdint>

#include "orvel-library/foundations/scalars.h"

namespace orvel::library {

// The canonical components as bytes (x 255, halves away from zero, clamped,
// NaN 0), component 1 in the lowest byte. A spot colour's components are
// its tint in all four places.
uint32_t color_to_rgba8(const Color& c);

}  // namespace orvel::library
