// Rectangle backgrounds: the single rectangle, stroked paths and bands,
// caps, radius clamping, mirroring and the order of the shapes.
#include "orvel-layout/shapes/rect_background.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "orvel-layout/shapes/paint_eq.h"
#include "support/expect.h"
#include "../support/units.h"

namespace orvel::layout {
namespace {

using namespace library;

using orvel::layout::testing::kPt;

using Strokes = Sides<std::optional<FixedStroke>>;
using Radii = Corners<library::AbsRel>;
using K = CurveItem::Kind;

// The paint, join and miter limit stay at their defaults, so strokes made here differ only in the
// three arguments. The dash is 2pt on and 1pt off.
FixedStroke stroke(double pt, LineCap cap = LineCap::Butt, bool dashed = false) {
  FixedStroke s;
  s.thickness = pt * kPt;
  s.cap = cap;
  if (dashed) s.dash = DashPattern<double, double>{{2 * kPt, 1 * kPt}, 0};
  return s;
}

// Blue and alpha can be set so that a test can change a single component and leave the rest equal.
Paint red(float blue = 0, float alpha = 1) {
  Color c;
  c.process.space = ColorSpace::Rgb;
  c.process.c[0] = 1;
  c.process.c[1] = 0;
  c.process.c[2] = blue;
  c.process.c[3] = alpha;
  return Paint(c);
}

Radii radii(double pt) { return Radii::splat(library::AbsRel{pt * kPt, 0}); }

// The kind check does not stop the test when it fails. The reference points into the shape, so the
// shapes must outlive its use.
const Curve& curve_of(const RectShape& s) {
  EXPECT_EQ(s.shape->geometry.kind, Geometry::Kind::Curve);
  return s.shape->geometry.curve;
}

// The letters are picked by the enum's value, so their order has to follow the order of the kinds:
// move, line, cubic, close.
std::string rect_background_kinds(const Curve& c) {
  std::string out;
  for (const CurveItem& i : c.items) out += "MLCZ"[static_cast<int>(i.kind)];
  return out;
}

// A band is the stroke's outline drawn as a filled area. The background's own fill looks the same
// to this check, so callers with a fill must leave out the first shape.
bool is_band(const RectShape& s) { return s.shape->fill && !s.shape->stroke; }

TEST(RectBackground, UniformSquareRectangleIsOneRect) {
  Size size{100 * kPt, 40 * kPt};
  for (bool stroked : {true, false}) {
    // Without strokes the rectangle is still one shape and carries only the fill.
    Strokes strokes = stroked ? Strokes::splat(stroke(2)) : Strokes{};
    RectShapes shapes = rect_background_shapes(size, {}, red(), strokes);
    ASSERT_EQ(shapes.size(), 1u);
    const Shape& s = *shapes[0].shape;
    EXPECT_EQ(s.geometry.kind, Geometry::Kind::Rect);
    EXPECT_EQ(s.geometry.rect, size);
    EXPECT_TRUE(s.fill);
    EXPECT_EQ(s.stroke.has_value(), stroked);
  }
}

// The single rectangle holds copies of the fill and the sides' stroke with
// every field as given: a spot colour (whose colorant the copy shares), a
// cap, join, miter limit and thickness of their own, and no fill at all.
TEST(RectBackground, TheOneRectCopiesTheFillAndStrokeWhole) {
  // The fill and the stroke's paint both refer to this colorant, so the copies in the rectangle
  // are compared through a shared record.
  auto colorant = make_rc<SpotColorant>();
  colorant->name = Str("Gold");
  colorant->fallback = {ColorSpace::Cmyk, {0, 0.2f, 0.8f, 0}};
  const Paint spot(Color{ColorKind::Spot, {}, colorant, 0.4});
  FixedStroke own = stroke(3, LineCap::Round);
  own.paint = spot;
  own.join = LineJoin::Bevel;
  own.miter_limit = 2.5;
  struct Case {
    const char* name;
    std::optional<Paint> fill;
    std::optional<FixedStroke> stroke;
  } cases[] = {
      {"spot fill, own stroke", spot, own},
      {"no fill, own stroke", std::nullopt, own},
      {"process fill, no stroke", red(0.5f, 0.25f), std::nullopt},
  };
  for (const Case& c : cases) {
    RectShapes shapes = rect_background_shapes({10 * kPt, 5 * kPt}, {}, c.fill, Strokes::splat(c.stroke));
    ASSERT_EQ(shapes.size(), 1u) << c.name;
    const Shape& s = *shapes[0].shape;
    // Presence is asserted first, because the comparison below reads through both optionals.
    ASSERT_EQ(s.fill.has_value(), c.fill.has_value()) << c.name;
    if (c.fill) {
      EXPECT_TRUE(paint_equal(*s.fill, *c.fill)) << c.name;
    }
    EXPECT_TRUE(stroke_opt_eq(s.stroke, c.stroke)) << c.name;
  }
}

// The single rectangle takes one stroke for all four sides, so any field
// that sets one side apart must send it the long way; four equal dashed
// sides are still one rectangle, and a NaN met on the way stops.
TEST(RectBackground, OneRectOnlyWhereEverySideAgrees) {
  const Size size{100 * kPt, 40 * kPt};
  struct Case {
    const char* name;
    void (*change)(FixedStroke&);
  } cases[] = {
      {"thickness", [](FixedStroke& s) { s.thickness = 3 * kPt; }},
      {"cap", [](FixedStroke& s) { s.cap = LineCap::Square; }},
      {"join", [](FixedStroke& s) { s.join = LineJoin::Round; }},
      {"miter limit", [](FixedStroke& s) { s.miter_limit = 2; }},
      {"paint", [](FixedStroke& s) { s.paint = Paint::black(); }},
      {"blue", [](FixedStroke& s) { s.paint = red(1); }},
      {"alpha", [](FixedStroke& s) { s.paint = red(0, 0.5f); }},
      {"spot of the same components",
       [](FixedStroke& s) {
         // Keeps red's components and puts them into the fallback too, so that only the kind and
         // the colorant set this side apart. Comparing components alone would take it for plain
         // red.
         Color c = *red().color();
         c.kind = ColorKind::Spot;
         c.colorant = make_rc<SpotColorant>();
         c.colorant.make_mut().fallback = c.process;
         s.paint = Paint(c);
       }},
      {"dash",
       [](FixedStroke& s) {
         s.dash = DashPattern<double, double>{{2 * kPt}, 0};
       }},
  };
  using Side = std::optional<FixedStroke> Strokes::*;
  for (const Case& c : cases) {
    // Nine changes on four sides give 36 cases, so a comparison that skips one side or one field
    // is caught.
    for (Side side : {&Strokes::left, &Strokes::top, &Strokes::right, &Strokes::bottom}) {
      FixedStroke red_stroke = stroke(2);
      red_stroke.paint = red();
      Strokes strokes = Strokes::splat(red_stroke);
      // The four sides are separate copies, so the change stays on the chosen side.
      c.change(*(strokes.*side));
      RectShapes shapes = rect_background_shapes(size, {}, red(), strokes);
      // No shape may be the simple rectangle, the fill included: once the sides differ, it is
      // drawn as a curve as well.
      for (const RectShape& s : shapes)
        EXPECT_NE(s.shape->geometry.kind, Geometry::Kind::Rect) << c.name;
    }
  }
  RectShapes dashed = rect_background_shapes(size, {}, std::nullopt,
                                             Strokes::splat(stroke(2, LineCap::Butt, true)));
  ASSERT_EQ(dashed.size(), 1u);
  EXPECT_EQ(dashed[0].shape->geometry.kind, Geometry::Kind::Rect);
  EXPECT_TRUE(dashed[0].shape->stroke->dash);

  // All four sides carry the NaN, and comparing them with each other throws before any shape comes
  // back.
  Strokes nan = Strokes::splat(stroke(std::nan("")));
  EXPECT_THROW(rect_background_shapes(size, {}, red(), nan), support::InvariantFailure);
}

// Any one corner with a radius, absolute or relative, rounds the outline;
// a radius of -0 is none.
TEST(RectBackground, OneRectOnlyWithEveryCornerSquare) {
  using Corner = library::AbsRel Radii::*;
  // Each corner in turn gets a radius while the other three stay square.
  for (Corner corner :
       {&Radii::top_left, &Radii::top_right, &Radii::bottom_right, &Radii::bottom_left}) {
    for (library::AbsRel r : {library::AbsRel{-0.0, 0}, library::AbsRel{0, -0.0}, library::AbsRel{1, 0}, library::AbsRel{0, 0.01}}) {
      Radii radius;
      radius.*corner = r;
      RectShapes shapes =
          rect_background_shapes({100 * kPt, 40 * kPt}, radius, red(), Strokes::splat(stroke(2)));
      // Negative zero compares equal to zero, so the first two radii still count as square. One
      // unit of length or a ratio of 1% is already enough to round the outline.
      const bool square = r.abs == 0 && r.ratio == 0;
      // The first shape is enough to look at: it is either the one rectangle or the fill, which
      // follows the same rounded outline.
      EXPECT_EQ(shapes[0].shape->geometry.kind == Geometry::Kind::Rect, square)
          << r.abs << " " << r.ratio;
    }
  }
}

// The middle line's radius is the corner's less half the stroke. With 2 and 2 that leaves 1, so
// each corner is an arc. With 6 and 2 it would be -1, so a solid stroke becomes a filled ring,
// while the dashed one keeps its middle line with sharp corners.
TEST(RectBackground, RoundedUniformStrokeIsAPathOrARing) {
  struct Case {
    FixedStroke stroke;
    double radius;
    const char* kinds;
    bool band;
  } cases[] = {
      // Radius at least the thickness: the middle line, no close.
      {stroke(2), 2, "MLCLCLCLC", false},
      {stroke(2), 10, "MLCLCLCLC", false},
      // Tighter than the stroke: a closed ring between its edges.
      {stroke(6), 2, "", true},
      // A dashed stroke is never a band.
      {stroke(6, LineCap::Butt, true), 2, "MLLLL", false},
  };
  for (const Case& c : cases) {
    RectShapes shapes =
        rect_background_shapes({100 * kPt, 40 * kPt}, radii(c.radius), {}, Strokes::splat(c.stroke));
    ASSERT_EQ(shapes.size(), 1u) << c.radius;
    EXPECT_EQ(is_band(shapes[0]), c.band) << c.radius;
    const Curve& curve = curve_of(shapes[0]);
    // For the ring only the closing item is checked, since its area must be closed to be filled.
    // The stroked paths are compared item by item.
    if (c.band)
      EXPECT_EQ(curve.items.back().kind, K::Close);
    else
      EXPECT_EQ(rect_background_kinds(curve), c.kinds) << c.radius;
  }
}

// The limit is half of the 40pt side plus half of the 2pt stroke, so 21pt.
TEST(RectBackground, HalfRadiusClampsToHalfTheShortSidePlusHalfAStroke) {
  RectShapes shapes = rect_background_shapes({100 * kPt, 40 * kPt}, Radii::splat(library::AbsRel{0, 0.5}),
                                             {}, Strokes::splat(stroke(2)));
  ASSERT_EQ(shapes.size(), 1u);
  // The path starts at the top-left middle arc's end: 21pt less the half
  // stroke along the top.
  const CurveItem& first = curve_of(shapes[0]).items[0];
  EXPECT_EQ(first.kind, K::Move);
  EXPECT_NEAR(first.p[0].x, 20 * kPt, 1e-9);
  // The stroke is centred on the rectangle's edge, so its middle line along the top runs at zero.
  EXPECT_NEAR(first.p[0].y, 0, 1e-9);
}

// One stroke cannot serve the whole rectangle here, so the fill comes first as a shape of its own
// and the side is drawn over it. A solid side becomes a band; a dashed one stays a path, because
// dashes need a stroke.
TEST(RectBackground, OneStrokedSideIsABandOrAPathAfterTheFill) {
  for (bool dashed : {false, true}) {
    Strokes strokes;
    strokes.top = stroke(2, LineCap::Butt, dashed);
    RectShapes shapes = rect_background_shapes({100 * kPt, 40 * kPt}, {}, red(), strokes);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_TRUE(shapes[0].shape->fill && !shapes[0].shape->stroke);
    EXPECT_EQ(is_band(shapes[1]), !dashed);
  }
}

// The result holds only the shapes it was given: a copy shares them in
// order, a move hands them over, and each goes when its last holder does.
TEST(RectBackground, ResultsCopyAndMoveTheShapesTheyHold) {
  // The solid top and the dashed left side cannot be joined, so together with the fill there are
  // three shapes.
  Strokes strokes;
  strokes.top = stroke(2);
  strokes.left = stroke(1, LineCap::Butt, true);
  RectShapes shapes = rect_background_shapes({100 * kPt, 40 * kPt}, {}, red(), strokes);
  ASSERT_EQ(shapes.size(), 3u);
  std::vector<const Shape*> order;
  for (const RectShape& s : shapes) {
    order.push_back(s.shape.get());
    EXPECT_EQ(s.shape->ref_count(), 1);
  }
  {
    // The inner scope ends the copy's life, so the counts after it show that it gave back every
    // reference it took.
    const RectShapes copy = shapes;
    ASSERT_EQ(copy.size(), 3u);
    for (size_t i = 0; i < copy.size(); ++i) {
      EXPECT_EQ(copy[i].shape.get(), order[i]);
      EXPECT_EQ(copy[i].shape->ref_count(), 2);
    }
  }
  for (const RectShape& s : shapes) EXPECT_EQ(s.shape->ref_count(), 1);
  // After a move the same pointers come in the same order and with a count of one: nothing was
  // cloned, and no second reference was left behind.
  const RectShapes moved = std::move(shapes);
  ASSERT_EQ(moved.size(), 3u);
  for (size_t i = 0; i < moved.size(); ++i) {
    EXPECT_EQ(moved[i].shape.get(), order[i]);
    EXPECT_EQ(moved[i].shape->ref_count(), 1);
  }
}

// The top stroke is 4pt thick, so a cap reaches half of that, 2pt, beyond the corner. A butt cap
// ends at zero and a square one at -2.
TEST(RectBackground, CapsOnAnOpenBandReachBeyondTheSide) {
  // The leftmost point the band's outline reaches, sampling cubics.
  auto left_reach = [](LineCap cap) {
    Strokes strokes;
    strokes.top = stroke(4, cap);
    RectShapes shapes = rect_background_shapes({100 * kPt, 40 * kPt}, {}, {}, strokes);
    EXPECT_EQ(shapes.size(), 1u);
    double min_x = INFINITY;
    Point at;
    for (const CurveItem& i : curve_of(shapes[0]).items) {
      // A close has no end point of its own to measure.
      if (i.kind == K::Close) continue;
      Point end = i.kind == K::Cubic ? i.p[2] : i.p[0];
      // The point halfway along a cubic is its two ends plus three times each control point,
      // divided by eight. It is needed because a round cap reaches furthest between its end
      // points, not at them.
      if (i.kind == K::Cubic)
        min_x = std::min(min_x, (at.x + 3 * i.p[0].x + 3 * i.p[1].x + end.x) / 8);
      min_x = std::min(min_x, end.x);
      // The end becomes the next item's start, which the halfway formula needs.
      at = end;
    }
    return min_x / kPt;
  };
  EXPECT_NEAR(left_reach(LineCap::Butt), 0, 1e-9);
  EXPECT_NEAR(left_reach(LineCap::Square), -2, 1e-9);
  // The sample may fall just short of the arc's furthest point, so a range is checked instead of
  // exactly -2.
  const double round = left_reach(LineCap::Round);
  EXPECT_LT(round, -1.9);
  EXPECT_GT(round, -2);
}

// The longest outline a run draws: one band round three rounded sides,
// each open end capped square, every corner an arc inside and out.
TEST(RectBackground, ThreeSidedCappedBandKeepsEveryItem) {
  // The left side stays without a stroke, so the band is open and has two ends to cap.
  Strokes strokes;
  strokes.top = strokes.right = strokes.bottom = stroke(2, LineCap::Square);
  RectShapes shapes = rect_background_shapes({100 * kPt, 40 * kPt}, radii(10), {}, strokes);
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_TRUE(is_band(shapes[0]));
  // The whole sequence of 23 items is compared, so an item dropped in the middle shows up as well
  // as one at the end.
  EXPECT_EQ(rect_background_kinds(curve_of(shapes[0])), "MCLLLLCLCLCLCLLLLCLCLCZ");
}

// The thicknesses of 2pt and 4pt rule out a single stroked path, but all sides are solid and of
// one paint, so one filled outline can change its width on the way round.
TEST(RectBackground, AdjacentSolidSidesOfOnePaintJoinIntoOneBand) {
  Strokes strokes{stroke(2), stroke(4), stroke(2), stroke(4)};
  RectShapes shapes = rect_background_shapes({100 * kPt, 40 * kPt}, radii(5), {}, strokes);
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_TRUE(is_band(shapes[0]));
}

// The shape extends left from the origin, so no x may be above zero. Each item's whole point array
// is looked at, even the entries its kind does not use.
TEST(RectBackground, NegativeWidthMirrorsToTheLeft) {
  RectShapes shapes = rect_background_shapes({-100 * kPt, 40 * kPt}, radii(10), red(),
                                             Strokes::splat(stroke(2)));
  ASSERT_EQ(shapes.size(), 2u);
  for (const RectShape& s : shapes)
    for (const CurveItem& i : curve_of(s).items)
      for (const Point& p : i.p) EXPECT_LE(p.x, 1e-9);
}

TEST(RectBackground, RandomRectanglesGiveFiniteCurvesInDrawingOrder) {
  // A fixed seed repeats the same cases on each run of a build, so the case number in a message is
  // enough to find a failure again.
  std::mt19937 rng(65);
  std::uniform_real_distribution<double> size(-200, 200), unit(0, 1);
  const LineCap caps[] = {LineCap::Butt, LineCap::Round, LineCap::Square};
  auto side = [&]() -> std::optional<FixedStroke> {
    double roll = unit(rng);
    // About 30% of the sides have no stroke, 55% a solid one and the last 15% a dashed one.
    if (roll < 0.3) return std::nullopt;
    FixedStroke s = stroke(unit(rng) * 10, caps[rng() % 3], roll > 0.85);
    if (unit(rng) < 0.3) s.paint = red();
    return s;
  };
  for (int n = 0; n < 500; ++n) {
    Size sz{size(rng) * kPt, size(rng) * kPt};
    // One corner has a length of up to 50pt, one only a ratio, one nothing and one both. On small
    // rectangles these go far beyond what fits, which exercises the clamping.
    Radii r{library::AbsRel{unit(rng) * 50 * kPt, 0}, library::AbsRel{0, unit(rng)}, library::AbsRel{}, library::AbsRel{unit(rng) * kPt, unit(rng)}};
    Strokes strokes{side(), side(), side(), side()};
    std::optional<Paint> fill;
    if (unit(rng) < 0.5) fill = Paint::black();
    RectShapes shapes = rect_background_shapes(sz, r, fill, strokes);
    // The result holds a fixed number of shapes, so even the most broken-up set of sides has to
    // fit.
    ASSERT_LE(shapes.size(), RectShapes::kCapacity);
    size_t i = 0;
    if (fill) {
      // The fill must be first and is skipped below, as it would otherwise be taken for a band.
      EXPECT_TRUE(shapes[0].shape->fill && !shapes[0].shape->stroke) << n;
      i = 1;
    }
    // Once a band has been seen, a stroked path may no longer follow.
    bool banded = false;
    for (; i < shapes.size(); ++i) {
      if (is_band(shapes[i])) banded = true;
      else EXPECT_FALSE(banded) << "a stroked run after a band, case " << n;
    }
    for (const RectShape& s : shapes) {
      // A plain rectangle has no curve items to check.
      if (s.shape->geometry.kind != Geometry::Kind::Curve) continue;
      for (const CurveItem& item : s.shape->geometry.curve.items)
        for (const Point& p : item.p)
          ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << "case " << n;
    }
  }
}

}  // namespace
}  // namespace orvel::layout
