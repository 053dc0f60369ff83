#include "orvel-layout/math/kern.h"

#include <algorithm>
#include <cmath>

#include "orvel-layout/math/finite.h"

namespace orvel::layout::math {

using namespace library;

namespace {

double not_nan(double v) { return std::isnan(v) ? 0 : v; }

bool is_top(Corner c) { return c == Corner::TopLeft || c == Corner::TopRight; }
bool is_right(Corner c) { return c == Corner::TopRight || c == Corner::BottomRight; }

}  // namespace

double kern_at_height(const MathFragment& fragment, Corner corner, double height) {
  const GlyphFragment* g = fragment.as_glyph();
  if (!g || !g->font || g->glyphs.empty()) return 0;
  const bool stacked = std::all_of(g->glyphs.begin(), g->glyphs.end(),
                                   [](const Glyph& x) { return x.y_advance != 0; });
  const bool last = stacked ? is_top(corner) : is_right(corner);
  const GlyphId glyph = last ? g->glyphs.back().id : g->glyphs.front().id;
  const double height_em = finite_or_zero(height / g->font_size);
  const std::optional<double> value = math_kern_value(*g->font, glyph, corner, height_em);
  if (!value) return 0;
  return finite_or_zero(*value / g->font->font().units_per_em() * g->font_size);
}

double math_kern(const MathFragment& base, const MathFragment& attachment, double shift,
                 Corner corner) {
  double h1, h2;
  if (is_top(corner)) {
    h1 = not_nan(base.ascent() - shift);
    h2 = not_nan(shift - attachment.descent());
  } else {
    h1 = not_nan(attachment.ascent() - shift);
    h2 = not_nan(shift - base.descent());
  }
  const Corner other = opposite_corner(corner);
  auto k = [&](double h) {
    return not_nan(kern_at_height(base, corner, h) + kern_at_height(attachment, other, h));
  };
  return std::max(k(h1), k(h2));
}

}  // namespace orvel::layout::math
