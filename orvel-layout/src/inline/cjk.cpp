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

double em_of(const Length& l, double size) {
  double em = l.em + (size != 0 ? l.abs / size : 0);
  return std::isfinite(em) ? em : 0;
}

}  // namespace

bool cjk_punct_left_aligned(char32_t c, double advance, double stretch_right,
                            CjkPunctStyle style) {
  if (c == 0x2019 || c == 0x201D) return advance + stretch_right == 1.0;
  bool simplified = style == CjkPunctStyle::Simplified;
  if (style != CjkPunctStyle::Traditional &&
      one_of(c, {0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0x3001, 0x3002}))
    return true;
  if (one_of(c, {0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x3017, 0xFF09, 0xFF3D, 0xFF5D}))
    return true;
  return simplified && one_of(c, {0xFF01, 0xFF1F});
}

bool cjk_punct_opening(char32_t c, double advance) {
  if (one_of(c, {0xFF08, 0xFF3B, 0xFF5B, 0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0x3014, 0x3016}))
    return true;
  return (c == 0x2018 || c == 0x201C) && advance == 1.0;
}

bool cjk_punct_middle_dot(char32_t c) { return c == 0x00B7 || c == 0x30FB; }

bool cjk_punct_any(const ShapedGlyph& g) {
  return cjk_punct_left_aligned(g.c, g.x_advance, g.adjustability.stretch_right,
                                CjkPunctStyle::Simplified) ||
         cjk_punct_opening(g.c, g.x_advance + g.adjustability.stretch_left) ||
         cjk_punct_middle_dot(g.c);
}

Adjustability glyph_adjustability(const ShapedGlyph& g, CjkPunctStyle style,
                                  const JustificationLimits& limits, double size,
                                  bool ends_cluster) {
  Limits<Rel> spacing = limits.spacing.value_or(Limits<Rel>{Rel{{}, {2.0 / 3.0}}, Rel{{}, {1.5}}});
  Limits<Length> tracking = limits.tracking.value_or(Limits<Length>{});
  double track_min = em_of(tracking.min, size), track_max = em_of(tracking.max, size);
  double a = g.x_advance;
  Adjustability out;
  if (is_space(g.c)) {
    out.stretch_right =
        std::max(0.0, (spacing.max.ratio.v - 1) * a + em_of(spacing.max.len, size) + track_max);
    out.shrink_right = std::min(0.75 * a, (1 - spacing.min.ratio.v) * a -
                                              em_of(spacing.min.len, size) - track_min);
    return out;
  }
  if (cjk_punct_left_aligned(g.c, a, g.adjustability.stretch_right, style)) {
    out.shrink_right = a / 2;
    return out;
  }
  if (cjk_punct_opening(g.c, a + g.adjustability.stretch_left)) {
    out.shrink_left = a / 2;
    return out;
  }
  if (cjk_punct_middle_dot(g.c) ||
      (style == CjkPunctStyle::Traditional &&
       one_of(g.c, {0x3001, 0x3002, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B}))) {
    out.shrink_left = out.shrink_right = a / 4;
    return out;
  }
  if (ends_cluster) {
    out.stretch_right = std::max(0.0, track_max);
    out.shrink_right = std::min(0.75 * a, -track_min);
  }
  return out;
}

}  // namespace orvel::layout
