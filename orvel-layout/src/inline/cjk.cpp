/*
 * Works out how far each glyph may stretch or shrink when a line is justified, with special care
 * for CJK punctuation. Two tests tell marks whose right half can be given up from those whose left
 * half can, and glyph_adjustability turns the answer into amounts in em. Spaces follow the spacing
 * limits, and other glyphs follow the tracking limits.
 */
#include "orvel-layout/inline/cjk.h"

#include <algorithm>
#include <cmath>

namespace orvel::layout {

using namespace library;

namespace {

bool one_of(char32_t c, std::initializer_list<char32_t> set) {
  return std::find(set.begin(), set.end(), c) != set.end();
}

bool is_space(char32_t c) { return c == 0x20 || c == 0xA0 || c == 0x3000; }
bool is_middle_dot(char32_t c) { return c == 0x00B7 || c == 0x30FB; }
bool is_stop_or_pause(char32_t c) {
  return one_of(c, {0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0x3001, 0x3002});
}
bool is_opening_bracket(char32_t c) {
  return one_of(c, {0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0x3014, 0x3016, 0xFF08, 0xFF3B, 0xFF5B});
}
bool is_closing_bracket(char32_t c) {
  return one_of(c, {0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x3017, 0xFF09, 0xFF3D, 0xFF5D});
}

double nan_zero(double v) { return std::isnan(v) ? 0 : v; }

// The length in em: the absolute part over the size (0 when that is not
// finite) plus the em part.
double em_of(const Length& l, double size) {
  // At size 12 an absolute 3 plus 0.5em gives 0.25 + 0.5 = 0.75. At size 0 only the em part is
  // left.
  double q = l.abs / size;
  return nan_zero((std::isfinite(q) ? q : 0) + l.em);
}

// Stretch at least 0, shrink at most 3/4 of the advance, NaN as 0.
Adjustability give_right(double stretch, double shrink, double advance) {
  Adjustability out;
  out.stretch_right = std::max(0.0, nan_zero(stretch));
  out.shrink_right = std::min(nan_zero(0.75 * advance), nan_zero(shrink));
  return out;
}

}  // namespace

// Every mark these two tests know lies at U+2018 or above.
constexpr char32_t kFirstCjkPunct = 0x2018;

bool cjk_punct_left_aligned(char32_t c, double advance, double stretch_right, CjkPunctStyle style) {
  if (c < kFirstCjkPunct) return false;
  // Latin text uses these closing quotes too, so they count only at a full em. Stretch is added
  // back so that a mark already narrowed to 0.5 with 0.5 of stretch still passes.
  if (c == 0x2019 || c == 0x201D) return nan_zero(advance + stretch_right) == 1.0;
  if (style != CjkPunctStyle::Traditional && is_stop_or_pause(c)) return true;
  if (is_closing_bracket(c)) return true;
  return style == CjkPunctStyle::Simplified && (c == 0xFF01 || c == 0xFF1F);
}

bool cjk_punct_opening(char32_t c, double width) {
  if (c < kFirstCjkPunct) return false;
  if (is_opening_bracket(c)) return true;
  // The opening quotes are shared with Latin text as well and need the full em.
  return (c == 0x2018 || c == 0x201C) && nan_zero(width) == 1.0;
}

bool is_cjk_punctuation(const ShapedGlyph& g) {
  // Simplified accepts every mark the other styles do, so the answer does not depend on the text's
  // style.
  return cjk_punct_left_aligned(g.c, g.x_advance, g.adjustability.stretch_right,
                                CjkPunctStyle::Simplified) ||
         cjk_punct_opening(g.c, g.x_advance + g.adjustability.stretch_left) || is_middle_dot(g.c);
}

Adjustability glyph_adjustability(const ShapedGlyph& g, CjkPunctStyle style,
                                  const JustificationLimits& limits, double size,
                                  bool ends_cluster) {
  const double a = nan_zero(g.x_advance);
  Limits<Length> tracking = limits.tracking.value_or(Limits<Length>{});
  double track_min = em_of(tracking.min, size), track_max = em_of(tracking.max, size);
  if (is_space(g.c)) {
    // With the default limits and no tracking, a space 0.3 wide may stretch by 0.5 * 0.3 = 0.15
    // and shrink by a third, 0.1.
    Limits<Rel> spacing =
        limits.spacing.value_or(Limits<Rel>{Rel{{}, {2.0 / 3.0}}, Rel{{}, {1.5}}});
    double stretch = nan_zero((spacing.max.ratio.v - 1) * a) + em_of(spacing.max.len, size) + track_max;
    double shrink = nan_zero((1 - spacing.min.ratio.v) * a) - em_of(spacing.min.len, size) - track_min;
    return give_right(stretch, shrink, a);
  }
  Adjustability out;
  if (cjk_punct_left_aligned(g.c, a, g.adjustability.stretch_right, style)) {
    out.shrink_right = a / 2;
  } else if (cjk_punct_opening(g.c, a + g.adjustability.stretch_left)) {
    out.shrink_left = a / 2;
  } else if (is_middle_dot(g.c) || (style == CjkPunctStyle::Traditional && is_stop_or_pause(g.c))) {
    // Centred marks give up a quarter on each side, the same half in total as the marks above.
    out.shrink_left = out.shrink_right = a / 4;
  } else if (ends_cluster) {
    out = give_right(track_max, -track_min, a);
  }
  return out;
}

}  // namespace orvel::layout
