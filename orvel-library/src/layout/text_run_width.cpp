/*
 * Sums glyph advances in em and multiplies by the text size, giving 0 when the result is not
 * finite.
 */
#include "orvel-library/layout/text_run_width.h"

#include <cmath>

namespace orvel::library {

double text_run_width(const TextItem& item) {
  double em = 0;
  for (const Glyph& g : item.glyphs) em += g.x_advance;
  if (std::isnan(em)) em = 0;
  const double width = em * item.size;
  if (!std::isfinite(width)) return 0;
  return width;
}

}  // namespace orvel::library
