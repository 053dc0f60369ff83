// Glyph outlines scaled and flipped into frame coordinates.
#include "orvel-layout/elements/glyph_path.h"

#include <gtest/gtest.h>

#include <limits>

#include "../inline/inline_fixtures.h"
#include "../support/units.h"

namespace orvel::layout {
namespace {

using orvel::layout::testing::kPt;

TEST(GlyphPathBuilder, PointsScaleFlipAndShift) {
  struct Case {
    double upem, size, x_offset;
    float x, y;
    library::Point want;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {1000, 10 * kPt, 20 * kPt, 500, 700, {25 * kPt, -7 * kPt}},
      {1000, 10 * kPt, 0, -100, -200, {-1 * kPt, 2 * kPt}},
      {0, 10 * kPt, 20 * kPt, 500, 700, {20 * kPt, 0}},  // a quotient by 0
      {1000, inf, 3, 500, 700, {3, 0}},                 // an infinite product
  };
  for (const Case& c : cases) {
    GlyphPathBuilder b(c.upem, c.size, c.x_offset);
    EXPECT_EQ(b.point(c.x, c.y), c.want) << c.upem << " " << c.size;
  }
}

TEST(GlyphPathBuilder, RecordsEveryElementOfAnOutline) {
  GlyphPathBuilder b(1000, 10 * kPt, 0);
  b.move_to(0, 0);
  b.line_to(100, 0);
  b.quad_to(100, 100, 0, 100);
  b.cubic_to(0, 50, 10, 20, 0, 0);
  b.close();
  using K = library::PathElement::Kind;
  ASSERT_EQ(b.path.elements.size(), 5u);
  EXPECT_EQ(b.path.elements[2].kind, K::Quad);
  EXPECT_EQ(b.path.elements[2].p[0], (library::Point{kPt, -kPt}));
  EXPECT_EQ(b.path.elements[2].p[1], (library::Point{0, -kPt}));
  EXPECT_EQ(b.path.elements[3].kind, K::Cubic);
  EXPECT_EQ(b.path.elements[4].kind, K::Close);

  // A real outline: the descender of "g" in Liberation Serif crosses a line
  // 1.5pt below the baseline of 10pt text.
  const library::Font font = *testing::standard_world().font(3);
  library::GlyphId g = font.glyph('g').value_or(0);
  ASSERT_NE(g, 0);
  GlyphPathBuilder outline(font.units_per_em(), 10 * kPt, 0);
  ASSERT_TRUE(font.glyph_outline(g, outline));
  std::vector<double> xs;
  library::path_horizontal_crossings(outline.path, 1.5 * kPt, -1e9, 1e9, xs);
  EXPECT_GE(xs.size(), 2u);
  EXPECT_EQ(xs.size() % 2, 0u);  // a closed outline enters and leaves
}

}  // namespace
}  // namespace orvel::layout
