// Strokes and fills: runs of lines, cuts at merged cells, borders of
// continuation regions, user lines and their precedence, drawing order and
// mirroring, and fills over regions.
#include <gtest/gtest.h>

#include <cmath>

#include "grid_fixture.h"

namespace orvel::layout {
namespace {

using namespace testing;

// Lays out small grids of empty cells with known track sizes and compares the strokes and fills
// drawn straight into the region frames with numbers worked out by hand. A test builds a GridSpec,
// turns it into a grid, runs it over regions and reads the frames through grid_lines_of or
// fills_of, which split the output of top_shapes by geometry and keep its drawing order. Lengths
// are compared in points. A line sticks out by half its thickness at both ends, so a 1pt line over
// 100pt of tracks starts at -0.5 and is 101 long. The mirroring test bypasses lay_out, because the
// direction is set on the layout state.
AbsStroke thick(double pt_) {
  AbsStroke s;
  s.thickness = Smart<double>::of(pt_ * kPt);
  return s;
}

// A line's start and its extent from there, in points. Equality is exact, with no tolerance, so
// the tests use sizes whose halves and sums a double holds exactly.
struct DrawnLine {
  double x, y, dx, dy, thickness;
  bool operator==(const DrawnLine&) const = default;
};

// Keeps the drawing order, which the precedence tests rely on when they look at the last element.
// The position is in points already; the extent and the thickness still have to be divided by kPt.
std::vector<DrawnLine> grid_lines_of(const Frame& frame) {
  std::vector<DrawnLine> out;
  for (const FoundShape& s : top_shapes(frame)) {
    if (s.shape->geometry.kind != Geometry::Kind::Line) continue;
    out.push_back({s.pos.x, s.pos.y, s.shape->geometry.line_to.x / kPt,
                   s.shape->geometry.line_to.y / kPt, s.shape->stroke->thickness / kPt});
  }
  return out;
}

// Rectangles count as fills here, in drawing order. The results hold plain pointers to the shapes,
// so the layout result must stay alive while they are read.
std::vector<FoundShape> fills_of(const Frame& frame) {
  std::vector<FoundShape> out;
  for (const FoundShape& s : top_shapes(frame))
    if (s.shape->geometry.kind == Geometry::Kind::Rect) out.push_back(s);
  return out;
}

// Two columns of 50pt and two rows of 20pt, every cell stroked.
GridSpec two_by_two(AbsStroke stroke = thick(1)) {
  GridSpec spec = basic({pt(50), pt(50)}, {pt(20), pt(20)}, {}, {}, 2, {});
  // Cells are added row by row, so cell (x, y) has index 2 * y + x. Tests that change single cells
  // depend on this: index 2 is (0, 1) and index 3 is (1, 1).
  for (uint64_t y = 0; y < 2; ++y)
    for (uint64_t x = 0; x < 2; ++x)
      spec.cells.push_back({x, y, stroked(cell_of(empty_content()), stroke)});
  return spec;
}

// Twelve cell sides of a 2 × 2 grid end up as six lines: neighbouring segments with equal strokes
// become one run, and a side shared by two cells is drawn once. The rows add up to 40pt, hence 41
// with both overhangs; the columns to 100pt, hence 101.
TEST(GridLines, CellStrokesJoinIntoRuns) {
  FlowEnv env;
  auto r = lay_out(env, make_grid(two_by_two()), regions_of_heights(200, {200}));
  ASSERT_TRUE(r.ok());
  // Vertical lines first, each over both rows; then the horizontal ones.
  EXPECT_EQ(grid_lines_of((*r)[0]), (std::vector<DrawnLine>{{0, -0.5, 0, 41, 1},
                                                       {50, -0.5, 0, 41, 1},
                                                       {100, -0.5, 0, 41, 1},
                                                       {-0.5, 0, 101, 0, 1},
                                                       {-0.5, 20, 101, 0, 1},
                                                       {-0.5, 40, 101, 0, 1}}));
}

TEST(GridLines, LineIsCutWhereAMergedCellCrossesIt) {
  FlowEnv env;
  GridSpec spec = two_by_two();
  // The covered cell has to go before the layout, as two cells may not claim one position. Index 0
  // is not moved by the erase, so the next line still reaches (0, 0).
  spec.cells.erase(spec.cells.begin() + 2);  // (0, 1) is covered by the rowspan
  spec.cells[0].cell.rowspan = 2;
  auto r = lay_out(env, make_grid(spec), regions_of_heights(200, {200}));
  ASSERT_TRUE(r.ok());
  std::vector<DrawnLine> lines = grid_lines_of((*r)[0]);
  // Only the right column keeps the inner line: it starts at 50 - 0.5 and is 50 + 1 long. The
  // second check makes sure that the full-width run is gone.
  EXPECT_NE(std::find(lines.begin(), lines.end(), DrawnLine{49.5, 20, 51, 0, 1}), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), DrawnLine{-0.5, 20, 101, 0, 1}), lines.end());
}

TEST(GridLines, UserLineOfNoneRemovesTheLine) {
  FlowEnv env;
  GridSpec spec = two_by_two();
  spec.hlines.resize(2);
  // The first field repeats the index of the list that holds the line. An empty stroke is a
  // statement of its own, not a missing one: it beats the 1pt strokes of the cells on both sides,
  // which leaves five of the six lines.
  spec.hlines[1].push_back(library::Line{1, 0, std::nullopt, ResolvedStroke(), library::LineEdge::Before});
  auto r = lay_out(env, make_grid(spec), regions_of_heights(200, {200}));
  ASSERT_TRUE(r.ok());
  std::vector<DrawnLine> lines = grid_lines_of((*r)[0]);
  EXPECT_EQ(lines.size(), 5u);
  EXPECT_EQ(std::find(lines.begin(), lines.end(), DrawnLine{-0.5, 20, 101, 0, 1}), lines.end());
}

// All strokes are 1pt, so thickness cannot decide the order. The left vertical line, which comes
// first when only cell strokes exist, must now come last because a user line lies on it.
TEST(GridLines, UserLinesAndOverridesAreDrawnOverGridLines) {
  FlowEnv env;
  GridSpec spec = two_by_two();
  spec.cells[3].cell.stroke_overridden = Sides<bool>::splat(true);  // (1, 1)
  spec.vlines.resize(1);
  spec.vlines[0].push_back(library::Line{0, 0, std::nullopt, share_abs_stroke(thick(1)),
                                         library::LineEdge::Before});
  auto r = lay_out(env, make_grid(spec), regions_of_heights(200, {200}));
  ASSERT_TRUE(r.ok());
  std::vector<DrawnLine> lines = grid_lines_of((*r)[0]);
  ASSERT_FALSE(lines.empty());
  // The user's line at the left edge comes last; the overridden cell's
  // sides just before it.
  EXPECT_EQ(lines.back(), (DrawnLine{0, -0.5, 0, 41, 1}));
}

TEST(GridLines, ThickerLinesAreDrawnLast) {
  FlowEnv env;
  GridSpec spec = two_by_two();
  spec.hlines.resize(1);
  spec.hlines[0].push_back(
      library::Line{0, 0, std::nullopt, share_abs_stroke(thick(3)), library::LineEdge::Before});
  auto r = lay_out(env, make_grid(spec), regions_of_heights(200, {200}));
  ASSERT_TRUE(r.ok());
  std::vector<DrawnLine> lines = grid_lines_of((*r)[0]);
  ASSERT_FALSE(lines.empty());
  // Half of 3pt sticks out at both ends, so the line runs from -1.5 over 100 + 3 points. It lies
  // at the top edge, yet follows the bottom line that would otherwise end the list.
  EXPECT_EQ(lines.back(), (DrawnLine{-1.5, 0, 103, 0, 3}));
}

// Two 40pt rows fit into the first 100pt region and the third moves on. The grid is thus split at
// 80, where the first region needs a closing line, and the second needs an opening one at its own
// 0. The single row size given serves all three rows.
TEST(GridLines, ContinuationRegionsGetTheGridBorders) {
  FlowEnv env;
  GridSpec spec = basic({pt(50)}, {pt(40)}, {}, {}, 3, {});
  for (uint64_t y = 0; y < 3; ++y)
    spec.cells.push_back({0, y, stroked(cell_of(empty_content()), thick(1))});
  auto r = lay_out(env, make_grid(spec), regions_of_heights(100, {100, 100}));
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 2u);
  std::vector<DrawnLine> first = grid_lines_of((*r)[0]);
  std::vector<DrawnLine> second = grid_lines_of((*r)[1]);
  EXPECT_NE(std::find(first.begin(), first.end(), DrawnLine{-0.5, 80, 51, 0, 1}), first.end());
  EXPECT_NE(std::find(second.begin(), second.end(), DrawnLine{-0.5, 0, 51, 0, 1}), second.end());
  EXPECT_NE(std::find(second.begin(), second.end(), DrawnLine{-0.5, 40, 51, 0, 1}), second.end());
}

// In the second region the line under the header has two claimants, the header's lower edge and
// the upper edge of the fourth row, which were not neighbours in the grid. The header's 1pt must
// win there although the other is thicker.
TEST(GridLines, LinesBelowARepeatedHeaderWinOverThoseAboveTheNextRow) {
  // A 20pt header and 40pt rows: the second region repeats the header over
  // the fourth row. The header's lines are 1pt, the body's 2pt.
  struct Case {
    bool user_lines;  // else the cells' strokes
    double first;     // the line under the header in the first region
  };
  const Case cases[] = {{false, 2}, {true, 1}};
  for (const Case& c : cases) {
    FlowEnv env;
    // The last size serves the remaining rows, giving 20, 40, 40 and 40pt. The first three fill
    // 100pt exactly, so the fourth row meets the repeated header at y = 20 of the second region.
    GridSpec spec = basic({pt(50)}, {pt(20), pt(40)}, {}, {}, 4, {});
    for (uint64_t y = 0; y < 4; ++y) {
      Cell cell = cell_of(empty_content());
      if (!c.user_lines) cell = stroked(std::move(cell), thick(y == 0 ? 1 : 2));
      spec.cells.push_back({0, y, std::move(cell)});
    }
    if (c.user_lines) {
      spec.hlines.resize(4);
      spec.hlines[1].push_back(library::Line{1, 0, std::nullopt, share_abs_stroke(thick(1)),
                                             library::LineEdge::Before});
      spec.hlines[3].push_back(library::Line{3, 0, std::nullopt, share_abs_stroke(thick(2)),
                                             library::LineEdge::Before});
    }
    spec.headers.push_back(
        Repeatable<Header>{Header{library::TrackRange{0, 1}, 1, false}, true});
    auto r = lay_out(env, make_grid(spec), regions_of_heights(100, {100, 100}));
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->size(), 2u);
    // Collects every horizontal line at y = 20, not just the first, so drawing both candidates on
    // top of each other would fail the comparison too.
    auto under_header = [](const Frame& f) {
      std::vector<double> out;
      for (const DrawnLine& l : grid_lines_of(f))
        if (l.dy == 0 && l.y == 20) out.push_back(l.thickness);
      return out;
    };
    EXPECT_EQ(under_header((*r)[0]), (std::vector<double>{c.first})) << c.user_lines;
    EXPECT_EQ(under_header((*r)[1]), (std::vector<double>{1})) << c.user_lines;
  }
}

// Two 60pt rows need 120pt, so each 100pt region takes one of them. The fill must cover just the
// part of the span in that region, 60pt, and not the full 120pt twice.
TEST(GridFills, FilledRowspanGetsOneRectangleInEachRegion) {
  FlowEnv env;
  GridSpec spec = basic({pt(50)}, {pt(60)}, {}, {}, 2,
                        {{0, 0, filled(cell_of(empty_content(), 1, 2), Paint::black())}});
  auto r = lay_out(env, make_grid(spec), regions_of_heights(100, {100, 100}));
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 2u);
  for (const Frame& f : *r) {
    std::vector<FoundShape> fills = fills_of(f);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].shape->geometry.rect, (Size{50 * kPt, 60 * kPt}));
  }
}

// Stores the lightness as a float without rounding, so that lightness_of can read the very same
// bits back from a drawn shape.
Paint grey(float lightness) {
  Color c;
  c.process.space = ColorSpace::Luma;
  c.process.c[0] = lightness;
  return Paint(c);
}

// Works for solid colours only: the fill must be present and color() must give a colour.
float lightness_of(const FoundShape& s) {
  return s.shape->fill->color()->process.c[0];
}

TEST(GridFills, EqualFillsShareAShapeAndEveryCellKeepsItsOwnPaintAndSize) {
  FlowEnv env;
  // The third grey rounds to the same byte as the first, so it compares
  // equal as a colour, but its own bits must still be drawn.
  const float close = std::nextafter(0.5f, 1.0f);
  // The row count of 1 is a minimum; the placed cells extend the grid to four rows.
  GridSpec spec = basic({pt(50)}, {pt(20), pt(20), pt(20), pt(30)}, {}, {}, 1,
                        {{0, 0, filled(cell_of(empty_content()), grey(0.5f))},
                         {0, 1, filled(cell_of(empty_content()), grey(0.5f))},
                         {0, 2, filled(cell_of(empty_content()), grey(close))},
                         {0, 3, filled(cell_of(empty_content()), grey(close))}});
  auto r = lay_out(env, make_grid(spec), regions_of_heights(200, {200}));
  ASSERT_TRUE(r.ok());
  std::vector<FoundShape> fills = fills_of((*r)[0]);
  ASSERT_EQ(fills.size(), 4u);
  const float want[] = {0.5f, 0.5f, close, close};
  const double heights[] = {20, 20, 20, 30};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(lightness_of(fills[i]), want[i]) << i;
    EXPECT_EQ(fills[i].shape->geometry.rect, (Size{50 * kPt, heights[i] * kPt})) << i;
  }
  // Addresses are compared, not contents. The first two agree in paint and size and share one
  // shape; the third has the same size but other bits, and the fourth has the third's paint but is
  // 30pt high instead of 20pt.
  EXPECT_EQ(fills[0].shape, fills[1].shape);
  EXPECT_NE(fills[1].shape, fills[2].shape);
  EXPECT_NE(fills[2].shape, fills[3].shape);
}

// Each filled cell gets its own paint over its own area, whatever lies
// around it: unfilled neighbours, a colspan, gutter tracks between.
TEST(GridFills, EveryFilledCellIsDrawnWithItsOwnPaintAndArea) {
  struct Case {
    bool gutter;
    double gx, gy;  // the gutters' sizes in points
  };
  for (const Case c : {Case{false, 0, 0}, Case{true, 5, 2}}) {
    FlowEnv env;
    GridSpec spec = basic({pt(30), pt(40)}, {pt(10), pt(20), pt(30)},
                          c.gutter ? std::vector<Sizing>{pt(c.gx)} : std::vector<Sizing>{},
                          c.gutter ? std::vector<Sizing>{pt(c.gy)} : std::vector<Sizing>{}, 3,
                          {{0, 0, filled(cell_of(empty_content()), grey(0.1f))},
                           {1, 1, filled(cell_of(empty_content()), grey(0.2f))},
                           {0, 2, filled(cell_of(empty_content(), 2), grey(0.3f))}});
    auto r = lay_out(env, make_grid(spec), regions_of_heights(200, {200}));
    ASSERT_TRUE(r.ok());
    std::vector<FoundShape> fills = fills_of((*r)[0]);
    ASSERT_EQ(fills.size(), 3u) << c.gutter;
    // Column by column, top to bottom.
    const float paint[] = {0.1f, 0.3f, 0.2f};
    // With gutters of 5 and 2 the spanning cell starts at y = 10 + 20 + 2 * 2 = 34 and is 30 + 40
    // + 5 = 75 wide, as it covers the gutter between its columns. The cell in the second column
    // starts at (35, 12).
    const Point at[] = {{0, 0}, {0, 30 + 2 * c.gy}, {30 + c.gx, 10 + c.gy}};
    const Size size[] = {{30, 10}, {70 + c.gx, 30}, {40, 20}};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(lightness_of(fills[i]), paint[i]) << c.gutter << " " << i;
      EXPECT_EQ(fills[i].pos, at[i]) << c.gutter << " " << i;
      EXPECT_EQ(fills[i].shape->geometry.rect, (Size{size[i].x * kPt, size[i].y * kPt}))
          << c.gutter << " " << i;
    }
  }
}

TEST(GridFills, RightToLeftMirrorsFillsAndLines) {
  FlowEnv env;
  GridSpec spec = basic({pt(30), pt(70)}, {pt(20)}, {}, {}, 1,
                        {{0, 0, filled(stroked(cell_of(empty_content()), thick(1)), Paint::black())}});
  Regions regions = regions_of_heights(200, {100});
  grid::GridLayoutState s =
      grid::new_grid_layout(make_grid(spec), regions, Locator{}, StyleChain(), 1);
  // Must be set between creating the state and running it; lay_out offers no way to do so.
  s.right_to_left = true;
  auto r = grid::run_grid_layout(s, env.engine);
  ASSERT_TRUE(r.ok());
  std::vector<FoundShape> fills = fills_of((*r)[0]);
  ASSERT_EQ(fills.size(), 1u);
  // The grid is 30 + 70 = 100pt wide, so the 30pt column lands at 100 - 30 = 70. Mirroring is done
  // within the grid's width, not the region's 200pt.
  EXPECT_DOUBLE_EQ(fills[0].pos.x, 70);
  std::vector<DrawnLine> lines = grid_lines_of((*r)[0]);
  // The cell's left side lies at the grid's right edge.
  EXPECT_NE(std::find(lines.begin(), lines.end(), DrawnLine{100, -0.5, 0, 21, 1}), lines.end());
  // The top side covers the mirrored column from 70 to 100, with half a point more at both ends.
  EXPECT_NE(std::find(lines.begin(), lines.end(), DrawnLine{69.5, 0, 31, 0, 1}), lines.end());
  // Fills lie below the lines, both behind the cells.
  EXPECT_EQ(top_shapes((*r)[0]).front().shape->geometry.kind, Geometry::Kind::Rect);
}

}  // namespace
}  // namespace orvel::layout
