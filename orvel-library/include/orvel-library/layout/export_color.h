// The sRGB colour an exporter writes for any colour.
//
// Contract: a spot colour stands for its colorant's fallback lightened by
// one minus its tint; every colour is then converted to sRGB with its
// components and alpha clamped to 0..1. Pure; cannot fail.
#pragma once

#include "orvel-library/foundations/scalars.h"

namespace orvel::library {

ProcessColor color_to_srgb_with_spot_fallback(const Color& color);

}  // namespace orvel::library
