#include "orvel-layout/elements/glyph_path.h"

#include <cmath>

namespace orvel::layout {

namespace {

double scaled(double v, double units_per_em, double size) {
  double q = v / units_per_em;
  if (std::isnan(q)) q = 0;
  const double s = q * size;
  return std::isfinite(s) ? s : 0;
}

}  // namespace

library::Point GlyphPathBuilder::point(float x, float y) const {
  // A zero-size glyph at a zero scale lands at -0; keep the baseline at 0.
  const double sy = scaled(y, units_per_em, size);
  return {x_offset + scaled(x, units_per_em, size), sy == 0 ? 0.0 : -sy};
}

}  // namespace orvel::layout
