// CJK punctuation: which marks are set flush left, which open, and how far
// each glyph of a run may stretch and shrink when its line is justified.
#pragma once

#include "orvel-layout/inline/shaped_text.h"
#include "orvel-library/model/par.h"

namespace orvel::layout {

// Punctuation whose ink sits on the left, so its right half may go at a
// line end; `stretch_right` in em.
bool cjk_punct_left_aligned(char32_t c, double advance, double stretch_right, CjkPunctStyle style);
// An opening bracket, or an opening quote exactly one em wide.
bool cjk_punct_opening(char32_t c, double advance);
bool cjk_punct_middle_dot(char32_t c);
// Any CJK punctuation: set flush left in the simplified style, opening, or
// a middle dot.
bool cjk_punct_any(const ShapedGlyph& g);

// In em; absolute limit lengths are divided by `size`.
Adjustability glyph_adjustability(const ShapedGlyph& g, CjkPunctStyle style,
                                  const library::JustificationLimits& limits, double size,
                                  bool ends_cluster);

}  // namespace orvel::layout
