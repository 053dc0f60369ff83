// Curve and polygon layout: the implicit start, the frame the path
// reaches, the control points taken from the pen, closing, and the stroke.
#include "orvel-layout/shapes/curve.h"

#include <gtest/gtest.h>

#include "../elements/element_env.h"
#include "orvel-library/visualize/polygon.h"

namespace orvel::layout::testing {
namespace {

using K = CurveItem::Kind;

SourceResult<Frame> curve_in(ElementEnv& env, std::string_view markup) {
  Value elem = env.element(markup);
  auto f = elem.as_content().elem == &element_record<PolygonElem>() ? lay_out_polygon : lay_out_curve;
  return f(ContentValue{elem}, env.engine, Locator{}, StyleChain(),
           LayoutRegion{{200 * kPt, 100 * kPt}, {false, false}});
}

std::string curve_kinds(const Frame& frame) {
  if (frame.empty()) return "";
  std::string out;
  for (const CurveItem& i : frame.entries()[0].item.as_shape().geometry.curve.items)
    out += "MLCZ"[static_cast<int>(i.kind)];
  return out;
}

const CurveItem& curve_item(const Frame& frame, size_t i) {
  return frame.entries()[0].item.as_shape().geometry.curve.items[i];
}

TEST(CurveLayout, FrameAndItems) {
  struct Case {
    const char* markup;
    Size size;  // pt
    const char* kinds;
  } cases[] = {
      {"#curve(curve.line((50pt, 0pt)))", {50, 0}, "ML"},
      {"#curve(curve.move((-10pt, -10pt)), curve.line((-50pt, -5pt)))", {0, 0}, "ML"},
      // A trailing move draws nothing but still counts.
      {"#curve(curve.line((10pt, 10pt)), curve.move((40pt, 30pt)))", {40, 30}, "ML"},
      // Closing nothing adds nothing.
      {"#curve(curve.close(), curve.line((10pt, 0pt)))", {10, 0}, "ML"},
      {"#curve(curve.move((5pt, 5pt)), curve.close(), curve.line((10pt, 0pt)))", {10, 5}, "ML"},
      {"#curve(curve.move((0pt, 50pt)), curve.line((100pt, 50pt)),"
       " curve.cubic(auto, (90pt, 0pt), (50pt, 0pt)), curve.close())",
       {100, 50}, "MLCCZ"},
      {"#curve(curve.move((0pt, 50pt)), curve.line((100pt, 50pt)),"
       " curve.cubic(auto, (90pt, 0pt), (50pt, 0pt)), curve.close(mode: \"straight\"))",
       {100, 50}, "MLCZ"},
      // The bulge of a cubic, not its control points, sizes the frame.
      {"#curve(curve.cubic((0pt, 40pt), (30pt, 40pt), (30pt, 0pt)))", {30, 30}, "MC"},
      // Relative to the closed subpath's start.
      {"#curve(curve.move((10pt, 10pt)), curve.line((20pt, 10pt)), curve.close(mode: \"straight\"),"
       " curve.line((5pt, 5pt), relative: true))",
       {20, 15}, "MLZML"},
      {"#curve(curve.move((50%, 0pt)))", {100, 0}, ""},
      // Each axis keeps its own ratio, length and em part.
      {"#curve(curve.line((50% + 10pt, 10%)), curve.line((2em, 1em + 20pt)))", {110, 31}, "MLL"},
      // A bulge on one axis leaves the other to the end points.
      {"#curve(curve.cubic((0pt, 40pt), (60pt, 40pt), (60pt, 0pt)))", {60, 30}, "MC"},
      {"#curve(curve.cubic((40pt, 0pt), (40pt, 60pt), (0pt, 60pt)))", {30, 60}, "MC"},
      {"#polygon()", {0, 0}, ""},
      {"#polygon((10pt, 20pt))", {10, 20}, "MZ"},
      {"#polygon((0pt, 0pt), (10pt, 20pt), (30pt, 5pt))", {30, 20}, "MLLZ"},
  };
  for (const Case& c : cases) {
    ElementEnv env;
    auto frame = curve_in(env, c.markup);
    ASSERT_TRUE(frame) << c.markup << ": " << ElementEnv::errors_of(frame);
    EXPECT_NEAR(frame->size.x / kPt, c.size.x, 1e-9) << c.markup;
    EXPECT_NEAR(frame->size.y / kPt, c.size.y, 1e-9) << c.markup;
    EXPECT_EQ(curve_kinds(*frame), c.kinds) << c.markup;
  }
}

TEST(CurveLayout, ControlPointsFromThePen) {
  ElementEnv env;
  auto pt = [](Point p) { return Point{p.x / kPt, p.y / kPt}; };
  // The smooth close mirrors the last control point and the first one.
  auto closed = curve_in(env,
                         "#curve(curve.move((0pt, 50pt)), curve.line((100pt, 50pt)),"
                         " curve.cubic(auto, (90pt, 0pt), (50pt, 0pt)), curve.close())");
  ASSERT_TRUE(closed);
  EXPECT_EQ(pt(curve_item(*closed, 2).p[0]), (Point{100, 50}));  // auto after a line: the pen
  EXPECT_EQ(pt(curve_item(*closed, 3).p[0]), (Point{10, 0}));
  EXPECT_EQ(pt(curve_item(*closed, 3).p[1]), (Point{0, 50}));
  EXPECT_EQ(pt(curve_item(*closed, 3).p[2]), (Point{0, 50}));

  auto cubic = curve_in(env,
                        "#curve(curve.cubic(none, (20pt, 0pt), (50pt, 0pt)),"
                        " curve.cubic(auto, none, (60pt, 10pt)))");
  ASSERT_TRUE(cubic);
  EXPECT_EQ(pt(curve_item(*cubic, 1).p[0]), (Point{0, 0}));  // none: the segment's start
  EXPECT_EQ(pt(curve_item(*cubic, 2).p[0]), (Point{80, 0}));
  EXPECT_EQ(pt(curve_item(*cubic, 2).p[1]), (Point{60, 10}));

  // A quadratic without a control is straight; with auto after a line its
  // control is the pen.
  auto quads = curve_in(env,
                        "#curve(curve.quad(none, (30pt, 0pt)), curve.line((30pt, 30pt)),"
                        " curve.quad(auto, (60pt, 30pt)))");
  ASSERT_TRUE(quads);
  EXPECT_NEAR(curve_item(*quads, 1).p[0].x / kPt, 20, 1e-9);
  EXPECT_NEAR(curve_item(*quads, 1).p[0].y, 0, 1e-9);
  EXPECT_EQ(pt(curve_item(*quads, 1).p[1]), (Point{30, 0}));
  EXPECT_EQ(pt(curve_item(*quads, 3).p[0]), (Point{30, 30}));
}

// A set rule reaches every component of its kind that has no value of its
// own, and no component of another kind.
TEST(CurveLayout, SetRulesReachComponentsWithoutAValueOfTheirOwn) {
  ElementEnv env;
  Styles styles = env.set_styles("#set curve.line(relative: true)");
  for (const Style& s : env.set_styles("#set curve.close(mode: \"straight\")")) styles.push_back(s);
  Value elem = env.element(
      "#curve(curve.move((10pt, 10pt)), curve.line((5pt, 0pt)), curve.line((0pt, 5pt)),"
      " curve.line((40pt, 40pt), relative: false), curve.line((5pt, 5pt)),"
      " curve.cubic(none, none, (60pt, 0pt)), curve.close(), curve.move((0pt, 0pt)),"
      " curve.line((1pt, 1pt)), curve.close(mode: \"smooth\"))");
  auto frame = lay_out_curve(ContentValue{elem}, env.engine, Locator{}, StyleChain(styles),
                             LayoutRegion{{200 * kPt, 100 * kPt}, {false, false}});
  ASSERT_TRUE(frame) << ElementEnv::errors_of(frame);
  EXPECT_EQ(curve_kinds(*frame), "MLLLLCZMLCZ");
  auto pt = [](Point p) { return Point{p.x / kPt, p.y / kPt}; };
  EXPECT_EQ(pt(curve_item(*frame, 1).p[0]), (Point{15, 10}));
  EXPECT_EQ(pt(curve_item(*frame, 2).p[0]), (Point{15, 15}));
  EXPECT_EQ(pt(curve_item(*frame, 3).p[0]), (Point{40, 40}));  // its own value wins
  EXPECT_EQ(pt(curve_item(*frame, 4).p[0]), (Point{45, 45}));
  EXPECT_EQ(pt(curve_item(*frame, 5).p[2]), (Point{60, 0}));  // a cubic is not a line
  EXPECT_EQ(pt(curve_item(*frame, 8).p[0]), (Point{1, 1}));
  EXPECT_EQ(pt(curve_item(*frame, 9).p[2]), (Point{0, 0}));  // the smooth close, its own mode
}

TEST(CurveLayout, StrokeFollowsTheFill) {
  ElementEnv env;
  struct Case {
    const char* markup;
    bool fill, stroke;
  } cases[] = {
      {"#curve(curve.line((10pt, 10pt)))", false, true},
      {"#curve(fill: red, curve.line((10pt, 10pt)))", true, false},
      {"#curve(fill: red, stroke: 2pt, curve.line((10pt, 10pt)))", true, true},
      {"#polygon(stroke: none, (10pt, 10pt), (0pt, 5pt))", false, false},
  };
  for (const Case& c : cases) {
    auto frame = curve_in(env, c.markup);
    ASSERT_TRUE(frame) << c.markup;
    const Shape& s = frame->entries()[0].item.as_shape();
    EXPECT_EQ(s.fill.has_value(), c.fill) << c.markup;
    EXPECT_EQ(s.stroke.has_value(), c.stroke) << c.markup;
  }
  auto plain = curve_in(env, "#curve(curve.line((10pt, 10pt)))");
  const Shape& s = plain->entries()[0].item.as_shape();
  EXPECT_EQ(s.stroke->thickness, 1 * kPt);
  EXPECT_TRUE(paint_eq(s.stroke->paint, Paint::black()));
}

TEST(CurveLayout, InfiniteSizeIsAnError) {
  ElementEnv env;
  EXPECT_EQ(ElementEnv::errors_of(curve_in(env, "#curve(curve.line((calc.inf * 1pt, 0pt)))")),
            "cannot create curve with infinite size\n");
  EXPECT_EQ(ElementEnv::errors_of(curve_in(env, "#curve(curve.move((0pt, calc.inf * 1pt)))")),
            "cannot create curve with infinite size\n");
  EXPECT_EQ(ElementEnv::errors_of(curve_in(env, "#polygon((calc.inf * 1pt, 0pt))")),
            "cannot create polygon with infinite size\n");
  // Below zero an infinity leaves the frame's size finite, but the path
  // would still carry it to the exporters: a point, a control point or a
  // move alone.
  for (const char* markup :
       {"#curve(curve.line((-calc.inf * 1pt, 0pt)))", "#curve(curve.move((0pt, -calc.inf * 1pt)))",
        "#curve(curve.cubic((-calc.inf * 1pt, 0pt), none, (10pt, 10pt)))",
        "#curve(curve.quad((0pt, -calc.inf * 1pt), (10pt, 10pt)))"})
    EXPECT_EQ(ElementEnv::errors_of(curve_in(env, markup)), "cannot create curve with infinite size\n")
        << markup;
  EXPECT_EQ(ElementEnv::errors_of(curve_in(env, "#polygon((0pt, 10pt), (-calc.inf * 1pt, 50%))")),
            "cannot create polygon with infinite size\n");
}

}  // namespace
}  // namespace orvel::layout::testing
