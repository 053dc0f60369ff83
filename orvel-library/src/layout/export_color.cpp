/*
 * Converts a color to sRGB by way of its process color and clamps the components to 0 to 1.
 */
#include "orvel-library/layout/export_color.h"

#include <algorithm>

#include "orvel-library/visualize/color.h"

namespace orvel::library {

ProcessColor color_to_srgb_with_spot_fallback(const Color& color) {
  ProcessColor c = color_to_srgb(color_as_process(color));
  for (float& v : c.c) v = std::clamp(v, 0.0f, 1.0f);
  return c;
}

}  // namespace orvel::library
