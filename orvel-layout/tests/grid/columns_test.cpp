// Column sizing: relative, auto and fractional columns, spanning cells and
// the fair-share shrinking of auto columns that do not fit.
#include <gtest/gtest.h>

#include "grid_fixture.h"

namespace orvel::layout {
namespace {

using namespace testing;

// Runs column sizing alone on a fresh layout state and returns the track widths in points, gutters
// included. The single 500pt region only supplies a height; width_pt may be INFINITY. A sizing
// error is reported with EXPECT because gtest's ASSERT macros cannot be used in a function that
// returns a value.
std::vector<double> widths_pt(FlowEnv& env, const CellGridPtr& grid, double width_pt,
                              StyleChain styles = StyleChain()) {
  Regions regions = regions_of_heights(width_pt, {500});
  grid::GridLayoutState s = grid::new_grid_layout(grid, regions, Locator{}, styles, 1);
  auto r = grid::size_columns(s, env.engine);
  EXPECT_TRUE(r.ok());
  std::vector<double> out;
  for (double w : s.column_widths) out.push_back(w / kPt);
  return out;
}

TEST(GridColumns, SizesByKind) {
  struct Case {
    const char* what;
    GridSpec spec;
    double width_pt;
    std::vector<double> widths;
  };
  // The widths are compared exactly, without a tolerance. Fair share: 150 over two auto columns is
  // 75 each, the first needs only 50, so the second gets the other 100. Fractions: 300 less 20 and
  // 40 leaves 240, split 1 to 3 into 60 and 180. Span: the cell needs 100, the first column
  // already has 30, so the second takes 70.
  const Case cases[] = {
      {"relative columns wider than the region leave auto and fractional columns empty",
       basic({pt(100), pt(80), auto_(), fr(1)}, {}, {}, {}, 1,
        {{2, 0, cell_of(sized_block(30, 10))}}),
       150, {100, 80, 0, 0}},
      {"auto columns that do not fit are cut to a fair share",
       basic({auto_(), auto_()}, {}, {}, {}, 1,
        {{0, 0, cell_of(sized_block(50, 10))}, {1, 0, cell_of(sized_block(200, 10))}}),
       150, {50, 100}},
      {"fractional columns share what the others leave",
       basic({pt(20), auto_(), fr(1), fr(3)}, {}, {}, {}, 1, {{1, 0, cell_of(sized_block(40, 10))}}),
       300, {20, 40, 60, 180}},
      {"a total fraction of zero gives the fractional columns nothing",
       basic({fr(0), fr(0)}, {}, {}, {}, 1, {}),
       100, {0, 0}},
      {"a relative column is resolved against the region width",
       basic({ratio(0.25), auto_()}, {}, {}, {}, 1, {}),
       200, {50, 0}},
      {"a span over two auto columns widens the right one only",
       basic({auto_(), auto_()}, {}, {}, {}, 2,
        {{0, 0, cell_of(sized_block(30, 10))}, {0, 1, cell_of(sized_block(100, 10), 2)}}),
       300, {30, 70}},
      {"an auto and fractional span in a finite width leaves the auto column alone",
       basic({auto_(), fr(1)}, {}, {}, {}, 2,
        {{0, 0, cell_of(sized_block(30, 10))}, {0, 1, cell_of(sized_block(100, 10), 2)}}),
       300, {30, 270}},
      {"a rowspan is measured once, at its first row",
       basic({auto_()}, {pt(10), pt(10)}, {}, {}, 2, {{0, 0, cell_of(sized_block(60, 15), 1, 2)}}),
       300, {60}},
  };
  for (const Case& c : cases) {
    FlowEnv env;
    EXPECT_EQ(widths_pt(env, make_grid(c.spec), c.width_pt), c.widths) << c.what;
  }
}

// The same grid as the finite span case above, where the auto column stayed at 30. Here the
// fractional column comes out at 0, so the auto column has to hold the whole 100 of the span.
TEST(GridColumns, SpanWidensTheAutoColumnInAnInfiniteWidth) {
  FlowEnv env;
  GridSpec spec = basic({auto_(), fr(1)}, {}, {}, {}, 2,
                {{0, 0, cell_of(sized_block(30, 10))}, {0, 1, cell_of(sized_block(100, 10), 2)}});
  EXPECT_EQ(widths_pt(env, make_grid(spec), INFINITY), (std::vector<double>{100, 0}));
}

TEST(GridColumns, GuttersAreTracksOfTheirOwn) {
  FlowEnv env;
  // The drop capital of a chapter opening: a fixed column, a gutter and
  // the rest of the line.
  GridSpec spec = basic({pt(24), fr(1)}, {}, {pt(2)}, {}, 1,
                {{0, 0, cell_of(sized_block(10, 20))}, {1, 0, cell_of(sized_block(100, 10))}});
  // Two columns give three widths, with the gutter in the middle, and the fraction gets 300 - 24 -
  // 2 = 274.
  EXPECT_EQ(widths_pt(env, make_grid(spec), 300), (std::vector<double>{24, 2, 274}));
}

TEST(GridColumns, RightToLeftKeepsTheColumnOrder) {
  FlowEnv env;
  GridSpec spec = basic({pt(10), pt(20)}, {}, {}, {}, 1, {});
  CellGridPtr grid = make_grid(spec);
  Regions regions = regions_of_heights(100, {100});
  grid::GridLayoutState s = grid::new_grid_layout(grid, regions, Locator{}, StyleChain(), 1);
  // The direction is set on the state before sizing, which is why this test does not go through
  // widths_pt. Widths stay in the order the columns were declared.
  s.right_to_left = true;
  ASSERT_TRUE(grid::size_columns(s, env.engine).ok());
  EXPECT_EQ(s.column_widths, (std::vector<double>{10 * kPt, 20 * kPt}));
}

}  // namespace
}  // namespace orvel::layout
