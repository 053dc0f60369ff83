/*
 * Checks how the top and bottom edges of text resolve to distances from the baseline, from named
 * metrics, lengths or the bounds of a glyph or box. Metrics are passed in by hand, so expected
 * values follow from simple products, while glyph boxes come from a real font. A second table
 * feeds infinities and NaN through the same function and expects zeros in their place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "font_fixtures.h"
#include "orvel-library/text/text_edge.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;

namespace {

using orvel::library::testing::kPt;

// Units per em come first, then ascender, cap height, x-height and descender as fractions of an
// em. At 10pt these give 9pt, 6.5pt, 4.5pt and a depth of 2pt.
TextEdgeMetrics metrics() { return {2048, 0.9, 0.65, 0.45, -0.2}; }

}  // namespace

// The bottom edge counts downwards, so its sign is flipped: -0.2em at 10pt resolves to 2pt.
TEST(TextEdge, ResolvesMetricsLengthsAndBounds) {
  const Font serif = load_fixture_font("LiberationSerif-Regular.ttf");
  const GlyphId space = *serif.glyph(' ');
  const GlyphId x = *serif.glyph('x');
  const GlyphBox xbox = *serif.glyph_box(x);
  const double size = 10 * kPt;
  struct Case {
    const char* what;
    TopEdge top;
    BottomEdge bottom;
    TextEdgeBounds bounds;
    double want_top, want_bottom;
  };
  // Glyph boxes are in font units, hence the division by 2048 before scaling. A box 20pt high with
  // its baseline at 15pt splits into 15pt above and 5pt below; without a baseline all 20pt lie
  // above.
  const std::vector<Case> cases = {
      {"baseline and baseline", TopEdgeMetric::Baseline, BottomEdgeMetric::Baseline, {}, 0, 0},
      {"a negative bottom length is a depth", Length{0, 0}, Length{0, -0.2}, {}, 0, 2 * kPt},
      {"an absolute plus em top", Length{3 * kPt, 0.5}, BottomEdgeMetric::Baseline, {}, 8 * kPt, 0},
      {"metrics scale with the size", TopEdgeMetric::CapHeight, BottomEdgeMetric::Descender, {}, 6.5 * kPt,
       2 * kPt},
      {"ascender and x-height", TopEdgeMetric::Ascender, BottomEdgeMetric::Baseline, {}, 9 * kPt, 0},
      {"x-height", TopEdgeMetric::XHeight, BottomEdgeMetric::Baseline, {}, 4.5 * kPt, 0},
      {"bounds of nothing", TopEdgeMetric::Bounds, BottomEdgeMetric::Bounds, TextEdgeBounds::zero(), 0, 0},
      {"bounds of a space", TopEdgeMetric::Bounds, BottomEdgeMetric::Bounds, TextEdgeBounds::of_glyph(space),
       0, 0},
      {"bounds of x", TopEdgeMetric::Bounds, BottomEdgeMetric::Bounds, TextEdgeBounds::of_glyph(x),
       xbox.y_max / 2048.0 * size, -xbox.y_min / 2048.0 * size},
      {"bounds of a box with a baseline", TopEdgeMetric::Bounds, BottomEdgeMetric::Bounds,
       TextEdgeBounds::of_box(20 * kPt, 15 * kPt), 15 * kPt, 5 * kPt},
      {"bounds of a box without one", TopEdgeMetric::Bounds, BottomEdgeMetric::Bounds,
       TextEdgeBounds::of_box(20 * kPt, std::nullopt), 20 * kPt, 0},
  };
  for (const Case& c : cases) {
    const TextEdges e = resolve_text_edge(serif, metrics(), c.top, c.bottom, size, c.bounds);
    EXPECT_DOUBLE_EQ(e.top, c.want_top) << c.what;
    EXPECT_DOUBLE_EQ(e.bottom, c.want_bottom) << c.what;
  }
}

TEST(TextEdge, NonFiniteProductsCountAsZero) {
  const Font serif = load_fixture_font("LiberationSerif-Regular.ttf");
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Zero units per em makes the glyph box division non-finite, and each of the four metrics is
  // non-finite as well.
  TextEdgeMetrics broken{0, nan, inf, -inf, nan};
  const GlyphId x = *serif.glyph('x');
  struct Case {
    const char* what;
    TopEdge top;
    BottomEdge bottom;
    double size;
    double want_top;
    double want_bottom;
  };
  // In the first row the em part times an infinite size is dropped and the absolute part stays:
  // 2pt at the top, and 3pt negated at the bottom.
  const std::vector<Case> cases = {
      {"an infinite size keeps only the absolute part", Length{2 * kPt, 1}, Length{3 * kPt, 1}, inf,
       2 * kPt, -3 * kPt},
      {"NaN metrics", TopEdgeMetric::Ascender, BottomEdgeMetric::Descender, 10 * kPt, 0, 0},
      {"an infinite metric", TopEdgeMetric::CapHeight, BottomEdgeMetric::Baseline, 10 * kPt, 0, 0},
      {"a glyph box over zero units per em", TopEdgeMetric::Bounds, BottomEdgeMetric::Bounds, 10 * kPt, 0, 0},
  };
  for (const Case& c : cases) {
    const TextEdges e =
        resolve_text_edge(serif, broken, c.top, c.bottom, c.size, TextEdgeBounds::of_glyph(x));
    // A NaN that got through would fail here too, since NaN equals no value.
    EXPECT_EQ(e.top, c.want_top) << c.what;
    EXPECT_EQ(e.bottom, c.want_bottom) << c.what;
  }
}
