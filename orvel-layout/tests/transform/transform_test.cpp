// Transform layouts: the transform about the origin, the reflowed bounding
// box and its baseline, the scale factors and the move.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../elements/element_env.h"
#include "orvel-layout/transform/transform.h"
#include "../support/units.h"

namespace orvel::layout::testing {
namespace {

using orvel::layout::testing::kInf;
constexpr const char* kBody = "[aaaaaaaaaa]";  // 100pt × 20pt, baseline at 15pt

using Layouter = SourceResult<Frame> (*)(const ContentValue&, EngineContext&, const Locator&,
                                         StyleChain, const LayoutRegion&);

// The default region is bounded at 500pt on both axes and expands on neither, so a frame's size
// comes from the transformed body, not from the region.
SourceResult<Frame> transform_run(ElementEnv& env, Layouter f, std::string_view markup,
                        Size region = {500 * kPt, 500 * kPt}) {
  Value elem = env.element(markup);
  return f(ContentValue{elem}, env.engine, Locator{}, StyleChain(),
           LayoutRegion{region, {false, false}});
}

// Reads the first entry as a group without checking, so callers must first make sure that the
// frame holds at least one item.
const Transform& group_transform(const Frame& frame) {
  return frame.entries()[0].item.as_group().transform;
}

// The offsets e and f arrive in raw units and are divided by kPt, while `want` gives them in
// points. The other four entries are plain factors and are compared as they are.
void expect_transform(const Transform& got, Transform want, const std::string& what) {
  const double g[6] = {got.a, got.b, got.c, got.d, got.e / kPt, got.f / kPt};
  const double w[6] = {want.a, want.b, want.c, want.d, want.e, want.f};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(g[i], w[i], 1e-9) << what << " entry " << i;
}

// Worked for the skew by ay: about the centre (50, 10) the left edge rises by 50pt and the right
// edge drops by 50pt, so the height is 20 + 100 = 120pt. The baseline point (50, 15) lies on the
// axis of the skew and stays put, then moves down 50pt with the box to 65pt.
TEST(TransformLayout, ReflowDecidesSizeAndBaseline) {
  struct Case {
    Layouter f;
    std::string markup;
    Size size;  // pt
    std::optional<double> baseline;
  } cases[] = {
      {lay_out_rotate, std::string("#rotate(90deg)") + kBody, {100, 20}, 15},
      {lay_out_rotate, std::string("#rotate(90deg, reflow: true)") + kBody, {20, 100}, {}},
      // The baseline point at half the width, skewed down, then moved with the box.
      {lay_out_skew, std::string("#skew(ay: 45deg, reflow: true)") + kBody, {100, 120}, 65},
      {lay_out_skew, std::string("#skew(ax: 45deg, reflow: true)") + kBody, {120, 20}, 15},
      {lay_out_scale, std::string("#scale(y: -100%, reflow: true)") + kBody, {100, 20}, {}},
      {lay_out_scale, std::string("#scale(x: -100%, reflow: true)") + kBody, {100, 20}, 15},
      {lay_out_scale, std::string("#scale(50%, reflow: true)") + kBody, {50, 10}, 7.5},
      {lay_out_scale, std::string("#scale(x: 0%, reflow: true)") + kBody, {0, 20}, 15},
      // An unbounded region measures unbounded on both axes.
      {lay_out_rotate, std::string("#rotate(90deg, reflow: true)") + kBody, {20, 100}, {}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    ElementEnv env;
    // The unbounded width goes to the last case by its position. A case appended after it would
    // take that region over, and the last rotation would then only repeat the bounded one above.
    Size region = i + 1 == std::size(cases) ? Size{kInf, 500 * kPt} : Size{500 * kPt, 500 * kPt};
    auto frame = transform_run(env, c.f, c.markup, region);
    ASSERT_TRUE(frame) << c.markup << ": " << ElementEnv::errors_of(frame);
    EXPECT_NEAR(frame->size.x / kPt, c.size.x, 1e-6) << c.markup;
    EXPECT_NEAR(frame->size.y / kPt, c.size.y, 1e-6) << c.markup;
    // Has to be an ASSERT: it ensures that the frame has a baseline whenever the case names one,
    // which the dereference below relies on.
    ASSERT_EQ(frame->baseline.has_value(), c.baseline.has_value()) << c.markup;
    if (c.baseline) {
      EXPECT_NEAR(*frame->baseline / kPt, *c.baseline, 1e-6) << c.markup;
    }
  }
}

// The offsets are what keeps the origin fixed. Rotating by 90deg maps (x, y) to (-y, x), so the
// centre (50, 10) would land on (-10, 50) and needs (60, -40) to return. Scaling by 0.5 needs half
// the centre, (25, 5), and doubling y about the bottom edge at 20pt needs -20.
TEST(TransformLayout, TransformIsTakenAboutTheOrigin) {
  struct Case {
    Layouter f;
    std::string markup;
    Transform want;  // e and f in pt
  } cases[] = {
      // About the centre (50pt, 10pt).
      {lay_out_rotate, std::string("#rotate(90deg)") + kBody, {0, 1, -1, 0, 60, -40}},
      {lay_out_rotate, std::string("#rotate(90deg, origin: left + top)") + kBody,
       {0, 1, -1, 0, 0, 0}},
      {lay_out_scale, std::string("#scale(x: 50pt, y: auto)") + kBody, {0.5, 0, 0, 0.5, 25, 5}},
      {lay_out_scale, std::string("#scale(y: 200%, origin: bottom)") + kBody,
       {1, 0, 0, 2, 0, -20}},
      // A length over a body of no width keeps the scale at 100%.
      {lay_out_scale, "#scale(x: 10pt)[#block(width: 0pt)[abc]]", {1, 0, 0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    ElementEnv env;
    auto frame = transform_run(env, c.f, c.markup);
    ASSERT_TRUE(frame) << c.markup << ": " << ElementEnv::errors_of(frame);
    ASSERT_GE(frame->item_count(), 1u) << c.markup;
    expect_transform(group_transform(*frame), c.want, c.markup);
  }
}

TEST(TransformLayout, MoveShiftsItemsOnly) {
  ElementEnv env;
  // The percentage is taken of the region's height: 50% of 200pt is 100pt, where the body's own
  // 20pt would give 10pt. The region's sides differ so that using the width, which would give
  // 250pt, shows up too.
  auto frame = transform_run(env, lay_out_move, std::string("#move(dx: 10pt, dy: 50%)") + kBody,
                   {500 * kPt, 200 * kPt});
  ASSERT_TRUE(frame) << ElementEnv::errors_of(frame);
  EXPECT_EQ(frame->size, (Size{100 * kPt, 20 * kPt}));
  EXPECT_EQ(frame->baseline, kBaseline);
  EXPECT_EQ(frame->entries()[0].pos, (Point{10 * kPt, 100 * kPt}));
}

TEST(TransformLayout, ScaleNeedsOneAxis) {
  ElementEnv env;
  EXPECT_EQ(ElementEnv::errors_of(transform_run(env, lay_out_scale, "#scale(x: auto, y: auto)[a]")),
            "x and y cannot both be auto\n");
}

TEST(TransformBoundingBox, CornersSpanTheBox) {
  // The corners land at x from -20 to 0 and y from 0 to 100. The offset is the shift that brings
  // the smallest corner back to zero, hence (20, 0).
  BoundingBox box = transformed_bounding_box({100, 20}, transform_rotate(M_PI / 2, {}));
  EXPECT_NEAR(box.size.x, 20, 1e-9);
  EXPECT_NEAR(box.size.y, 100, 1e-9);
  EXPECT_NEAR(box.offset.x, 20, 1e-9);
  EXPECT_NEAR(box.offset.y, 0, 1e-9);
}

}  // namespace
}  // namespace orvel::layout::testing
