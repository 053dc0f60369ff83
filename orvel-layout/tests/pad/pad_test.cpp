// Padding and columns over the element tests' stand-in lines (10pt wide
// per byte, 20pt tall, baseline at 15pt): how the regions shrink, how the
// frames grow back and where the body lands.
#include "orvel-layout/pad/pad.h"

#include <gtest/gtest.h>

#include "../elements/element_env.h"
#include "orvel-library/layout/dump_frame.h"
#include "orvel-library/layout/pad.h"

namespace orvel::layout::testing {
namespace {

Regions pad_regions(double width, double height, std::vector<double> backlog = {},
                Axes<bool> expand = {true, false}) {
  Regions r;
  r.size = Size{width, height};
  r.full = height;
  r.backlog = std::move(backlog);
  r.expand = expand;
  return r;
}

SourceResult<FrameList> pad(ElementEnv& env, std::string_view markup, const Regions& r) {
  return lay_out_pad(ContentValue{env.element(markup)}, env.engine, Locator{}, StyleChain(), r);
}

// The first item's position, looking through groups.
Point first_item(const Frame& f) {
  Point at{};
  const Frame* cur = &f;
  while (!cur->empty()) {
    const FrameEntry& e = cur->entries()[0];
    at = at + e.pos;
    if (e.item.kind() != FrameItem::Kind::Group) break;
    cur = &e.item.as_group().frame;
  }
  return at;
}

TEST(PadLayout, RatiosAreOfThePaddedSize) {
  ElementEnv env;
  // 10% of each side of 200pt: the body gets 160pt, 20pt in from the left.
  auto frames = pad(env, "#pad(x: 10%, block(width: 100%, height: 5pt, fill: red))",
                    pad_regions(200 * kPt, 100 * kPt));
  ASSERT_TRUE(frames) << ElementEnv::errors_of(frames);
  ASSERT_EQ(frames->size(), 1u);
  EXPECT_EQ(dump_frame((*frames)[0]),
            "frame 200 × 5\n"
            "  at 20, 0: group\n"
            "    frame 160 × 5\n"
            "      at 0, 0: shape rect 160 × 5\n");
}

TEST(PadLayout, TheBaselineMovesWithTheTopSide) {
  ElementEnv env;
  struct Case {
    const char* markup;
    double baseline;  // pt
    Point first;      // pt
  } cases[] = {
      {"#pad(left: 10pt)[abc]", 15, {10, 0}},
      {"#pad(top: 5pt)[abc]", 20, {0, 5}},
      {"#pad(top: 5pt, left: 2em)[abc]", 20, {22, 5}},
  };
  for (const Case& c : cases) {
    auto frames = pad(env, c.markup, pad_regions(200 * kPt, 100 * kPt));
    ASSERT_TRUE(frames) << c.markup << ": " << ElementEnv::errors_of(frames);
    const Frame& f = (*frames)[0];
    ASSERT_TRUE(f.baseline.has_value()) << c.markup;
    EXPECT_DOUBLE_EQ(*f.baseline, c.baseline * kPt) << c.markup;
    EXPECT_DOUBLE_EQ(first_item(f).x, c.first.x * kPt) << c.markup;
    EXPECT_DOUBLE_EQ(first_item(f).y, c.first.y * kPt) << c.markup;
  }
}

TEST(PadLayout, ZeroPaddingHandsTheBodyBackUntouched) {
  ElementEnv env;
  Value elem = env.element("#pad[abc]");
  const Regions r = pad_regions(200 * kPt, 100 * kPt);
  auto padded = lay_out_pad(ContentValue{elem}, env.engine, Locator{}, StyleChain(), r);
  const auto& body = static_cast<const PadElem&>(*elem.as_content().header).body;
  auto plain = lay_out_into_regions_entry(env.engine, body, Locator{}, StyleChain(), r);
  ASSERT_TRUE(padded && plain);
  ASSERT_EQ(padded->size(), 1u);
  EXPECT_EQ((*padded)[0].size.x, (*plain)[0].size.x);
  EXPECT_EQ((*padded)[0].size.y, (*plain)[0].size.y);
  EXPECT_EQ((*padded)[0].baseline, (*plain)[0].baseline);
  // The memoized body's item list itself, not a copy of it.
  EXPECT_EQ((*padded)[0].shared_items().get(), (*plain)[0].shared_items().get());
}

TEST(PadLayout, EveryRegionShrinksAndEveryFrameGrows) {
  ElementEnv env;
  // 40pt regions less 20pt of padding hold one 20pt line each.
  auto frames = pad(env, "#pad(y: 10pt)[a\n\nb\n\nc]",
                    pad_regions(100 * kPt, 40 * kPt, {40 * kPt, 40 * kPt}));
  ASSERT_TRUE(frames) << ElementEnv::errors_of(frames);
  ASSERT_EQ(frames->size(), 3u);
  for (const Frame& f : *frames) {
    EXPECT_DOUBLE_EQ(f.size.y, 40 * kPt);
    EXPECT_DOUBLE_EQ(first_item(f).y, 10 * kPt);
  }
}

TEST(PadLayout, RatiosOfOneAxisReachingAHundredPercentFail) {
  ElementEnv env;
  for (const char* markup :
       {"#pad(x: 50%)[abc]", "#pad(top: 70%, bottom: 40%)[abc]", "#pad(rest: 60%)[abc]"}) {
    auto frames = pad(env, markup, pad_regions(200 * kPt, 100 * kPt));
    EXPECT_EQ(ElementEnv::errors_of(frames), "padding ratios must add up to less than 100%\n")
        << markup;
  }
  // Just below is fine, and so are negative ratios.
  for (const char* markup : {"#pad(x: 49%)[abc]", "#pad(left: -20%, right: 110%)[abc]"}) {
    auto frames = pad(env, markup, pad_regions(200 * kPt, 100 * kPt));
    EXPECT_TRUE(frames) << markup << ": " << ElementEnv::errors_of(frames);
  }
}

TEST(ColumnsLayout, TwoColumnsAndAFourPercentGutterByDefault) {
  ElementEnv env;
  // One line per column: the second paragraph starts the second column,
  // 96pt wide and 8pt after the first.
  auto frames = lay_out_columns(ContentValue{env.element("#columns[a\n\nb]")}, env.engine,
                                Locator{}, StyleChain(), pad_regions(200 * kPt, 20 * kPt));
  ASSERT_TRUE(frames) << ElementEnv::errors_of(frames);
  ASSERT_EQ(frames->size(), 1u);
  const std::string dump = dump_frame((*frames)[0]);
  EXPECT_NE(dump.find("frame 200 × 20\n  at 0, 0: tag start par\n  at 0, 0: shape"), std::string::npos)
      << dump;
  EXPECT_NE(dump.find("at 104, 0: tag start par\n  at 104, 0: shape"), std::string::npos) << dump;
}

}  // namespace
}  // namespace orvel::layout::testing
