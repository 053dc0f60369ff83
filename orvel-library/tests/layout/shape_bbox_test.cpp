// The boxes shapes cover, with and without their strokes, and the colours
// exporters write.
#include "orvel-library/layout/shape_bbox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "orvel-library/layout/curve_bounds.h"
#include "orvel-library/layout/export_color.h"
#include "../foundations/value_makers.h"

namespace orvel::library {
namespace {

using orvel::library::testing::kPt;
constexpr double kSlack = 0.01 * kPt;  // a hundredth of a point

void expect_box(std::pair<Point, Point> box, Point lo, Point hi, double tol = 1e-9) {
  EXPECT_NEAR(box.first.x, lo.x, tol);
  EXPECT_NEAR(box.first.y, lo.y, tol);
  EXPECT_NEAR(box.second.x, hi.x, tol);
  EXPECT_NEAR(box.second.y, hi.y, tol);
}

FixedStroke shape_bbox_stroke_of(double pt, LineCap cap = LineCap::Butt, LineJoin join = LineJoin::Miter) {
  FixedStroke s;
  s.thickness = pt * kPt;
  s.cap = cap;
  s.join = join;
  return s;
}

Shape curve_shape(std::vector<CurveItem> items, std::optional<FixedStroke> stroke = std::nullopt) {
  Shape s;
  s.geometry.kind = Geometry::Kind::Curve;
  s.geometry.curve.items = std::move(items);
  s.stroke = std::move(stroke);
  return s;
}

CurveItem move(double x, double y) { return {CurveItem::Kind::Move, {{x * kPt, y * kPt}, {}, {}}}; }
CurveItem shape_bbox_line(double x, double y) { return {CurveItem::Kind::Line, {{x * kPt, y * kPt}, {}, {}}}; }
CurveItem cubic(Point a, Point b, Point c) {
  return {CurveItem::Kind::Cubic, {{a.x * kPt, a.y * kPt}, {b.x * kPt, b.y * kPt}, {c.x * kPt, c.y * kPt}}};
}

TEST(ShapeBbox, RectanglesAndLines) {
  Shape rect;
  rect.geometry.kind = Geometry::Kind::Rect;
  rect.geometry.rect = {-10 * kPt, 20 * kPt};
  rect.stroke = shape_bbox_stroke_of(2);
  expect_box(shape_bbox(rect, true), {-11 * kPt, -1 * kPt}, {1 * kPt, 21 * kPt});
  // The stroke counts only when asked for.
  expect_box(shape_bbox(rect, false), {-10 * kPt, 0}, {0, 20 * kPt});

  Shape to;
  to.geometry.kind = Geometry::Kind::Line;
  to.geometry.line_to = {-5 * kPt, 3 * kPt};
  expect_box(shape_bbox(to, true), {-5 * kPt, 0}, {0, 3 * kPt});

  // A stroked line: the cap decides how far past its ends it reaches.
  to.geometry.line_to = {100 * kPt, 0};
  struct Case {
    LineCap cap;
    double from, to;
  };
  for (Case c : {Case{LineCap::Butt, 0, 100}, Case{LineCap::Round, -5, 105}, Case{LineCap::Square, -5, 105}}) {
    to.stroke = shape_bbox_stroke_of(10, c.cap);
    SCOPED_TRACE(static_cast<int>(c.cap));
    expect_box(shape_bbox(to, true), {c.from * kPt, -5 * kPt}, {c.to * kPt, 5 * kPt}, 1e-6);
  }
}

TEST(ShapeBbox, CurvesAreBoundByTheirExtremaNotTheirControlPoints) {
  // A hump whose controls reach y = -100 while the curve tops out at -75.
  Shape s = curve_shape({move(0, 0), cubic({0, -100}, {100, -100}, {100, 0})});
  expect_box(shape_bbox(s, false), {0, -75 * kPt}, {100 * kPt, 0}, 1e-6);
  // No items: an empty box at the origin.
  expect_box(shape_bbox(curve_shape({}), true), {0, 0}, {0, 0});
  // NaN never comes out.
  Shape nan = curve_shape({move(NAN, 1), shape_bbox_line(2, NAN)}, shape_bbox_stroke_of(1));
  auto [lo, hi] = shape_bbox(nan, true);
  for (double v : {lo.x, lo.y, hi.x, hi.y}) EXPECT_FALSE(std::isnan(v));
}

TEST(ShapeBbox, JoinsFollowTheirKindAndTheMiterLimit) {
  // A sharp turn: its miter (about ten widths long) passes a limit of 4.
  auto turn = [](LineJoin join, double limit) {
    FixedStroke s = shape_bbox_stroke_of(10, LineCap::Butt, join);
    s.miter_limit = limit;
    return shape_bbox(curve_shape({move(0, 0), shape_bbox_line(100, 0), shape_bbox_line(0, 20)}, s), true);
  };
  EXPECT_LE(turn(LineJoin::Miter, 4).second.x, 105 * kPt);
  EXPECT_NEAR(turn(LineJoin::Miter, 4).second.x, turn(LineJoin::Bevel, 4).second.x, 1e-6);
  EXPECT_GT(turn(LineJoin::Miter, 20).second.x, 140 * kPt);
  EXPECT_NEAR(turn(LineJoin::Round, 4).second.x, 105 * kPt, 1e-6);
}

TEST(ShapeBbox, DashPatternsCutTheStroke) {
  struct Case {
    std::vector<double> dash;
    double phase, from, to;
  };
  const Case cases[] = {
      {{10}, 0, 0, 90},       // an odd count repeats: 10 on, 10 off
      {{10}, 5, 0, 100},      // shifted: the last dash reaches the end
      {{30, 70}, 0, 0, 30},   // one dash
      {{30, 70}, 40, 60, 90}, // starting inside the gap
      {{30, 70}, -60, 60, 90},
      {{0, 0}, 0, 0, 100},    // no length at all: solid
  };
  for (const Case& c : cases) {
    FixedStroke s = shape_bbox_stroke_of(2);
    DashPattern<double, double> d;
    for (double v : c.dash) d.array.push_back(v * kPt);
    d.phase = c.phase * kPt;
    s.dash = d;
    auto box = shape_bbox(curve_shape({move(0, 0), shape_bbox_line(100, 0)}, s), true);
    SCOPED_TRACE(c.phase);
    expect_box(box, {c.from * kPt, -1 * kPt}, {c.to * kPt, 1 * kPt}, 1e-6);
  }
}

// Lengths whose sum is past the largest number: a phase before the start
// is found back from the pattern's end (wrapping it by the total once
// started the walk an endless way into the pattern).
TEST(ShapeBbox, DashPatternsLongerThanTheLargestNumber) {
  constexpr double kMax = std::numeric_limits<double>::max();
  struct Case {
    std::vector<double> dash;
    double phase, from, to;
  };
  const Case cases[] = {
      {{kMax}, -5 * kPt, 5, 100},  // 5 pt of the gap, then one dash
      // Repeated: 10 on, kMax off, 20 on, 10 off, kMax on, 20 off. Back
      // over the last gap into the long dash, then the gap and 10 pt on.
      {{10 * kPt, kMax, 20 * kPt}, -25 * kPt, 0, 35},
      {{10 * kPt, kMax, 20 * kPt}, -kMax, 0, 100},  // within the long dash
      {{10 * kPt, kMax, 20 * kPt}, 5 * kPt, 0, 5},
  };
  for (const Case& c : cases) {
    FixedStroke s = shape_bbox_stroke_of(2);
    DashPattern<double, double> d;
    for (double v : c.dash) d.array.push_back(v);
    d.phase = c.phase;
    s.dash = d;
    SCOPED_TRACE(::testing::Message() << c.dash.size() << " lengths, phase " << c.phase);
    expect_box(shape_bbox(curve_shape({move(0, 0), shape_bbox_line(100, 0)}, s), true), {c.from * kPt, -1 * kPt},
               {c.to * kPt, 1 * kPt}, 1e-6);
  }
}

// The stroke of a smooth curve with butt caps is swept by its normals: a
// dense sampling of their ends bounds it.
struct Reference {
  Point p0, p1, p2, p3;
  Point at(double t) const {
    double u = 1 - t;
    return {u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
            u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y};
  }
  Point tangent(double t) const {
    double u = 1 - t;
    Point d{3 * u * u * (p1.x - p0.x) + 6 * u * t * (p2.x - p1.x) + 3 * t * t * (p3.x - p2.x),
            3 * u * u * (p1.y - p0.y) + 6 * u * t * (p2.y - p1.y) + 3 * t * t * (p3.y - p2.y)};
    double l = std::hypot(d.x, d.y);
    return {d.x / l, d.y / l};
  }
  // Dashes of `on` and `off` along the arc length, from its start.
  Bounds stroke(double h, double on = 0, double off = 0) const {
    Bounds b;
    double walked = 0;
    stroke_into(b, h, on, off, walked, 200000);
    return b;
  }
  // The same, `walked` into the pattern at the start and at the end.
  void stroke_into(Bounds& b, double h, double on, double off, double& walked, int n) const {
    Point prev = at(0);
    for (int i = 0; i <= n; ++i) {
      double t = static_cast<double>(i) / n;
      Point p = at(t);
      walked += std::hypot(p.x - prev.x, p.y - prev.y);
      prev = p;
      if (on > 0 && std::fmod(walked, on + off) > on) continue;
      Point d = tangent(t);
      b.add({p.x - d.y * h, p.y + d.x * h});
      b.add({p.x + d.y * h, p.y - d.x * h});
    }
  }
};

TEST(ShapeBbox, StrokedAndDashedCurvesMatchADenseSampling) {
  const Reference curves[] = {
      {{0, 0}, {40 * kPt, -80 * kPt}, {90 * kPt, 60 * kPt}, {120 * kPt, 0}},
      {{0, 0}, {100 * kPt, 0}, {0, 100 * kPt}, {100 * kPt, 100 * kPt}},
      {{10 * kPt, 10 * kPt}, {-30 * kPt, 50 * kPt}, {70 * kPt, 90 * kPt}, {20 * kPt, -20 * kPt}},
      // A bend tighter than half the width: the inner edge folds over
      // itself, and its fold reaches 2.3 pt further right than the edges
      // at the curve's ends and extrema.
      {{0, 0}, {8 * kPt, -20 * kPt}, {17 * kPt, 9 * kPt}, {18 * kPt, 9 * kPt}},
      // A control point on its end point: the curve still leaves toward
      // the next control point, and bends without bound as it does.
      {{0, 0}, {0, 0}, {0, -13 * kPt}, {19 * kPt, -20 * kPt}},
      {{0, 0}, {30 * kPt, 20 * kPt}, {10 * kPt, 30 * kPt}, {10 * kPt, 30 * kPt}},
  };
  for (const Reference& r : curves) {
    for (double on : {0.0, 7 * kPt}) {
      FixedStroke s = shape_bbox_stroke_of(6);
      if (on > 0) {
        DashPattern<double, double> d;
        d.array.push_back(on);
        d.array.push_back(5 * kPt);
        s.dash = d;
      }
      auto box = shape_bbox(curve_shape({{CurveItem::Kind::Move, {r.p0, {}, {}}},
                                         {CurveItem::Kind::Cubic, {r.p1, r.p2, r.p3}}},
                                        s),
                            true);
      Bounds want = r.stroke(3 * kPt, on, 5 * kPt);
      SCOPED_TRACE(::testing::Message() << "curve " << &r - curves << ", dash " << on);
      expect_box(box, want.min, want.max, kSlack);
    }
  }
}

// Dashes are placed by the length along the curves, so over many curves
// their places must not drift: here the last dash ends 4.3 pt before the
// path's end, and where it ends sets the box's right side.
TEST(ShapeBbox, DashesKeepTheirPlaceOverManyCurves) {
  std::vector<Reference> chain;
  std::vector<CurveItem> items{move(0, 0)};
  for (int i = 0; i < 20; ++i) {
    const double x = i * 5, up = i % 2 ? 4 : -4;
    chain.push_back({{x * kPt, 0}, {(x + 1) * kPt, up * kPt}, {(x + 4) * kPt, up * kPt}, {(x + 5) * kPt, 0}});
    items.push_back(cubic({x + 1, up}, {x + 4, up}, {x + 5, 0}));
  }
  FixedStroke s = shape_bbox_stroke_of(2);
  DashPattern<double, double> d;
  d.array.push_back(7 * kPt);
  d.array.push_back(5 * kPt);
  s.dash = d;
  Bounds want;
  double walked = 0;
  for (const Reference& r : chain) r.stroke_into(want, 1 * kPt, 7 * kPt, 5 * kPt, walked, 20000);
  expect_box(shape_bbox(curve_shape(items, s), true), want.min, want.max, kSlack);

  // With round caps and joins the dashes' own line, grown by half the
  // width, bounds them.
  s.cap = LineCap::Round;
  s.join = LineJoin::Round;
  Bounds line;
  walked = 0;
  for (const Reference& r : chain) r.stroke_into(line, 0, 7 * kPt, 5 * kPt, walked, 20000);
  expect_box(shape_bbox(curve_shape(items, s), true), {line.min.x - kPt, line.min.y - kPt},
             {line.max.x + kPt, line.max.y + kPt}, kSlack);
}

// On a closed path a dash may run up to the end and another start at the
// start, joined there: on this circle of 10 pt they reach 4.8 pt before the
// start and 4 pt after it, and their far ends set three sides of the box.
TEST(ShapeBbox, DashesMeetingAtTheStartOfAClosedCurve) {
  constexpr double k = 0.5523 * 10;
  const Reference quarters[] = {
      {{10 * kPt, 0}, {10 * kPt, k * kPt}, {k * kPt, 10 * kPt}, {0, 10 * kPt}},
      {{0, 10 * kPt}, {-k * kPt, 10 * kPt}, {-10 * kPt, k * kPt}, {-10 * kPt, 0}},
      {{-10 * kPt, 0}, {-10 * kPt, -k * kPt}, {-k * kPt, -10 * kPt}, {0, -10 * kPt}},
      {{0, -10 * kPt}, {k * kPt, -10 * kPt}, {10 * kPt, -k * kPt}, {10 * kPt, 0}},
  };
  std::vector<CurveItem> items{move(10, 0)};
  for (const Reference& q : quarters) items.push_back({CurveItem::Kind::Cubic, {q.p1, q.p2, q.p3}});
  items.push_back({CurveItem::Kind::Close, {}});
  for (bool round : {false, true}) {
    FixedStroke s = round ? shape_bbox_stroke_of(2, LineCap::Round, LineJoin::Round) : shape_bbox_stroke_of(2);
    DashPattern<double, double> d;
    d.array.push_back(8 * kPt);
    d.array.push_back(54 * kPt);
    d.phase = 4 * kPt;
    s.dash = d;
    Bounds want;
    double walked = 4 * kPt;
    for (const Reference& q : quarters) q.stroke_into(want, round ? 0 : kPt, 8 * kPt, 54 * kPt, walked, 20000);
    if (round) want = {{want.min.x - kPt, want.min.y - kPt}, {want.max.x + kPt, want.max.y + kPt}, false};
    SCOPED_TRACE(round);
    expect_box(shape_bbox(curve_shape(items, s), true), want.min, want.max, kSlack);
  }
}

TEST(ExportColor, SpotColoursExportAsTheirLightenedFallback) {
  auto colorant = make_rc<SpotColorant>();
  colorant->fallback = {ColorSpace::Rgb, {0.2f, 0.4f, 0.6f, 1}};
  Color spot;
  spot.kind = ColorKind::Spot;
  spot.colorant = colorant;
  spot.tint = 1;
  ProcessColor full = color_to_srgb_with_spot_fallback(spot);
  EXPECT_FLOAT_EQ(full.c[0], 0.2f);
  EXPECT_FLOAT_EQ(full.c[1], 0.4f);
  EXPECT_FLOAT_EQ(full.c[2], 0.6f);
  spot.tint = 0;
  ProcessColor none = color_to_srgb_with_spot_fallback(spot);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(none.c[i], 1.0f);
  // A process colour is converted as it is, clamped.
  Color process;
  process.process = {ColorSpace::Rgb, {1.5f, -0.5f, 0.5f, 1}};
  ProcessColor c = color_to_srgb_with_spot_fallback(process);
  EXPECT_EQ(c.c[0], 1.0f);
  EXPECT_EQ(c.c[1], 0.0f);
  EXPECT_EQ(c.c[2], 0.5f);
}

}  // namespace
}  // namespace orvel::library
