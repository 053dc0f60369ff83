// Headers and footers: which headers repeat, headers that would end a
// region alone, and the repeating and the non-repeating footer.
#include <gtest/gtest.h>

#include "grid_fixture.h"

namespace orvel::layout {
namespace {

using namespace testing;

// Checks how headers and footers are shared out over regions, using one column of blocks whose
// heights decide where the regions break. A test marks row ranges as headers or footer, lays the
// grid out and compares two readings of the frames: the widths of the blocks, which tell which
// rows stand in a region and in what order, and the frame heights, which tell how much of it was
// used. Ranges count tracks and exclude their end; without gutters a track is a row. One test runs
// the layout state directly, to read the active headers afterwards.
Repeatable<Header> header(uint64_t start, uint64_t end, uint32_t level = 1,
                          bool short_lived = false, bool repeated = true) {
  return Repeatable<Header>{Header{library::TrackRange{start, end}, level, short_lived}, repeated};
}

// One column of blocks: a block's width names its row's role.
PlacedCell row_block(uint64_t y, double w_pt, double h_pt) {
  // Body rows are 20 wide, headers 11 to 13, footers 14 and 15. All are narrower than the 50pt
  // column, so the width survives the layout and can serve as a label.
  return PlacedCell{0, y, cell_of(sized_block(w_pt, h_pt))};
}

std::vector<double> widths_in(const Frame& frame) {
  std::vector<double> out;
  for (const FoundBlock& b : blocks_in(frame)) out.push_back(b.w);
  return out;
}

// One height for every frame, whether or not anything repeats in it. A frame is as high as its
// used part, so a 100pt region can give 80.
std::vector<double> repeated_heights_pt(const FrameList& frames) {
  std::vector<double> out;
  for (const Frame& f : frames) out.push_back(f.size.y / kPt);
  return out;
}

TEST(GridHeaders, RepeatAtTheTopOfEveryRegion) {
  FlowEnv env;
  GridSpec spec = basic({pt(50)}, {}, {}, {}, 6, {});
  spec.cells.push_back(row_block(0, 11, 20));
  for (uint64_t y = 1; y < 6; ++y) spec.cells.push_back(row_block(y, 20, 30));
  spec.headers.push_back(header(0, 1));
  auto r = lay_out(env, make_grid(spec), regions_of_heights(100, {100, 100, 100}));
  ASSERT_TRUE(r.ok());
  // The header and two rows take 20 + 2 * 30 = 80; a third row would need 110. The last region has
  // the header and one row, 50. No row sizes are given, so the blocks set the heights.
  EXPECT_EQ(repeated_heights_pt(*r), (std::vector<double>{80, 80, 50}));
  EXPECT_EQ(widths_in((*r)[1]), (std::vector<double>{11, 20, 20}));
  EXPECT_EQ(widths_in((*r)[2]), (std::vector<double>{11, 20}));
  EXPECT_DOUBLE_EQ(blocks_in((*r)[1])[1].y, 20);  // the rows go on below the header
}

// The second region still opens with both old headers, as the new level 2 header only comes up
// further down: 10 + 10 + 30 + 10 + 30 = 90. From the third region on, 13 stands in for 12, while
// the level 1 header 11 stays.
TEST(GridHeaders, LaterHeaderReplacesOnlyItsLevel) {
  FlowEnv env;
  GridSpec spec = basic({pt(50)}, {}, {}, {}, 8, {});
  spec.cells = {row_block(0, 11, 10), row_block(1, 12, 10), row_block(2, 20, 30),
                row_block(3, 20, 30), row_block(4, 20, 30), row_block(5, 13, 10),
                row_block(6, 20, 30), row_block(7, 20, 30)};
  spec.headers = {header(0, 1, 1), header(1, 2, 2), header(5, 6, 2)};
  auto r = lay_out(env, make_grid(spec), regions_of_heights(100, {100, 100, 100}));
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 3u);
  EXPECT_EQ(widths_in((*r)[0]), (std::vector<double>{11, 12, 20, 20}));
  EXPECT_EQ(widths_in((*r)[1]), (std::vector<double>{11, 12, 20, 13, 20}));
  EXPECT_EQ(widths_in((*r)[2]), (std::vector<double>{11, 13, 20}));
}

TEST(GridHeaders, ShortLivedHeaderNeverRepeats) {
  FlowEnv env;
  GridSpec spec = basic({pt(50)}, {}, {}, {}, 5, {});
  spec.cells = {row_block(0, 11, 10), row_block(1, 12, 10), row_block(2, 20, 40),
                row_block(3, 20, 40), row_block(4, 20, 40)};
  // Both headers have level 1, and the first is marked short-lived because the second follows at
  // once. It is drawn in its own place, but the second region repeats just 12.
  spec.headers = {header(0, 1, 1, true), header(1, 2, 1)};
  Regions regions = regions_of_heights(100, {100, 100});
  grid::GridLayoutState s =
      grid::new_grid_layout(make_grid(spec), regions, Locator{}, StyleChain(), 1);
  auto r = grid::run_grid_layout(s, env.engine);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(widths_in((*r)[0]), (std::vector<double>{11, 12, 20, 20}));
  EXPECT_EQ(widths_in((*r)[1]), (std::vector<double>{12, 20}));
  // The entries are indices into spec.headers, so 1 is the second header. The state is built by
  // hand here because lay_out returns frames alone.
  EXPECT_EQ(s.active_headers, (std::vector<size_t>{1}));
}

// The 80pt row and the 10pt header would fit into 100pt, but the 30pt row after them would not.
// The header therefore moves along with its row and the heights are 80 and 10 + 30.
TEST(GridHeaders, HeaderThatWouldEndARegionAloneMovesOn) {
  GridSpec spec = basic({pt(50)}, {}, {}, {}, 3, {});
  spec.cells = {row_block(0, 20, 80), row_block(1, 11, 10), row_block(2, 20, 30)};
  spec.headers = {header(1, 2)};
  {
    FlowEnv env;
    auto r = lay_out(env, make_grid(spec), regions_of_heights(100, {100, 100}));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(repeated_heights_pt(*r), (std::vector<double>{80, 40}));
    EXPECT_EQ(widths_in((*r)[1]), (std::vector<double>{11, 20}));
  }
  {
    // With nowhere to go it stays, and the rest overflows.
    FlowEnv env;
    auto r = lay_out(env, make_grid(spec), regions_of_heights(100, {100}));
    ASSERT_TRUE(r.ok());
    // The blocks need 120pt, but the frame stays at the region's 100pt; all three are still drawn
    // in it.
    EXPECT_EQ(repeated_heights_pt(*r), (std::vector<double>{100}));
    EXPECT_EQ(widths_in((*r)[0]), (std::vector<double>{20, 11, 20}));
  }
}

TEST(GridHeaders, HeaderThatDoesNotRepeatCountsAsContentAtARegionTop) {
  // Regions of 100pt repeating without end: a row only moves on from a
  // region that holds content already.
  struct Case {
    bool repeated;
    std::vector<double> heights;
  };
  const Case cases[] = {
      // The header is the first region's content: the row moves on.
      {false, {30, 90}},
      // A repeating header is no content: moving on would not help, so the
      // row overflows under it.
      {true, {100}},
  };
  for (const Case& c : cases) {
    FlowEnv env;
    // Row 1 has no placed cell, so it gets an empty one, and its 90pt come from the fixed track
    // size. With the 30pt header it needs 120pt, too much for any of the regions.
    GridSpec spec = basic({pt(50)}, {auto_(), pt(90)}, {}, {}, 2, {row_block(0, 11, 30)});
    spec.headers = {header(0, 1, 1, false, c.repeated)};
    auto r = lay_out(env, make_grid(spec), regions_of_heights(100, {100}, 100));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(repeated_heights_pt(*r), c.heights) << c.repeated;
  }
}

// Three rows and the footer fill the region exactly, 3 * 30 + 10 = 100. The fourth row is followed
// by the footer in its own place, 30 + 10 = 40.
TEST(GridFooters, RepeatingFooterClosesEveryRegion) {
  FlowEnv env;
  GridSpec spec = basic({pt(50)}, {}, {}, {}, 5, {});
  for (uint64_t y = 0; y < 4; ++y) spec.cells.push_back(row_block(y, 20, 30));
  spec.cells.push_back(row_block(4, 14, 10));
  spec.footer = Repeatable<Footer>{Footer{4, 5, 1}, true};
  auto r = lay_out(env, make_grid(spec), regions_of_heights(100, {100, 100}));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(repeated_heights_pt(*r), (std::vector<double>{100, 40}));
  EXPECT_EQ(widths_in((*r)[0]), (std::vector<double>{20, 20, 20, 14}));
  EXPECT_EQ(widths_in((*r)[1]), (std::vector<double>{20, 14}));
}

// The 10pt footer would fit into the 20pt region, but the 50pt row would not. The region stays
// empty with height 0, and row and footer follow together as 50 + 10.
TEST(GridFooters, NoRepeatedFooterInAnEmptyRegionThatCouldMoveOn) {
  FlowEnv env;
  GridSpec spec = basic({pt(50)}, {}, {}, {}, 2, {row_block(0, 20, 50), row_block(1, 14, 10)});
  spec.footer = Repeatable<Footer>{Footer{1, 2, 1}, true};
  auto r = lay_out(env, make_grid(spec), regions_of_heights(100, {20, 100}));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(repeated_heights_pt(*r), (std::vector<double>{0, 60}));
  EXPECT_TRUE(blocks_in((*r)[0]).empty());
}

// The footer range is the whole grid, so no row comes before it. It must not show up both as a
// repeated footer and as an ordinary row.
TEST(GridFooters, FooterAtTheFirstRowIsPlacedOnce) {
  FlowEnv env;
  GridSpec spec = basic({pt(50)}, {}, {}, {}, 1, {row_block(0, 14, 10)});
  spec.footer = Repeatable<Footer>{Footer{0, 1, 1}, true};
  auto r = lay_out(env, make_grid(spec), regions_of_heights(100, {100}));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(widths_in((*r)[0]), (std::vector<double>{14}));
}

// After the 60pt row the first footer row would still fit, 85 of 100pt, but the second would not.
// Both move on together and give 25 + 25 = 50.
TEST(GridFooters, FooterThatDoesNotRepeatStaysTogether) {
  FlowEnv env;
  GridSpec spec = basic({pt(50)}, {}, {}, {}, 3,
                        {row_block(0, 20, 60), row_block(1, 14, 25), row_block(2, 15, 25)});
  spec.footer = Repeatable<Footer>{Footer{1, 3, 1}, false};
  auto r = lay_out(env, make_grid(spec), regions_of_heights(100, {100, 100}));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(repeated_heights_pt(*r), (std::vector<double>{60, 50}));
}

}  // namespace
}  // namespace orvel::layout
