/*
 * Compares the path data of geometries, curves and hand-driven builders with exact strings, in
 * which drawing segments are relative to the current point. Coordinates are points multiplied by
 * kPt, so the expected numbers read in points. A line of no length and an empty curve still give
 * their opening move.
 */
#include "orvel-svg/path_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include "units.h"

namespace orvel::svg {
namespace {

using library::Curve;
using library::CurveItem;
using library::Geometry;
using library::Point;

using testing::kPt;

Geometry rect_geometry(double w, double h) {
  Geometry g;
  g.kind = Geometry::Kind::Rect;
  g.rect = {w * kPt, h * kPt};
  return g;
}

TEST(PathData, RectanglesAndLinesUseTheShortRelativeForms) {
  EXPECT_EQ(geometry_path_data(rect_geometry(20, 10)), "M 0 0v 10h 20v -10Z ");
  EXPECT_EQ(geometry_path_data(rect_geometry(0, 10)), "M 0 0v 10v -10Z ");
  Geometry line;
  line.kind = Geometry::Kind::Line;
  EXPECT_EQ(geometry_path_data(line), "M 0 0");
  line.line_to = {3 * kPt, 4 * kPt};
  EXPECT_EQ(geometry_path_data(line), "M 0 0l 3 4");
}

TEST(PathData, AMoveToTheCurrentPointWritesNothingButStartsTheSubpath) {
  PathDataBuilder b("M 0 0", 1.0);
  b.line_to({kPt, 0});
  // Had the subpath start stayed at 0 0, the line after the close would read h 2.
  b.move_to({kPt, 0});
  b.line_to({kPt, kPt});
  b.close();
  b.line_to({2 * kPt, 0});
  // The close returns to the moved-to point, so the next line is level.
  EXPECT_EQ(b.text(), "M 0 0h 1v 1Z h 1");
}

TEST(PathData, CurvesAreTranslatedAndCubicsAndQuadsAreRelative) {
  Curve c;
  c.items.push_back({CurveItem::Kind::Move, {{kPt, kPt}}});
  c.items.push_back({CurveItem::Kind::Cubic, {{2 * kPt, kPt}, {3 * kPt, 2 * kPt}, {3 * kPt, 3 * kPt}}});
  c.items.push_back({CurveItem::Kind::Close, {}});
  EXPECT_EQ(curve_path_data({10 * kPt, 0.5 * kPt}, c), "M 10 0.5m 1 1c 1 0 2 1 2 2Z ");
  EXPECT_EQ(curve_path_data({0, 0}, Curve{}), "M 0 0");

  // The second argument scales the written distances, so one point becomes 2. A NaN x counts as no
  // horizontal movement, which leaves only v 2.
  PathDataBuilder b("M 0 0", 2.0);
  b.quad_to({kPt, 0}, {kPt, kPt});
  b.line_to({std::nan(""), 2 * kPt});
  EXPECT_EQ(b.text(), "M 0 0q 2 0 2 2v 2");
}

}  // namespace
}  // namespace orvel::svg
