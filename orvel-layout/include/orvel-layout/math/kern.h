// Kerning at glyph corners: how far a script tucks into its base where the
// two meet, from the kern tables of the MATH table. Negative values bring
// the attachment closer.
//
//   double dx = math_kern(base, sup, shift_up, Corner::TopRight);
//
// Contract: never fails and allocates nothing. Only glyph fragments have
// kerns; any other kind, a font without the tables, or a glyph without a
// table at the corner contributes 0. A vertically assembled glyph kerns
// with its top part at the top corners and its bottom part at the bottom
// ones; any other run with its last glyph on the right and its first on
// the left.
#pragma once

#include "orvel-layout/math/font.h"
#include "orvel-layout/math/fragment.h"

namespace orvel::layout::math {

// The fragment's kern at the corner for a height above its baseline.
double kern_at_height(const MathFragment& fragment, Corner corner, double height);

// The kern of an attachment at the base's corner; `shift` is the
// attachment baseline's distance from the base's, upwards for the top
// corners and downwards for the bottom ones. The smaller tuck of the two
// heights where the glyphs meet counts.
double math_kern(const MathFragment& base, const MathFragment& attachment, double shift,
                 Corner corner);

}  // namespace orvel::layout::math
