/*
 * Works out the kern between a base and an attachment at one of its corners from the math kern
 * tables of their fonts. The base's corner and the attachment's opposite corner are read at the
 * same two heights, the kerns are added per height, and the larger sum wins. Fragments that are
 * not glyphs, or lack a font or glyphs, contribute zero.
 */
#include "orvel-layout/math/kern.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "orvel-layout/math/finite.h"

namespace orvel::layout::math {

using namespace library;

namespace {

double not_nan(double v) { return std::isnan(v) ? 0 : v; }

bool is_top(Corner c) { return c == Corner::TopLeft || c == Corner::TopRight; }
bool is_right(Corner c) { return c == Corner::TopRight || c == Corner::BottomRight; }

}  // namespace

namespace {

// The kerns of a fragment's corner at two heights, from one read of its
// table.
std::pair<double, double> kerns_at_heights(const MathFragment& fragment, Corner corner,
                                           double height1, double height2) {
  const GlyphFragment* g = fragment.as_glyph();
  if (!g || !g->font || g->glyphs.empty()) return {0, 0};
  const bool stacked = std::all_of(g->glyphs.begin(), g->glyphs.end(),
                                   [](const Glyph& x) { return x.y_advance != 0; });
  // In a vertical assembly the last glyph is the topmost, in a horizontal run the rightmost, so
  // the corner decides which end is read.
  const bool last = stacked ? is_top(corner) : is_right(corner);
  const GlyphId glyph = last ? g->glyphs.back().id : g->glyphs.front().id;
  KernValues v;
  math_kern_values(*g->font, glyph, corner, finite_or_zero(height1 / g->font_size),
                   finite_or_zero(height2 / g->font_size), v);
  const double upem = g->font->font().units_per_em();
  // Table values are in font units: 50 at 1000 units per em and size 10 gives 0.5.
  auto scaled = [&](int i) {
    return v.found[i] ? finite_or_zero(v.value[i] / upem * g->font_size) : 0.0;
  };
  return {scaled(0), scaled(1)};
}

}  // namespace

double kern_at_height(const MathFragment& fragment, Corner corner, double height) {
  return kerns_at_heights(fragment, corner, height, height).first;
}

double math_kern(const MathFragment& base, const MathFragment& attachment, double shift,
                 Corner corner) {
  double h1, h2;
  // With base ascent 7, shift 5 and attachment descent 1, the top heights are 2 and 4.
  if (is_top(corner)) {
    h1 = not_nan(base.ascent() - shift);
    h2 = not_nan(shift - attachment.descent());
  } else {
    h1 = not_nan(attachment.ascent() - shift);
    h2 = not_nan(shift - base.descent());
  }
  const auto [base1, base2] = kerns_at_heights(base, corner, h1, h2);
  const auto [att1, att2] = kerns_at_heights(attachment, opposite_corner(corner), h1, h2);
  return std::max(not_nan(base1 + att1), not_nan(base2 + att2));
}

}  // namespace orvel::layout::math
