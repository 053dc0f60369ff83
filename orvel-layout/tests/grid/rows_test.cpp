// Rows over regions: where rows break, auto rows over several regions,
// relative and fractional rows, gutters at region tops, cell positions and
// the errors of unbounded rows.
#include <gtest/gtest.h>

#include "grid_fixture.h"

namespace orvel::layout {
namespace {

using namespace testing;

std::vector<double> rows_heights_pt(const FrameList& frames) {
  std::vector<double> out;
  for (const Frame& f : frames) out.push_back(f.size.y / kPt);
  return out;
}

TEST(GridRows, DropCapitalSitsBesideItsText) {
  FlowEnv env;
  GridSpec spec = basic({pt(24), fr(1)}, {}, {pt(2)}, {}, 1,
                {{0, 0, cell_of(sized_block(20, 30))}, {1, 0, cell_of(sized_block(200, 12))}});
  auto r = lay_out(env, make_grid(spec), regions_of_heights(300, {500}));
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0].size, (Size{300 * kPt, 30 * kPt}));  // the taller cell sets the row
  std::vector<FoundBlock> blocks = blocks_in((*r)[0]);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_DOUBLE_EQ(blocks[0].x, 0);
  EXPECT_DOUBLE_EQ(blocks[1].x, 26);
  EXPECT_DOUBLE_EQ(blocks[1].w, 200);
}

TEST(GridRows, RightToLeftMirrorsCellPositions) {
  FlowEnv env;
  GridSpec spec = basic({pt(24), fr(1)}, {}, {}, {}, 1,
                {{0, 0, cell_of(sized_block(20, 30))}, {1, 0, cell_of(sized_block(50, 12))}});
  Regions regions = regions_of_heights(300, {500});
  grid::GridLayoutState s =
      grid::new_grid_layout(make_grid(spec), regions, Locator{}, StyleChain(), 1);
  s.right_to_left = true;
  auto r = grid::run_grid_layout(s, env.engine);
  ASSERT_TRUE(r.ok());
  std::vector<FoundBlock> blocks = blocks_in((*r)[0]);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_DOUBLE_EQ(blocks[0].x, 276);  // the first column at the right edge
  EXPECT_DOUBLE_EQ(blocks[1].x, 0);
}

TEST(GridRows, RowsBreakIntoTheNextRegion) {
  FlowEnv env;
  GridSpec spec = basic({auto_()}, {}, {}, {}, 3,
                {{0, 0, cell_of(sized_block(10, 40))},
                 {0, 1, cell_of(sized_block(10, 40))},
                 {0, 2, cell_of(sized_block(10, 40))}});
  auto r = lay_out(env, make_grid(spec), regions_of_heights(100, {100, 100}));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(rows_heights_pt(*r), (std::vector<double>{80, 40}));
  std::vector<FoundBlock> second = blocks_in((*r)[1]);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_DOUBLE_EQ(second[0].y, 0);
}

TEST(GridRows, GutterRowOpeningARegionIsDropped) {
  FlowEnv env;
  GridSpec spec = basic({auto_()}, {}, {}, {pt(10)}, 2,
                {{0, 0, cell_of(sized_block(10, 90))}, {0, 1, cell_of(sized_block(10, 50))}});
  auto r = lay_out(env, make_grid(spec), regions_of_heights(100, {100, 100}));
  ASSERT_TRUE(r.ok());
  // The gutter fills the first region and is taken off its end; the next
  // region starts with the row, not with a gutter.
  EXPECT_EQ(rows_heights_pt(*r), (std::vector<double>{90, 50}));
}

TEST(GridRows, AutoRowOverThreeRegionsFillsAllButItsLastFrame) {
  FlowEnv env;
  GridSpec spec = basic({pt(50)}, {}, {}, {}, 1, {{0, 0, cell_of(breakable_block(120))}});
  auto r = lay_out(env, make_grid(spec), regions_of_heights(100, {50, 50, 50}));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(rows_heights_pt(*r), (std::vector<double>{50, 50, 20}));
}

TEST(GridRows, GutterRowAfterRepeatedHeaderRowsStays) {
  FlowEnv env;
  GridSpec spec = basic({pt(50)}, {}, {}, {pt(10)}, 4,
                        {{0, 0, cell_of(sized_block(10, 20))},
                         {0, 1, cell_of(sized_block(10, 30))},
                         {0, 2, cell_of(sized_block(10, 30))},
                         {0, 3, cell_of(sized_block(10, 30))}});
  // With gutters the header's tracks are the row and the gutter below it.
  spec.headers.push_back(Repeatable<Header>{Header{library::TrackRange{0, 2}, 1, false}, true});
  Regions regions = regions_of_heights(100, {100, 100});
  grid::GridLayoutState s =
      grid::new_grid_layout(make_grid(spec), regions, Locator{}, StyleChain(), 1);
  auto r = grid::run_grid_layout(s, env.engine);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(s.region_row_pieces.size(), 2u);
  // The first region ends with the third row; the gutter that would open
  // the second is dropped, the one under the repeated header is kept.
  std::vector<std::pair<size_t, double>> second;
  for (const grid::PlacedRow& p : s.region_row_pieces[1]) second.emplace_back(p.y, p.height / kPt);
  EXPECT_EQ(second, (std::vector<std::pair<size_t, double>>{{0, 20}, {1, 10}, {6, 30}}));
  EXPECT_EQ(rows_heights_pt(*r), (std::vector<double>{100, 60}));
}

TEST(GridRows, AutoRowWithAnEmptyFirstFrameMovesOnOnceOnly) {
  struct Case {
    std::vector<double> regions;
    std::vector<double> heights;
  };
  // The cell's 60pt block fits only the last region. It moves the row on
  // once; in the next region the row is laid out even though the block
  // moves on again, leaving that region's part of the row empty.
  const Case cases[] = {
      {{20, 100}, {0, 60}},
      {{20, 30, 100}, {0, 30, 60}},
  };
  for (const Case& c : cases) {
    FlowEnv env;
    GridSpec spec = basic({pt(50)}, {auto_()}, {}, {}, 1, {{0, 0, cell_of(sized_block(10, 60))}});
    auto r = lay_out(env, make_grid(spec), regions_of_heights(100, c.regions));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(rows_heights_pt(*r), c.heights) << c.regions.size();
    EXPECT_EQ(blocks_in(r->back()).size(), 1u);
  }
}

// Four 11pt lines, the first two holding nothing but a tag: two lines, so
// that keeping a paragraph's first lines together does not move them on.
SourceResult<std::vector<Frame>> tags_then_text_lines(EngineContext&,
                                                      std::span<const ContentStylePair>,
                                                      const Locator&, const StyleChain&,
                                                      Size region, bool, ParagraphPosition,
                                                      const ParagraphSettings&) {
  std::vector<Frame> lines;
  for (int i = 0; i < 2; ++i) {
    Frame tagged(Size{region.x, kLine});
    push_frame_item(tagged, {}, FrameItem::tag(make_rc<TagItem>(Tag{})));
    lines.push_back(std::move(tagged));
  }
  for (int i = 0; i < 2; ++i) lines.push_back(line_frame(kLine, region.x));
  return lines;
}

// A first frame holding nothing but tags moves the row on. A cell
// element's frames over several regions sit in parent groups, so its
// body's tags alone in the first frame keep the row where it is; an empty
// first frame moves it on as for any body.
TEST(GridRows, CellElementFramesAreGroupedForTheSkipRule) {
  struct Case {
    const char* name;
    bool cell_element;
    bool tagged_first_line;
    std::vector<double> heights;
  };
  const Case cases[] = {
      // Lines 7.15pt apart: two in the first region, four in one.
      {"tags alone, plain body", false, true, {0, 65.45}},
      {"tags alone, cell element", true, true, {30, 29.15}},
      {"empty, plain body", false, false, {0, 60}},
      {"empty, cell element", true, false, {0, 60}},
  };
  for (const Case& c : cases) {
    FlowEnv env;
    env.engine.routines = &cell_routines();
    const ParagraphLayouter previous =
        c.tagged_first_line ? set_paragraph_layouter(&tags_then_text_lines) : nullptr;
    Value body = c.tagged_first_line ? par("a tag line over text") : sized_block(10, 60);
    if (c.cell_element) body = grid_cell_elem(std::move(body));
    GridSpec spec = basic({pt(50)}, {auto_()}, {}, {}, 1, {{0, 0, cell_of(std::move(body))}});
    auto r = lay_out(env, make_grid(spec), regions_of_heights(100, {30, 100}));
    if (previous) set_paragraph_layouter(previous);
    ASSERT_TRUE(r.ok()) << c.name;
    const std::vector<double> heights = rows_heights_pt(*r);
    ASSERT_EQ(heights.size(), c.heights.size()) << c.name;
    for (size_t i = 0; i < heights.size(); ++i) EXPECT_NEAR(heights[i], c.heights[i], 1e-9) << c.name;
  }
}

TEST(GridRows, UnbreakableCellMovesWholeToTheNextRegion) {
  FlowEnv env;
  Cell tall = cell_of(breakable_block(60));
  tall.breakable = false;
  GridSpec spec = basic({pt(50)}, {}, {}, {}, 2,
                {{0, 0, cell_of(sized_block(10, 30))}, {0, 1, tall}});
  auto r = lay_out(env, make_grid(spec), regions_of_heights(100, {70, 70}));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(rows_heights_pt(*r), (std::vector<double>{30, 60}));
}

TEST(GridRows, RelativeRowTallerThanEveryRegionOverflowsTheLast) {
  FlowEnv env;
  GridSpec spec = basic({pt(50)}, {pt(200)}, {}, {}, 1, {});
  auto r = lay_out(env, make_grid(spec), regions_of_heights(100, {50, 60}));
  ASSERT_TRUE(r.ok());
  // The first region is left empty; the row stands in the last one.
  EXPECT_EQ(rows_heights_pt(*r), (std::vector<double>{0, 60}));
}

TEST(GridRows, RegionWithAFractionalRowIsAsTallAsItsRegion) {
  FlowEnv env;
  GridSpec spec = basic({pt(50)}, {pt(20), fr(1), fr(3)}, {}, {}, 3,
                {{0, 1, cell_of(empty_content())}});
  Regions regions = regions_of_heights(100, {100});
  auto r = lay_out(env, make_grid(spec), regions);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(rows_heights_pt(*r), (std::vector<double>{100}));
  grid::GridLayoutState s =
      grid::new_grid_layout(make_grid(spec), regions, Locator{}, StyleChain(), 1);
  ASSERT_TRUE(grid::run_grid_layout(s, env.engine).ok());
  const auto& placed = s.region_row_pieces[0];
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_DOUBLE_EQ(placed[1].height / kPt, 20);  // a quarter of the 80pt left
  EXPECT_DOUBLE_EQ(placed[2].height / kPt, 60);
}

TEST(GridRows, UnboundedRowsFailAtTheGrid) {
  const Sizing endless = Sizing::of_rel(Rel{Length{INFINITY, 0}, {}});
  struct Case {
    Sizing col, row;
    const char* error;
  };
  const Case cases[] = {
      {pt(50), endless, "cannot create grid with infinite height"},
      {endless, pt(10), "cannot create grid with infinite width"},
  };
  for (const Case& c : cases) {
    FlowEnv env;
    GridSpec spec = basic({c.col}, {c.row}, {}, {}, 1, {});
    auto r = lay_out(env, make_grid(spec), regions_of_heights(100, {100}));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error()[0].message.str(), c.error);
    EXPECT_EQ(r.error()[0].span, 99u);
  }
}

TEST(GridRows, FullHeightRowInAnUnboundedRegionIsEmpty) {
  // A ratio of an unbounded height counts as nothing.
  FlowEnv env;
  GridSpec spec = basic({pt(50)}, {ratio(1)}, {}, {}, 1, {});
  auto r = lay_out(env, make_grid(spec), regions_of_heights(100, {INFINITY}));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(rows_heights_pt(*r), (std::vector<double>{0}));
}

TEST(GridRows, AutoRowCoveredByCellsFromElsewhereIsLeftOut) {
  FlowEnv env;
  // Row 1 holds nothing of its own: the rowspan's content fits in row 0.
  GridSpec spec = basic({pt(50), pt(50)}, {pt(40), auto_()}, {}, {}, 2,
                {{0, 0, cell_of(sized_block(10, 20), 1, 2)}, {1, 0, cell_of(sized_block(10, 20), 1, 2)}});
  Regions regions = regions_of_heights(100, {100});
  grid::GridLayoutState s =
      grid::new_grid_layout(make_grid(spec), regions, Locator{}, StyleChain(), 1);
  auto r = grid::run_grid_layout(s, env.engine);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(s.region_row_pieces[0].size(), 1u);
  EXPECT_EQ(rows_heights_pt(*r), (std::vector<double>{40}));
  EXPECT_EQ(blocks_in((*r)[0]).size(), 2u);  // the rowspans are drawn all the same
}

TEST(GridRows, EmptyGridGivesOneEmptyFrame) {
  FlowEnv env;
  GridSpec spec = basic({pt(50)}, {}, {}, {}, 0, {});
  auto r = lay_out(env, make_grid(spec), regions_of_heights(100, {100}));
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0].size.y, 0);
}

}  // namespace
}  // namespace orvel::layout
