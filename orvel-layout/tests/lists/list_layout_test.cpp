// Bullet lists and enumerations over the element tests' stand-in lines
// (10pt wide per byte, 20pt tall, baseline at 15pt): the gaps between
// items.
#include "orvel-layout/lists/lists.h"

#include <gtest/gtest.h>

#include "../elements/element_env.h"
#include "orvel-library/layout/dump_frame.h"
#include "orvel-library/model/enum.h"

namespace orvel::layout::testing {
namespace {

Regions list_layout_regions(double width, double height) {
  Regions r;
  r.size = Size{width * kPt, height * kPt};
  r.full = r.size.y;
  r.expand = Axes<bool>{true, false};
  return r;
}

SourceResult<FrameList> list_layout_lay_out(ElementEnv& env, std::string_view markup, const Regions& r) {
  const Value elem = env.element(markup);
  const auto& layout = elem.as_content().elem == &element_record<EnumElem>() ? lay_out_enum
                                                                              : lay_out_list;
  return layout(ContentValue{elem}, env.engine, Locator{}, StyleChain(), r);
}

// The gap between rows: the list's spacing when set, else the paragraph
// leading (0.65em) for a tight list and the paragraph spacing (1.2em) for a
// wide one. Rows here hold only their tags, so the second row's first tag
// sits at the gap.
TEST(ListLayout, GapBetweenItems) {
  ElementEnv env;
  struct Case {
    const char* markup;
    double gap;  // pt
  } cases[] = {
      {"#list([a], [b])", 0.65 * 11},
      {"#list(tight: false, [a], [b])", 1.2 * 11},
      {"#list(spacing: 3pt, [a], [b])", 3},
      {"#list(tight: false, spacing: 3pt, [a], [b])", 3},
      {"#enum([a], [b])", 0.65 * 11},
      {"#enum(tight: false, [a], [b])", 1.2 * 11},
  };
  for (const Case& c : cases) {
    auto frames = list_layout_lay_out(env, c.markup, list_layout_regions(200, 500));
    ASSERT_TRUE(frames) << ElementEnv::errors_of(frames);
    ASSERT_EQ(frames->size(), 1u) << c.markup;
    const auto& entries = (*frames)[0].entries();
    ASSERT_EQ(entries.size(), 8u) << c.markup << "\n" << dump_frame((*frames)[0]);
    EXPECT_NEAR(entries[4].pos.y, c.gap * kPt, 1e-6) << c.markup;
    EXPECT_NEAR((*frames)[0].size.y, c.gap * kPt, 1e-6) << c.markup;
  }
}

}  // namespace
}  // namespace orvel::layout::testing
