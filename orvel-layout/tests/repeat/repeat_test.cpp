// Repeat and the layout function: how many copies fit and where they go,
// the limits, and what a layout function is given and shows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../elements/element_env.h"
#include "orvel-layout/repeat/repeat.h"
#include "orvel-library/foundations/show_rule.h"
#include "orvel-library/layout/dump_frame.h"
#include "../support/units.h"

namespace orvel::layout::testing {
namespace {

using orvel::layout::testing::kInf;

// Lays out the one element that the markup evaluates to in a region 50pt high. The frame is
// expected to be as wide as the region but only as high as one copy, which the first test checks.
// The chain is built from styles by reference, so a caller's list has to live until the call
// returns.
SourceResult<Frame> repeat_in(ElementEnv& env, std::string_view markup, double width,
                              const Styles& styles = {}) {
  Value repeat = env.element(markup);
  return lay_out_repeat(ContentValue{repeat}, env.engine, Locator{}, StyleChain(styles),
                        LayoutRegion{{width, 50 * kPt}, {true, false}});
}

// Offsets come in the order of the frame's entries and are divided by kPt, so the expected lists
// can be written in points from left to right.
std::vector<double> copy_offsets(const Frame& frame) {
  std::vector<double> out;
  for (const FrameEntry& e : frame.entries()) out.push_back(e.pos.x / kPt);
  return out;
}

TEST(RepeatLayout, CopiesFillTheWidthByJustifyAndAlignment) {
  // The closing parenthesis is left off so that each case can add its own arguments before closing
  // the call.
  const char* piece = "#repeat(block(width: 10pt, height: 4pt, fill: red)";
  struct Case {
    std::string markup;
    const char* set;  // a set rule in force, or ""
    double width;     // pt
    // Left edges of the copies in pt. Without justification nine copies use 90 of 95, so right
    // alignment starts at 5 and centring at 2.5. With a 5pt gap six copies need 6 * 10 + 5 * 5 =
    // 85, and a seventh would need 100.
    std::vector<double> offsets;
  } cases[] = {
      // 9 copies and 5pt left over: the gap grows by 5/8 pt.
      {std::string(piece) + ")", "", 95,
       {0, 10.625, 21.25, 31.875, 42.5, 53.125, 63.75, 74.375, 85}},
      {std::string(piece) + ", justify: false)", "#set align(right)", 95,
       {5, 15, 25, 35, 45, 55, 65, 75, 85}},
      {std::string(piece) + ", justify: false)", "#set align(center)", 95,
       {2.5, 12.5, 22.5, 32.5, 42.5, 52.5, 62.5, 72.5, 82.5}},
      {std::string(piece) + ", justify: false, gap: 5pt)", "", 95,
       {0, 15, 30, 45, 60, 75}},
      // One copy is placed by the alignment, never stretched.
      {std::string(piece) + ")", "#set align(end)", 15, {5}},
  };
  for (const Case& c : cases) {
    ElementEnv env;
    Styles styles = *c.set ? env.set_styles(c.set) : Styles{};
    auto frame = repeat_in(env, c.markup, c.width * kPt, styles);
    ASSERT_TRUE(frame) << c.markup << ": " << ElementEnv::errors_of(frame);
    EXPECT_EQ(frame->size.x, c.width * kPt) << c.markup;
    EXPECT_EQ(frame->size.y, 4 * kPt) << c.markup;
    std::vector<double> got = copy_offsets(*frame);
    // Stops here on a wrong count, since the loop below indexes both lists by the same i.
    ASSERT_EQ(got.size(), c.offsets.size()) << c.markup << " " << c.set;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.offsets[i], 1e-9) << c.markup;
  }
}

TEST(RepeatLayout, TheLastJustifiedCopyEndsAtTheEdge) {
  ElementEnv env;
  auto frame = repeat_in(env, "#repeat(block(width: 10pt, height: 4pt, fill: red))", 95 * kPt);
  ASSERT_TRUE(frame);
  const FrameEntry& last = frame->entries().back();
  // Eight gaps of 0.625 and nine copies of 10 make 95. This comparison allows only a few units in
  // the last place, which is tighter than the 1e-9 used for the offsets above.
  EXPECT_DOUBLE_EQ(last.pos.x + 10 * kPt, 95 * kPt);
}

TEST(RepeatLayout, LimitsAndUnboundedSpace) {
  ElementEnv env;
  // About 100000 copies of 0.001pt would fit in 100pt, so the limit decides the count, not the
  // width.
  auto many = repeat_in(env, "#repeat(block(width: 0.001pt, height: 1pt, fill: red))", 100 * kPt);
  ASSERT_TRUE(many);
  EXPECT_EQ(many->item_count(), kMaxRepeatCopies);

  // An empty body has no width to divide the region by. It has to give an empty frame, not an
  // error.
  auto empty = repeat_in(env, "#repeat[]", 100 * kPt);
  ASSERT_TRUE(empty) << ElementEnv::errors_of(empty);
  EXPECT_EQ(empty->item_count(), 0u);

  auto text = repeat_in(env, "#repeat[.]", 95 * kPt);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->baseline, kBaseline);
  EXPECT_EQ(text->item_count(), 9u);

  // No finite number of copies fills an infinite width, so this is reported as an error.
  EXPECT_EQ(ElementEnv::errors_of(repeat_in(env, "#repeat[.]", kInf)),
            "repeat with no size restrictions\n");
}

TEST(LayoutFunction, SeesTheFirstRegionsWidthAndFullHeightAndShowsItsValue) {
  ElementEnv env;
  Value layout = env.element("#layout(size => size.width / 1pt + size.height / 1pt)");
  // Nothing here places the element in a document, so its location is set by hand. The failing
  // element below gets a different one to keep the two apart.
  content_set_location(layout, Location{utils::Hash128{7, 7}});
  Regions regions;
  regions.size = {100 * kPt, 40 * kPt};
  // The function is given the width 100 and this full height, not the 40 of the first region or
  // the 500 of the backlog, so its sum is 100 + 300 = 400.
  regions.full = 300 * kPt;
  regions.backlog = {500 * kPt};
  auto frames = lay_out_layout_elem(ContentValue{layout}, env.engine, Locator{}, StyleChain(),
                                    regions);
  ASSERT_TRUE(frames) << ElementEnv::errors_of(frames);
  ASSERT_EQ(frames->size(), 1u);
  // The number 400 shown as a line of three bytes.
  EXPECT_EQ(frames->front().size, (Size{3 * kGlyphWidth, kLineHeight}));

  // An error raised inside the function has to come out of the layout call with its message
  // unchanged.
  Value failing = env.element("#layout(size => 1 + \"a\")");
  content_set_location(failing, Location{utils::Hash128{8, 8}});
  auto failed = lay_out_layout_elem(ContentValue{failing}, env.engine, Locator{}, StyleChain(),
                                    regions);
  EXPECT_EQ(ElementEnv::errors_of(failed), "cannot add integer and string\n");
}

}  // namespace
}  // namespace orvel::layout::testing
