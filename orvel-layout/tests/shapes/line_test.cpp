// Line layout: where the line starts and ends against the region, the
// frame it takes, and its stroke.
#include <gtest/gtest.h>

#include <limits>

#include "../elements/element_env.h"
#include "orvel-layout/shapes/line.h"
#include "orvel-library/layout/dump_frame.h"
#include "../support/units.h"

namespace orvel::layout::testing {
namespace {

using orvel::layout::testing::kInf;

// Parses the markup into an element and calls the line layout on it directly. Both flags of the
// region are false, and the styles reach the layout only through the chain passed here, so a test
// that leaves them out sees the built-in defaults.
SourceResult<Frame> line_in(ElementEnv& env, std::string_view markup, Size region,
                            const Styles& styles = {}) {
  Value line = env.element(markup);
  return lay_out_line(ContentValue{line}, env.engine, Locator{}, StyleChain(styles),
                      LayoutRegion{region, {false, false}});
}

// On each axis the frame reaches to the larger of zero, the start and the end. In the last case
// 1em is 11pt and 10% of the 100pt height is 10pt, so the line starts at 11, 10, runs 22pt right
// and needs 33 × 10. A given end wins over a length: with both, the 5pt are ignored.
TEST(LineLayout, FrameReachesTheFarEndsFromTheRegionOrigin) {
  struct Case {
    const char* markup;
    Size region;
    const char* dump;
  } cases[] = {
      {"#line()", {200 * kPt, 100 * kPt},
       "frame 30 × 0\n  at 0, 0: shape line to 30, 0\n"},
      {"#line(length: 100%)", {200 * kPt, 100 * kPt},
       "frame 200 × 0\n  at 0, 0: shape line to 200, 0\n"},
      // A ratio of an unbounded width counts as nothing.
      {"#line(length: 100%)", {kInf, 100 * kPt}, "frame 0 × 0\n  at 0, 0: shape line to 0, 0\n"},
      {"#line(angle: 90deg)", {200 * kPt, 100 * kPt},
       "frame 0 × 30\n  at 0, 0: shape line to 0, 30\n"},
      {"#line(end: (50%, 50%), length: 5pt)", {200 * kPt, 100 * kPt},
       "frame 100 × 50\n  at 0, 0: shape line to 100, 50\n"},
      // Back from the start: the frame is as wide as the start's offset.
      {"#line(start: (20pt, 0pt), end: (0pt, 0pt))", {200 * kPt, 100 * kPt},
       "frame 20 × 0\n  at 20, 0: shape line to -20, 0\n"},
      // Up and left of the origin reaches outside without enlarging it.
      {"#line(end: (-10pt, -5pt))", {200 * kPt, 100 * kPt},
       "frame 0 × 0\n  at 0, 0: shape line to -10, -5\n"},
      {"#line(start: (1em, 10%), length: 2em)", {200 * kPt, 100 * kPt},
       "frame 33 × 10\n  at 11, 10: shape line to 22, 0\n"},
  };
  Styles none;
  for (const Case& c : cases) {
    // A new environment for each case keeps one case's state out of the next.
    ElementEnv env;
    auto frame = line_in(env, c.markup, c.region);
    ASSERT_TRUE(frame) << c.markup << ": " << ElementEnv::errors_of(frame);
    // The dump gives the end relative to the item's position, not to the frame: from 20, 0 back to
    // the origin reads as -20, 0.
    EXPECT_EQ(dump_frame(*frame), c.dump) << c.markup;
  }
}

// The set rule gives paint and dash, the element only a thickness. All three must survive the
// fold, and the cap, which neither names, comes from the default.
TEST(LineLayout, StrokeFoldsOverTheChainAndFillsTheRestFromTheDefault) {
  ElementEnv env;
  Styles styles = env.set_styles("#set line(stroke: (paint: red, dash: (1em, 2pt)))");
  auto frame = line_in(env, "#line(stroke: 3pt)", {200 * kPt, 100 * kPt}, styles);
  ASSERT_TRUE(frame) << ElementEnv::errors_of(frame);
  const Shape& shape = frame->entries()[0].item.as_shape();
  ASSERT_TRUE(shape.stroke);
  EXPECT_FALSE(shape.fill);
  EXPECT_EQ(shape.stroke->thickness, 3 * kPt);
  // Only the difference from the default black is checked, which is enough to show that the rule's
  // paint got through.
  EXPECT_FALSE(paint_eq(shape.stroke->paint, Paint::black()));
  EXPECT_EQ(shape.stroke->cap, LineCap::Butt);
  ASSERT_TRUE(shape.stroke->dash);
  ASSERT_EQ(shape.stroke->dash->array.size(), 2u);
  EXPECT_EQ(shape.stroke->dash->array[0], 11 * kPt);  // 1em at the default 11pt

  // The same environment without the styles must give the plain default stroke, so nothing of the
  // set rule above may stick to it.
  auto plain = line_in(env, "#line()", {200 * kPt, 100 * kPt});
  ASSERT_TRUE(plain);
  const Shape& black = plain->entries()[0].item.as_shape();
  EXPECT_EQ(black.stroke->thickness, 1 * kPt);
  EXPECT_TRUE(paint_eq(black.stroke->paint, Paint::black()));
  EXPECT_FALSE(black.stroke->dash);
}

TEST(LineLayout, InfiniteLengthIsAnError) {
  ElementEnv env;
  auto frame = line_in(env, "#line(length: calc.inf * 1pt)", {200 * kPt, 100 * kPt});
  // The failure comes back as a result with a message, not as an exception.
  EXPECT_EQ(ElementEnv::errors_of(frame), "cannot create line with infinite length\n");
}

}  // namespace
}  // namespace orvel::layout::testing
