// Equality of paints, colours and strokes, and the frame hashes that rest
// on the same fields.
#include "orvel-layout/shapes/paint_eq.h"

#include <gtest/gtest.h>

#include <cmath>

#include "orvel-layout/shapes/frame_hash.h"
#include "support/expect.h"
#include "../support/units.h"

namespace orvel::layout {
namespace {

using namespace library;

using orvel::layout::testing::kPt;

// Sets the process components and an alpha of 1, and leaves the colour's kind at its default.
Color rgb(float r, float g, float b) {
  Color c;
  c.process.space = ColorSpace::Rgb;
  c.process.c[0] = r;
  c.process.c[1] = g;
  c.process.c[2] = b;
  c.process.c[3] = 1;
  return c;
}

// Each call makes a new record, so two gradients with the same offset are equal by content and not
// by identity. Only the first stop's offset varies; the last stays at 1.
Rc<GradientRecord> gradient(double first_offset) {
  auto g = make_rc<GradientRecord>();
  g->stops = {{rgb(1, 0, 0), Ratio{first_offset}}, {rgb(0, 0, 1), Ratio{1}}};
  g->angle = Angle{0.5};
  return g;
}

// The frame hash is set by hand, so no frame has to be built, and two calls give separate records
// with equal fields.
Rc<TilingRecord> tiling() {
  auto t = make_rc<TilingRecord>();
  t->frame_hash.set(utils::Hash128{1, 2});
  t->size[0] = t->size[1] = 10 * kPt;
  return t;
}

Color spot(double tint) {
  // Built on the first call and then shared, so that two spot colours from this helper differ in
  // their tint alone.
  static const Rc<SpotColorant> colorant = [] {
    auto c = make_rc<SpotColorant>();
    c->name_kind = SpotColorant::NameKind::Custom;
    c->name = Str("Gold");
    c->fallback = rgb(0.8f, 0.6f, 0.1f).process;
    return c;
  }();
  Color c;
  c.kind = ColorKind::Spot;
  c.colorant = colorant;
  c.tint = tint;
  return c;
}

TEST(PaintEquality, SharedAndSeparateRecords) {
  // One record is equal to itself without its stops being read (a NaN
  // offset would stop a comparison).
  Paint shared(gradient(NAN));
  EXPECT_TRUE(paint_equal(shared, shared));
  // From here on the records are separate, so the stops and the tiling's fields must really be
  // compared.
  EXPECT_TRUE(paint_equal(Paint(gradient(0)), Paint(gradient(0))));
  EXPECT_FALSE(paint_equal(Paint(gradient(0)), Paint(gradient(0.2))));
  EXPECT_TRUE(paint_equal(Paint(tiling()), Paint(tiling())));
  // The gradient begins with this very red, but a gradient never equals a plain colour.
  EXPECT_FALSE(paint_equal(Paint(gradient(0)), Paint(rgb(1, 0, 0))));
}

TEST(PaintEquality, SpotColours) {
  Color fallback;
  fallback.process = spot(1).colorant->fallback;
  // Both colours carry the same fallback components; only being a spot colour tells them apart.
  EXPECT_FALSE(color_eq(spot(1), fallback));
  EXPECT_FALSE(color_eq(spot(0.5), spot(0.6)));
  EXPECT_TRUE(color_eq(spot(0.5), spot(0.5)));
}

TEST(StrokeEquality, EveryPartCounts) {
  // Dashed and undashed: an undashed stroke of one process colour is told
  // apart field by field on a path of its own.
  FixedStroke dashed;
  dashed.dash = DashPattern<double, double>{{2 * kPt, 1 * kPt}, 0};
  // Every change below is tried on both bases, so a field left out of either path shows up.
  for (const FixedStroke& base : {dashed, FixedStroke{}}) {
    // Copies the base and changes one field of the copy. The new value must differ from the
    // default one, or the two strokes would be equal and the expectation would fail.
    auto with = [&](auto change) {
      FixedStroke s = base;
      change(s);
      return std::optional<FixedStroke>(s);
    };
    // Printed with a failure to tell which of the two bases it came from.
    const bool has_dash = base.dash.has_value();
    EXPECT_TRUE(stroke_opt_eq(base, with([](FixedStroke&) {}))) << has_dash;
    EXPECT_FALSE(stroke_opt_eq(base, std::nullopt)) << has_dash;
    EXPECT_FALSE(stroke_opt_eq(base, with([](FixedStroke& s) { s.thickness = 2 * kPt; }))) << has_dash;
    EXPECT_FALSE(stroke_opt_eq(base, with([](FixedStroke& s) { s.cap = LineCap::Round; }))) << has_dash;
    EXPECT_FALSE(stroke_opt_eq(base, with([](FixedStroke& s) { s.join = LineJoin::Bevel; }))) << has_dash;
    EXPECT_FALSE(stroke_opt_eq(base, with([](FixedStroke& s) { s.miter_limit = 2; }))) << has_dash;
    EXPECT_FALSE(stroke_opt_eq(base, with([](FixedStroke& s) { s.paint = Paint(rgb(1, 0, 0)); }))) << has_dash;
  }
  EXPECT_TRUE(stroke_opt_eq(std::nullopt, std::nullopt));
  FixedStroke phased = dashed;
  // The same dash lengths with a phase of 1 instead of 0 make a different stroke.
  phased.dash->phase = 1;
  EXPECT_FALSE(stroke_opt_eq(dashed, phased));
  // No dash pattern is not an empty one.
  FixedStroke none, empty;
  empty.dash = DashPattern<double, double>{{}, 0};
  EXPECT_FALSE(stroke_opt_eq(none, empty));
}

// A NaN has no answer to whether it is equal, so the comparison throws instead of returning false.
// It is tried on the left as a thickness and on the right as a miter limit; in the second pair the
// thicknesses agree, so they cannot settle the matter before the limit is read.
TEST(StrokeEquality, NaNStops) {
  FixedStroke a, b;
  a.thickness = NAN;
  EXPECT_THROW(stroke_opt_eq(a, b), support::InvariantFailure);
  FixedStroke c;
  c.miter_limit = NAN;
  EXPECT_THROW(stroke_opt_eq(b, c), support::InvariantFailure);
}

// One shape record is used three times, once in the outer frame and twice in a scaled inner one,
// so a change of the stroke's width has to reach the hash through nested frames as well.
Frame sample_frame(double stroke_pt) {
  Frame f(Size{100 * kPt, 50 * kPt});
  f.baseline = 10 * kPt;
  auto shape = make_rc<Shape>();
  shape->geometry.kind = Geometry::Kind::Line;
  shape->geometry.line_to = {30 * kPt, 0};
  shape->stroke = FixedStroke{};
  shape->stroke->thickness = stroke_pt * kPt;
  push_frame_item(f, {5 * kPt, 5 * kPt}, FrameItem::shape(shape));
  Frame inner(Size{10 * kPt, 10 * kPt});
  push_frame_item(inner, {}, FrameItem::shape(shape));
  push_frame_item(inner, {1, 1}, FrameItem::shape(shape));
  transform_frame(inner, Transform::scale(2, 2));
  push_child_frame(f, {20 * kPt, 0}, inner);
  return f;
}

TEST(FrameHash, FollowsWhatTheFrameDraws) {
  EXPECT_EQ(frame_hash(sample_frame(1)), frame_hash(sample_frame(1)));
  EXPECT_NE(frame_hash(sample_frame(1)), frame_hash(sample_frame(2)));
  Frame f = sample_frame(1);
  // Hashing before the change fills the cache; without this the check below could not catch a
  // stale hash.
  const utils::Hash128 before = frame_hash(f);
  f.items_mut()[0].pos.x += 1;  // resets the cached list hash
  EXPECT_NE(frame_hash(f), before);
  Frame moved = sample_frame(1);
  // No item moves here. The baseline alone, 11pt instead of 10pt, must change the hash.
  moved.baseline = 11 * kPt;
  EXPECT_NE(frame_hash(moved), before);
}

}  // namespace
}  // namespace orvel::layout
