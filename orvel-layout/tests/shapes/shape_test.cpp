// Shape layout: the default size, the body inside the inset, square and
// elliptical sizing, strokes against fills, outsets and the inset check.
#include "orvel-layout/shapes/shape.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../elements/element_env.h"
#include "orvel-library/visualize/shape.h"

namespace orvel::layout::testing {
namespace {

using Layouter = SourceResult<Frame> (*)(const ContentValue&, EngineContext&, const Locator&,
                                         StyleChain, const LayoutRegion&);

// Picks the layout function by the element's record. Whatever is not a rect, square or ellipse
// goes to the circle, so another kind of shape needs a branch of its own here.
SourceResult<Frame> shape_in(ElementEnv& env, std::string_view markup,
                             LayoutRegion region = {{200 * kPt, 200 * kPt}, {false, false}}) {
  Value elem = env.element(markup);
  const ElementRecord* r = elem.as_content().elem;
  Layouter f = r == &element_record<RectElem>()      ? lay_out_rect
               : r == &element_record<SquareElem>()  ? lay_out_square
               : r == &element_record<EllipseElem>() ? lay_out_ellipse
                                                     : lay_out_circle;
  return f(ContentValue{elem}, env.engine, Locator{}, StyleChain(), region);
}

// The background is the frame's first item, behind the body. Null means that none was drawn. The
// pointer leads into the frame and is good only as long as the frame is.
const Shape* background(const Frame& frame) {
  if (frame.empty() || frame.entries()[0].item.kind() != FrameItem::Kind::Shape) return nullptr;
  return &frame.entries()[0].item.as_shape();
}

TEST(ShapeLayout, SizesWithAndWithoutABody) {
  // The body must fit into the square inside the circle. Its longer side is 30pt plus 5pt of inset
  // at each end, so 40pt; divided by about 0.707, that gives a diameter of about 56.57pt.
  const double side = (30 + 10) / (1 - 2 * 0.1464466094067262);  // the circle's
  struct Case {
    const char* markup;
    LayoutRegion region;
    Size size;  // pt
  } cases[] = {
      {"#rect()", {{200 * kPt, 200 * kPt}, {false, false}}, {45, 30}},
      {"#square()", {{200 * kPt, 200 * kPt}, {false, false}}, {30, 30}},
      {"#circle()", {{20 * kPt, 200 * kPt}, {false, false}}, {20, 20}},
      {"#rect()", {{80 * kPt, 60 * kPt}, {true, true}}, {80, 60}},
      {"#square()", {{80 * kPt, 60 * kPt}, {true, true}}, {60, 60}},
      // A body of 30pt × 20pt with the default 5pt inset.
      {"#rect[abc]", {{200 * kPt, 200 * kPt}, {false, false}}, {40, 30}},
      {"#circle[abc]", {{200 * kPt, 200 * kPt}, {false, false}}, {side, side}},
      {"#square[abc]", {{100 * kPt, 200 * kPt}, {true, false}}, {100, 100}},
      {"#square[abc]", {{100 * kPt, 60 * kPt}, {false, true}}, {60, 60}},
  };
  // Without a body and without expansion the default size applies, cut down to the region: a
  // circle in a 20pt wide region is 20pt. With both axes expanding, a rect fills 80 × 60 but a
  // square takes the shorter side, 60. With one axis expanding, the square takes that axis for
  // both.
  for (const Case& c : cases) {
    ElementEnv env;
    auto frame = shape_in(env, c.markup, c.region);
    ASSERT_TRUE(frame) << c.markup << ": " << ElementEnv::errors_of(frame);
    EXPECT_NEAR(frame->size.x / kPt, c.size.x, 1e-9) << c.markup;
    EXPECT_NEAR(frame->size.y / kPt, c.size.y, 1e-9) << c.markup;
  }
}

TEST(ShapeLayout, BodySitsInsideTheInsetBehindTheOutline) {
  ElementEnv env;
  auto frame = shape_in(env, "#rect[abc]");
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->item_count(), 2u);
  ASSERT_NE(background(*frame), nullptr);
  EXPECT_EQ(frame->entries()[1].pos, (Point{5 * kPt, 5 * kPt}));
  // The body's baseline is measured from its own top, so the frame's lies lower by the top inset.
  EXPECT_EQ(frame->baseline, kBaseline + 5 * kPt);
}

// A stroke that is left out or auto gives way to a fill; without a fill it becomes 1pt black. An
// explicit stroke is kept beside the fill.
TEST(ShapeLayout, StrokeAndFill) {
  struct Case {
    const char* markup;
    bool fill, stroke;
  } cases[] = {
      {"#rect()", false, true},
      {"#rect(fill: red)", true, false},
      {"#rect(fill: red, stroke: auto)", true, false},
      {"#rect(fill: red, stroke: 1pt)", true, true},
      {"#ellipse()", false, true},
      {"#circle(fill: red)", true, false},
      {"#ellipse(stroke: none)", false, false},
  };
  for (const Case& c : cases) {
    ElementEnv env;
    auto frame = shape_in(env, c.markup);
    ASSERT_TRUE(frame) << c.markup;
    const Shape* s = background(*frame);
    // With neither fill nor stroke no shape is put into the frame at all, instead of an invisible
    // one.
    if (!c.fill && !c.stroke) {
      EXPECT_EQ(s, nullptr) << c.markup;
      continue;
    }
    ASSERT_NE(s, nullptr) << c.markup;
    EXPECT_EQ(s->fill.has_value(), c.fill) << c.markup;
    EXPECT_EQ(s->stroke.has_value(), c.stroke) << c.markup;
    // The default stroke and the explicit one are both 1pt, so one expectation serves every
    // stroked case.
    if (s->stroke) {
      EXPECT_EQ(s->stroke->thickness, 1 * kPt) << c.markup;
      EXPECT_TRUE(paint_eq(s->stroke->paint, Paint::black())) << c.markup;
    }
  }
}

TEST(ShapeLayout, OneStrokedSideIsDrawnAlone) {
  ElementEnv env;
  auto frame = shape_in(env, "#rect(stroke: (left: 2pt))");
  ASSERT_TRUE(frame);
  // There is no fill and no body, so the band is the only item.
  ASSERT_EQ(frame->item_count(), 1u);
  const Shape* band = background(*frame);
  ASSERT_NE(band, nullptr);
  // A band along the left side, filled with the stroke's default paint.
  ASSERT_TRUE(band->fill);
  EXPECT_TRUE(paint_eq(*band->fill, Paint::black()));
  for (const CurveItem& i : band->geometry.curve.items) {
    if (i.kind == CurveItem::Kind::Close) continue;
    // The 2pt stroke is centred on the left edge, so its outline reaches at most 1pt inside.
    EXPECT_LE(i.p[0].x, 1 * kPt + 1e-9);
  }
}

// The outset changes the drawing, not the layout: the frame stays at 45 × 30, while the ellipse
// grows by 5pt on each side to 55 × 40 and moves to -5, -5.
TEST(ShapeLayout, EllipseOutsetDrawsBeyondTheFrame) {
  ElementEnv env;
  auto frame = shape_in(env, "#ellipse(outset: 5pt)");
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->size, (Size{45 * kPt, 30 * kPt}));
  EXPECT_EQ(frame->entries()[0].pos, (Point{-5 * kPt, -5 * kPt}));
  const Curve& c = background(*frame)->geometry.curve;
  ASSERT_EQ(c.items.size(), 5u);
  // Points are relative to the item's position, so the right middle lies at the full width of 55
  // and half the height of 40.
  EXPECT_EQ(c.items[2].p[2], (Point{55 * kPt, 20 * kPt}));  // the right middle
}

TEST(ShapeLayout, InsetRatiosOfAWholeSideAreAnError) {
  ElementEnv env;
  // The two halves add up to 100% and leave no room for the body, whatever the size.
  EXPECT_EQ(ElementEnv::errors_of(shape_in(env, "#rect(inset: (left: 50%, right: 50%))[abc]")),
            "inset ratios must add up to less than 100%\n");
  // The ellipse's own inset counts too.
  EXPECT_EQ(ElementEnv::errors_of(shape_in(env, "#ellipse(inset: (top: 40%, bottom: 40%))[abc]")),
            "inset ratios must add up to less than 100%\n");
}

}  // namespace
}  // namespace orvel::layout::testing
