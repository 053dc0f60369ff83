// Cells spanning rows: the rows they grow, their continuation under the
// repeated headers of the next region, and rowspans over left-out rows.
#include <gtest/gtest.h>

#include "grid_fixture.h"

namespace orvel::layout {
namespace {

using namespace testing;

std::vector<double> placed_heights(const grid::GridLayoutState& s, size_t region) {
  std::vector<double> out;
  for (const grid::PlacedRow& r : s.region_row_pieces[region]) out.push_back(r.height / kPt);
  return out;
}

TEST(GridRowspans, LastAutoRowGrowsOnlyByWhatTheCellStillNeeds) {
  struct Case {
    double rowspan_pt;
    std::vector<double> rows;
  };
  // Its neighbours make both rows 30pt tall.
  const Case cases[] = {{20, {30, 30}}, {80, {30, 50}}};
  for (const Case& c : cases) {
    FlowEnv env;
    GridSpec spec = basic({pt(50), pt(50)}, {}, {}, {}, 2,
                          {{0, 0, cell_of(sized_block(10, c.rowspan_pt), 1, 2)},
                           {1, 0, cell_of(sized_block(10, 30))},
                           {1, 1, cell_of(sized_block(10, 30))}});
    Regions regions = regions_of_heights(100, {200});
    grid::GridLayoutState s =
        grid::new_grid_layout(make_grid(spec), regions, Locator{}, StyleChain(), 1);
    auto r = grid::run_grid_layout(s, env.engine);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(placed_heights(s, 0), c.rows) << c.rowspan_pt;
    std::vector<FoundBlock> blocks = blocks_in((*r)[0]);
    ASSERT_EQ(blocks.size(), 3u);
  }
}

TEST(GridRowspans, RowspanAcrossABreakContinuesUnderTheRepeatedHeader) {
  FlowEnv env;
  GridSpec spec = basic({pt(50), pt(50)}, {}, {}, {}, 3,
                        {{0, 0, cell_of(sized_block(10, 10))},
                         {1, 0, cell_of(sized_block(11, 10))},
                         {0, 1, cell_of(breakable_block(130), 1, 2)},
                         {1, 1, cell_of(sized_block(12, 50))},
                         {1, 2, cell_of(sized_block(13, 10))}});
  spec.headers.push_back(
      Repeatable<Header>{Header{library::TrackRange{0, 1}, 1, false}, true});
  Regions regions = regions_of_heights(100, {100, 100});
  auto r = lay_out(env, make_grid(spec), regions);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 2u);
  // The second part of the rowspan sits right under the header.
  bool found = false;
  for (const FoundBlock& b : blocks_in((*r)[1]))
    if (b.x == 0 && b.y > 0) {  // the header's block sits at the top
      EXPECT_DOUBLE_EQ(b.y, 10);
      EXPECT_DOUBLE_EQ(b.h, 40);
      found = true;
    }
  EXPECT_TRUE(found);
}

TEST(GridRowspans, RowspanOverLeftOutRowsDrawsNothing) {
  FlowEnv env;
  GridSpec spec = basic({pt(50)}, {auto_(), auto_()}, {}, {}, 2,
                        {{0, 0, filled(cell_of(empty_content(), 1, 2), Paint::black())}});
  auto r = lay_out(env, make_grid(spec), regions_of_heights(100, {100}));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ((*r)[0].size.y, 0);
  EXPECT_EQ((*r)[0].item_count(), 0u);
}

// A rowspan over an auto row, a 5pt gutter and a 20pt row, beside a 10pt
// cell in the auto row.
GridSpec gutter_rowspan(Value body) {
  return basic({pt(50), pt(50)}, {auto_(), pt(20)}, {}, {pt(5)}, 2,
               {{0, 0, cell_of(std::move(body), 1, 2)}, {1, 0, cell_of(sized_block(10, 10))}});
}

TEST(GridRowspans, GrowthIsSimulatedFromTheGrownRowOnEveryAttempt) {
  // The 100pt cell needs 75pt beyond what the gutter and the fixed row
  // give. A second attempt that went on from where the first one's rows
  // ended would see a break there, lose the gutter and grow 80pt.
  FlowEnv env;
  Regions regions = regions_of_heights(100, {120, 100});
  grid::GridLayoutState s = grid::new_grid_layout(make_grid(gutter_rowspan(breakable_block(100))),
                                                  regions, Locator{}, StyleChain(), 1);
  ASSERT_TRUE(grid::run_grid_layout(s, env.engine).ok());
  ASSERT_EQ(s.region_row_pieces.size(), 1u);
  EXPECT_EQ(placed_heights(s, 0), (std::vector<double>{75, 5, 20}));
}

Value full_height_block() {
  BlockElem b;
  b.height = Sizing::of_rel(Rel{{}, Ratio{1}});
  b.breakable = false;
  b.body = BlockBody(BlockContents(ContentValue{empty_content()}));
  return make_content(std::move(b));
}

TEST(GridRowspans, RowspanInARepeatedHeaderSpansOnlyTheHeaderInEachRegion) {
  FlowEnv env;
  // A header of two 10pt rows, a rowspan as tall as its rows beside them.
  GridSpec spec = basic({pt(50), pt(50)}, {pt(10), pt(10), pt(40)}, {}, {}, 7,
                        {{0, 0, cell_of(full_height_block(), 1, 2)}});
  spec.headers.push_back(Repeatable<Header>{Header{library::TrackRange{0, 2}, 1, false}, true});
  auto r = lay_out(env, make_grid(spec), regions_of_heights(100, {100, 100, 100}));
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    std::vector<FoundBlock> blocks = blocks_in((*r)[i]);
    ASSERT_EQ(blocks.size(), 1u) << "region " << i;
    EXPECT_DOUBLE_EQ(blocks[0].y, 0) << "region " << i;
    EXPECT_DOUBLE_EQ(blocks[0].h, 20) << "region " << i;
  }
}

TEST(GridRowspans, TrimEndSizesTakesFromTheEnd) {
  struct Case {
    std::vector<double> sizes;
    double amount;
    std::vector<double> out;
  };
  const Case cases[] = {{{2, 1, 3}, 5, {1}}, {{2, 1, 3}, 0, {2, 1, 3}}, {{4}, 1, {3}},
                        {{2}, 9, {}}};
  for (const Case& c : cases) {
    std::vector<double> s = c.sizes;
    grid::trim_end_sizes(s, c.amount);
    EXPECT_EQ(s, c.out);
  }
}

TEST(GridRowspans, GutterGrowthOfABreakableRowspanIsSimulated) {
  FlowEnv env;
  // A rowspan over two auto rows and a fixed one, with gutters between: its
  // last auto row grows by what the later rows and gutters will not cover.
  GridSpec spec = basic({pt(50), pt(50)}, {auto_(), auto_(), pt(20)}, {}, {pt(5)}, 3,
                        {{0, 0, cell_of(breakable_block(100), 1, 3)},
                         {1, 0, cell_of(sized_block(10, 20))},
                         {1, 1, cell_of(sized_block(10, 20))}});
  Regions regions = regions_of_heights(100, {300});
  grid::GridLayoutState s =
      grid::new_grid_layout(make_grid(spec), regions, Locator{}, StyleChain(), 1);
  auto r = grid::run_grid_layout(s, env.engine);
  ASSERT_TRUE(r.ok());
  // Rows 20, gutter 5, then the second auto row takes 100 - 25 - 5 - 20.
  EXPECT_EQ(placed_heights(s, 0), (std::vector<double>{20, 5, 50, 5, 20}));
}

}  // namespace
}  // namespace orvel::layout
