// The rows of a list: the marker column, the body offset, the gutter and
// breaking between regions, measured over the flow tests' stand-in lines
// (every line 11pt tall and 100 units wide unless it expands).
#include "orvel-layout/lists/lists.h"

#include <gtest/gtest.h>

#include <limits>

#include "../flow/flow_fixture.h"
#include "../support/units.h"
#include "orvel-library/model/strong.h"

namespace orvel::layout::testing {
namespace {

using orvel::layout::testing::kInf;

Regions list_items_regions(double width, double height, std::vector<double> backlog = {},
                bool expand_x = true) {
  Regions r;
  r.size = Size{width, height};
  r.full = height;
  r.backlog = std::move(backlog);
  r.expand = Axes<bool>{expand_x, false};
  return r;
}

std::vector<ListItemPair> items(size_t n) {
  std::vector<ListItemPair> out;
  for (size_t i = 0; i < n; ++i) out.push_back({ContentValue{text("m")}, ContentValue{text("one two")}});
  return out;
}

// The x of every shape in the frame, nested groups included.
void list_items_shape_xs(const Frame& f, double at, std::vector<double>& out) {
  for (const FrameEntry& e : f.entries()) {
    if (e.item.kind() == FrameItem::Kind::Shape) out.push_back(at + e.pos.x);
    if (e.item.kind() == FrameItem::Kind::Group)
      list_items_shape_xs(e.item.as_group().frame, at + e.pos.x, out);
  }
}

TEST(ListItems, EmptyListGivesOneEmptyFrame) {
  FlowEnv env;
  ListItemsConfig config;
  auto frames = lay_out_list_items(config, {}, env.engine, Locator{}, StyleChain(),
                                   list_items_regions(500, 500));
  ASSERT_TRUE(frames.ok());
  ASSERT_EQ(frames->size(), 1u);
  EXPECT_TRUE((*frames)[0].empty());
  EXPECT_EQ(config.marker_width, 0);
}

TEST(ListItems, WideMarkerGetsTheAvailableWidth) {
  FlowEnv env;
  ListItemsConfig config;
  config.indent = 5;
  config.body_indent = 10;
  // 65 wide: 50 remain for the marker, whose line is 100 wide.
  auto frames = lay_out_list_items(config, items(1), env.engine, Locator{}, StyleChain(),
                                   list_items_regions(65, 500));
  ASSERT_TRUE(frames.ok());
  EXPECT_EQ(config.marker_width, 50);
  std::vector<double> xs;
  list_items_shape_xs((*frames)[0], 0, xs);
  ASSERT_EQ(xs.size(), 2u);
  EXPECT_EQ(xs[0], 5);   // the marker, at the indent
  EXPECT_EQ(xs[1], 65);  // the body, after indent, marker column and body indent
}

TEST(ListItems, GutterAndRegionBreaks) {
  FlowEnv env;
  ListItemsConfig config;
  config.gutter = Length::pt(2);
  // Two rows and the gutter fit the first region; the gutter before the
  // third uses the one unit left, and the third row starts the next one.
  auto frames = lay_out_list_items(config, items(3), env.engine, Locator{}, StyleChain(),
                                   list_items_regions(500, 2 * kLine + Length::pt(2).abs + 1, {500 * 127}));
  ASSERT_TRUE(frames.ok());
  ASSERT_EQ(frames->size(), 2u);
  EXPECT_DOUBLE_EQ((*frames)[0].size.y, 2 * kLine + Length::pt(2).abs + 1);
  EXPECT_DOUBLE_EQ((*frames)[1].size.y, kLine);
}

TEST(ListItems, InfiniteWidthMeasuresTheBodies) {
  FlowEnv env;
  ListItemsConfig config;
  config.body_indent = 10;
  auto frames = lay_out_list_items(config, items(2), env.engine, Locator{}, StyleChain(),
                                   list_items_regions(kInf, 500 * 127, {}, false));
  ASSERT_TRUE(frames.ok());
  ASSERT_TRUE(config.body_width.has_value());
  EXPECT_EQ(*config.body_width, 100);
  EXPECT_EQ((*frames)[0].size.x, 100 + 10 + 100);
}

TEST(ListItems, RightToLeftPutsTheMarkerAtTheRight) {
  FlowEnv env;
  ListItemsConfig config;
  config.indent = 5;
  config.body_indent = 10;
  config.rtl = true;
  auto frames = lay_out_list_items(config, items(1), env.engine, Locator{}, StyleChain(),
                                   list_items_regions(400, 500));
  ASSERT_TRUE(frames.ok());
  std::vector<double> xs;
  list_items_shape_xs((*frames)[0], 0, xs);
  ASSERT_EQ(xs.size(), 2u);
  EXPECT_EQ(xs[0], 400 - 5 - 100);  // the marker, indent away from the right edge
  EXPECT_EQ(xs[1], 0);              // the body, at the left
}

// Markers alike but for their place are measured once when the first one's
// layout reads and writes nothing of the document; markers that differ, or
// one that warns, are measured at every place. The marker column is the
// same either way.
TEST(ListItems, MarkersAlikeAreMeasuredOnce) {
  auto warning_marker = [] {
    StrongElem strong;
    strong.body = ContentValue{text("x")};
    return seq({par("m"), with_span(make_content(std::move(strong)), 9)});
  };
  const struct {
    const char* name;
    std::vector<Value> markers;
    int paragraphs;  // measured, laid out as markers, bodies
  } cases[] = {
      {"one marker", {text("m"), text("m"), text("m")}, 1 + 3 + 3},
      {"markers that differ", {text("m"), text("n"), text("o")}, 3 + 3 + 3},
      {"a marker that warns", {warning_marker(), warning_marker(), warning_marker()}, 3 + 3 + 3},
  };
  for (const auto& c : cases) {
    FlowEnv env;
    std::vector<ListItemPair> pairs;
    for (const Value& m : c.markers) pairs.push_back({ContentValue{m}, ContentValue{text("b")}});
    ListItemsConfig config;
    auto frames = lay_out_list_items(config, pairs, env.engine, Locator{}, StyleChain(),
                                     list_items_regions(400, 500));
    ASSERT_TRUE(frames.ok()) << c.name;
    EXPECT_EQ(config.marker_width, 100) << c.name;
    EXPECT_EQ(stand_in_log().paragraphs, c.paragraphs) << c.name;
  }
}

}  // namespace
}  // namespace orvel::layout::testing
