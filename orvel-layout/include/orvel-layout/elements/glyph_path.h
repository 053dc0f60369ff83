// A glyph's outline as a path in frame coordinates: the font reader walks
// the outline in font units (y up) and the builder appends each element
// scaled to the text size, flipped (y down, baseline at 0) and moved to the
// glyph's origin.
//
//   GlyphPathBuilder b(font.metrics().units_per_em, size, x);
//   font.glyph_outline(glyph, b);
//   path_horizontal_crossings(b.path, y, from, to, xs);
//
// Contract: a plain value; a zero or non-finite scale maps every
// coordinate to 0 (x at the offset, y at the baseline), never to an
// infinite path.
#pragma once

#include "orvel-library/layout/curve_geometry.h"
#include "orvel-library/text/font.h"

namespace orvel::layout {

class GlyphPathBuilder final : public library::OutlineSink {
 public:
  GlyphPathBuilder(double units_per_em, double size, double x_offset)
      : units_per_em(units_per_em), size(size), x_offset(x_offset) {}

  library::CurvePath path;
  double units_per_em = 0;
  double size = 0;      // absolute
  double x_offset = 0;  // absolute

  library::Point point(float x, float y) const;

  void move_to(float x, float y) override { path.move_to(point(x, y)); }
  void line_to(float x, float y) override { path.line_to(point(x, y)); }
  void quad_to(float cx, float cy, float x, float y) override {
    path.quad_to(point(cx, cy), point(x, y));
  }
  void cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) override {
    path.cubic_to(point(c1x, c1y), point(c2x, c2y), point(x, y));
  }
  void close() override { path.close(); }
};

}  // namespace orvel::layout
