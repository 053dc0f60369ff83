// Glyph justification and CJK punctuation: how far each glyph of a run may
// stretch and shrink when its line is justified, and which glyphs are CJK
// punctuation, whose ink fills one half of its em (or the middle half) and
// whose empty part may go.
//
// Contract: pure functions of their arguments. Lengths are in em of the
// glyph's size; absolute limit lengths are divided by `size`, a quotient
// that is not finite counting 0, and every NaN result counting 0.
#pragma once

#include "orvel-layout/inline/shaped_text.h"
#include "orvel-library/model/par.h"

namespace orvel::layout {

// Punctuation whose ink sits on the left, so its right half may go:
// closing brackets in every style, stops and pauses in the simplified and
// Japanese styles, fullwidth ! and ? in the simplified style, and a closing
// curly quote exactly one em wide (advance plus right stretchability).
bool cjk_punct_left_aligned(char32_t c, double advance, double stretch_right, CjkPunctStyle style);
// Punctuation whose ink sits on the right: opening brackets, and an opening
// curly quote whose advance plus left stretchability (`width`) is exactly
// one em.
bool cjk_punct_opening(char32_t c, double width);
// Any CJK punctuation: left-aligned in the simplified style, opening, or a
// middle dot.
bool is_cjk_punctuation(const ShapedGlyph& g);

// Spaces take the spacing limits (2/3 to 150 % of their width unless set)
// plus the tracking limits, never shrinking by more than 3/4 of their
// width; CJK punctuation may lose its empty half (or quarters); any other
// glyph that ends its cluster takes the tracking limits; glyphs inside a
// cluster never give.
Adjustability glyph_adjustability(const ShapedGlyph& g, CjkPunctStyle style,
                                  const library::JustificationLimits& limits, double size,
                                  bool ends_cluster);

}  // namespace orvel::layout
