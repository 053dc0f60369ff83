/*
 * Builds cell grids from a flat list of entries and track sizes, checks their tracks, lookups,
 * hash and debug text, and then checks how strokes are folded, converted and compared. Entries run
 * row by row and hold either a cell or the index of the cell that covers the position. Gutters add
 * tracks but no entries, so in a grid with gutters the lookup coordinates count tracks: content
 * sits at even x and y, gutters at odd ones.
 */
#include "orvel-library/layout/grid/cell_grid.h"

#include <gtest/gtest.h>

#include "orvel-library/foundations/content.h"
#include "support/expect.h"

using namespace orvel::library;

namespace {

Sizing cell_grid_pt(double v) { return Sizing::of_rel(Rel{Length::pt(v), Ratio{}}); }
Sizing cell_grid_fr(double v) { return Sizing::of_fr(Fr{v}); }
Sizing zero() { return Sizing::of_rel(Rel{}); }
const Sizing kCellGridAuto = Sizing::auto_();

GridEntry cell_grid_cell(uint64_t colspan = 1, uint64_t rowspan = 1) {
  Cell c;
  c.body = empty_content();
  c.colspan = colspan;
  c.rowspan = rowspan;
  return c;
}
GridEntry merged(uint64_t parent) { return Merged{parent}; }

std::vector<GridEntry> cells(size_t n) {
  std::vector<GridEntry> out;
  for (size_t i = 0; i < n; ++i) out.push_back(cell_grid_cell());
  return out;
}

// Each gutter stands next to its tracks here, but build_cell_grid takes cols, rows, col_gutter,
// row_gutter. All four are vectors of Sizing, so a swapped argument would still compile.
CellGrid grid_of(std::vector<GridEntry> entries, std::vector<Sizing> cols,
                 std::vector<Sizing> col_gutter = {}, std::vector<Sizing> rows = {},
                 std::vector<Sizing> row_gutter = {}) {
  return build_cell_grid(std::move(entries), cols, rows, col_gutter, row_gutter, {}, {}, {}, std::nullopt);
}

std::string invariant_text(auto&& f) {
  try {
    f();
  } catch (const support::InvariantFailure& e) {
    return e.what();
  }
  return "no failure";
}

struct TrackCase {
  const char* name;
  size_t entries;
  std::vector<Sizing> cols, col_gutter, rows, row_gutter;
  std::vector<Sizing> want_cols, want_rows;
  bool want_gutter;
};

// Six cells in two columns with a 5 pt column gutter need three column tracks and three rows, and
// the rows then get two zero gutters, five tracks in all. A gutter on one axis thus adds tracks on
// the other, which keeps the even and odd positions meaning the same on both.
TEST(CellGridTracks, TracksRepeatTheLastSizeAndGuttersStandBetween) {
  const TrackCase cases[] = {
      {"no columns: one auto column, a row per cell", 3, {}, {}, {}, {},
       {kCellGridAuto}, {kCellGridAuto, kCellGridAuto, kCellGridAuto}, false},
      {"a column gutter gives zero row gutters", 6, {cell_grid_fr(1), kCellGridAuto}, {cell_grid_pt(5)}, {}, {},
       {cell_grid_fr(1), cell_grid_pt(5), kCellGridAuto}, {kCellGridAuto, zero(), kCellGridAuto, zero(), kCellGridAuto}, true},
      {"the last row size repeats", 6, {kCellGridAuto, kCellGridAuto}, {}, {cell_grid_pt(10), cell_grid_pt(20)}, {},
       {kCellGridAuto, kCellGridAuto}, {cell_grid_pt(10), cell_grid_pt(20), cell_grid_pt(20)}, false},
      {"no entries and no rows", 0, {}, {}, {}, {}, {kCellGridAuto}, {}, false},
      {"row sizes beyond the entries still make rows", 0, {kCellGridAuto}, {}, {cell_grid_pt(1), cell_grid_pt(2)}, {},
       {kCellGridAuto}, {cell_grid_pt(1), cell_grid_pt(2)}, false},
      {"a row gutter alone gives zero column gutters", 4, {kCellGridAuto, kCellGridAuto}, {}, {}, {cell_grid_pt(3)},
       {kCellGridAuto, zero(), kCellGridAuto}, {kCellGridAuto, cell_grid_pt(3), kCellGridAuto}, true},
      {"the drop capital", 2, {cell_grid_pt(24), cell_grid_fr(1)}, {cell_grid_pt(2)}, {}, {},
       {cell_grid_pt(24), cell_grid_pt(2), cell_grid_fr(1)}, {kCellGridAuto}, true},
  };
  for (const TrackCase& c : cases) {
    CellGrid g = build_cell_grid(cells(c.entries), c.cols, c.rows, c.col_gutter, c.row_gutter, {}, {},
                                 {}, std::nullopt);
    EXPECT_EQ(g.cols, c.want_cols) << c.name;
    EXPECT_EQ(g.rows, c.want_rows) << c.name;
    EXPECT_EQ(g.has_gutter, c.want_gutter) << c.name;
    EXPECT_EQ(g.entries.size(), c.entries) << c.name;
  }
}

TEST(CellGridLookup, WithoutGutterAMergedPositionNamesItsParent) {
  // Three columns: a 2 x 2 cell at (1, 0) covers 2, 4 and 5.
  std::vector<GridEntry> e;
  e.push_back(cell_grid_cell());
  e.push_back(cell_grid_cell(2, 2));
  e.push_back(merged(1));
  e.push_back(cell_grid_cell());
  e.push_back(merged(1));
  e.push_back(merged(1));
  CellGrid g = grid_of(std::move(e), {kCellGridAuto, kCellGridAuto, kCellGridAuto});
  // cell_grid_cell_at looks at the entry itself and gives null for a merged one, while the parent
  // lookups follow its index: entry 5 at (2, 1) names entry 1, which is column 1 of row 0. A
  // position with its own cell is its own parent.
  EXPECT_EQ(cell_grid_cell_at(g, 1, 0)->colspan, 2u);
  EXPECT_EQ(cell_grid_cell_at(g, 2, 0), nullptr);
  EXPECT_EQ(cell_grid_parent_position(g, 2, 1), (GridPosition{1, 0}));
  EXPECT_EQ(cell_grid_parent_position(g, 0, 1), (GridPosition{0, 1}));
  EXPECT_EQ(cell_grid_parent_of(g, 2, 1), (GridPosition{1, 0}));
}

TEST(CellGridLookup, WithGutterAGutterTrackFindsOnlyACellSpanningIt) {
  // Two columns with a gutter: a colspan-2 cell in row 0, two cells in row 1.
  std::vector<GridEntry> e;
  e.push_back(cell_grid_cell(2, 1));
  e.push_back(merged(0));
  e.push_back(cell_grid_cell());
  e.push_back(cell_grid_cell());
  CellGrid g = grid_of(std::move(e), {kCellGridAuto, kCellGridAuto}, {cell_grid_pt(2)});
  ASSERT_EQ(g.cols.size(), 3u);
  ASSERT_EQ(g.rows.size(), 3u);
  EXPECT_EQ(cell_grid_cell_at(g, 1, 0), nullptr);  // a gutter column
  EXPECT_EQ(cell_grid_parent_position(g, 1, 0), std::nullopt);
  // Track 1 lies inside the colspan-2 cell of row 0, so cell_grid_parent_of finds (0, 0), although
  // cell_grid_parent_position gives nothing for a gutter. In row track 2 the same column track
  // separates two cells and belongs to neither.
  EXPECT_EQ(cell_grid_parent_of(g, 1, 0), (GridPosition{0, 0}));
  EXPECT_EQ(cell_grid_parent_of(g, 2, 0), (GridPosition{0, 0}));
  EXPECT_EQ(cell_grid_parent_of(g, 1, 2), std::nullopt);  // between two cells
  EXPECT_EQ(cell_grid_parent_of(g, 0, 1), std::nullopt);  // the row gutter below row 0
  // Halving the track position (2, 2) gives column 1 and row 1, which is entry 1 * 2 + 1 = 3.
  EXPECT_EQ(cell_grid_cell_at(g, 2, 2)->colspan, 1u);
}

TEST(CellGridLookup, TheDropCapitalGridHasTwoCellsInOneRow) {
  CellGrid g = grid_of(cells(2), {cell_grid_pt(24), cell_grid_fr(1)}, {cell_grid_pt(2)});
  EXPECT_NE(cell_grid_cell_at(g, 0, 0), nullptr);
  EXPECT_EQ(cell_grid_cell_at(g, 1, 0), nullptr);
  EXPECT_NE(cell_grid_cell_at(g, 2, 0), nullptr);
  EXPECT_EQ(cell_grid_parent_of(g, 1, 0), std::nullopt);
}

TEST(CellGridLookup, APositionOutsideTheTracksIsTheCallersFault) {
  CellGrid g = grid_of(cells(2), {kCellGridAuto, kCellGridAuto});
  // Two cells in two columns make one row, so x = 2 and y = 1 are the first positions past the
  // end. With the gutter there are three column tracks, and x = 3 is the first one outside.
  EXPECT_EQ(invariant_text([&] { cell_grid_cell_at(g, 2, 0); }), "assertion failed: x < self.cols.len()");
  EXPECT_EQ(invariant_text([&] { cell_grid_parent_position(g, 0, 1); }),
            "assertion failed: y < self.rows.len()");
  CellGrid gutter = grid_of(cells(2), {kCellGridAuto, kCellGridAuto}, {cell_grid_pt(1)});
  // Rounding a gutter coordinate up must stay inside the tracks.
  EXPECT_EQ(invariant_text([&] { cell_grid_parent_of(gutter, 3, 0); }),
            "assertion failed: x < self.cols.len()");
}

TEST(CellGridLookup, AnIndexPastTheEntriesHoldsNothing) {
  // Row sizes make rows that the entries do not reach.
  CellGrid g = build_cell_grid({}, {kCellGridAuto}, {cell_grid_pt(1), cell_grid_pt(2)}, {}, {}, {}, {}, {}, std::nullopt);
  // Row 1 is a real track, so the range check passes, but its index lies past the empty entry
  // list. The answer is then nothing instead of a failure.
  EXPECT_EQ(cell_grid_cell_at(g, 0, 1), nullptr);
  EXPECT_EQ(cell_grid_parent_of(g, 0, 1), std::nullopt);
}

Hash128 cell_grid_hash_of(const CellGrid& g) {
  Hasher h;
  hash_cell_grid(h, g);
  return h.finish();
}

TEST(CellGridHash, EveryPartOfTheGridChangesTheHash) {
  // Each call builds a fresh grid, so equal hashes show that separately built grids with the same
  // content agree, and each variant below differs from the base in one part.
  auto base = [] { return grid_of(cells(2), {kCellGridAuto, kCellGridAuto}); };
  Hash128 h = cell_grid_hash_of(base());
  EXPECT_EQ(h, cell_grid_hash_of(base()));
  CellGrid wider = base();
  std::get<Cell>(wider.entries[0]).breakable = false;
  CellGrid stroked = base();
  // A stroke whose parts are all auto is still a stroke, so it must hash differently from a side
  // that has none.
  std::get<Cell>(stroked.entries[1]).stroke.top = share_abs_stroke(AbsStroke{});
  CellGrid lined = base();
  lined.hlines.push_back({Line{0, 0, std::nullopt, nullptr, LineEdge::Before}});
  CellGrid headed = base();
  headed.headers.push_back({Header{{0, 1}, 1, true}, true});
  CellGrid footed = base();
  footed.footer = Repeatable<Footer>{Footer{0, 1, 1}, false};
  CellGrid gutter = base();
  gutter.has_gutter = true;
  for (const CellGrid* g : {&wider, &stroked, &lined, &headed, &footed, &gutter})
    EXPECT_NE(cell_grid_hash_of(*g), h);
}

TEST(CellGridDebug, PrintsTheRecordsByName) {
  std::vector<GridEntry> e;
  e.push_back(cell_grid_cell(2, 1));
  e.push_back(merged(0));
  std::vector<std::vector<Line>> hlines(2);
  AbsStroke two_pt;
  two_pt.thickness = Smart<double>::of(2 * kUnitsPerPt);
  hlines[1].push_back(Line{1, 0, 2, share_abs_stroke(two_pt), LineEdge::After});
  CellGrid g = build_cell_grid(std::move(e), {kCellGridAuto, kCellGridAuto}, {}, {}, {}, {}, std::move(hlines),
                               {{Header{{0, 1}, 2, false}, true}}, Repeatable<Footer>{Footer{0, 1, 1}, false});
  std::get<Cell>(g.entries[0]).stroke_overridden.bottom = true;
  // Sides print as a splat when all four agree, as the unset strokes do, and one by one otherwise,
  // which the single overridden side brings out. The thickness is stored in internal units but
  // printed in points, and the empty first list of lines still shows as [].
  EXPECT_EQ(debug_cell_grid(g),
            "CellGrid { entries: [Cell(Cell { body: Sequence [], fill: None, colspan: 2, rowspan: 1, "
            "stroke: Sides::splat(None), stroke_overridden: Sides { left: false, top: false, right: false, "
            "bottom: true }, breakable: true }), Merged { parent: 0 }], cols: [Auto, Auto], rows: [Auto], "
            "vlines: [], hlines: [[], [Line { index: 1, start: 0, end: Some(2), stroke: Some(Stroke { "
            "paint: Auto, thickness: Custom(2.0pt), cap: Auto, join: Auto, dash: Auto, miter_limit: Auto }), "
            "position: After }]], headers: [Repeatable { inner: Header { range: 0..1, level: 2, "
            "short_lived: false }, repeated: true }], footer: Some(Repeatable { inner: Footer { start: 0, "
            "end: 1, level: 1 }, repeated: false }), has_gutter: false }");
}

TEST(ResolvedStroke, FoldingACellSideOverTheGridSide) {
  // An outer nullopt means unset and a null ResolvedStroke means none, so the two must stay apart.
  // One stroke sets just the paint and the other just the thickness, so each part of the folded
  // stroke shows which side it came from.
  AbsStroke red;
  Color c;
  c.process = ProcessColor{ColorSpace::Rgb, {1, 0, 0, 1}};
  red.paint = Smart<Paint>::of(Paint(c));
  AbsStroke thick;
  thick.thickness = Smart<double>::of(254);
  ResolvedStroke grid = share_abs_stroke(thick);
  // Unset shows the grid's side; none stays none; a stroke takes the auto parts.
  EXPECT_EQ(*fold_resolved_stroke_side(std::nullopt, grid), grid);
  EXPECT_EQ(*fold_resolved_stroke_side(ResolvedStroke(), grid), nullptr);
  ResolvedStroke own = share_abs_stroke(red);
  ResolvedStroke held = own;  // shared: the fold must not change it
  auto folded = fold_resolved_stroke_side(own, grid);
  ASSERT_TRUE(folded && *folded);
  EXPECT_EQ((*folded)->stroke.thickness.custom, 254.0);
  EXPECT_TRUE((*folded)->stroke.paint.custom.has_value());
  EXPECT_FALSE(held->stroke.thickness.custom.has_value());
  EXPECT_EQ(*fold_resolved_stroke_side(held, std::nullopt), held);
}

TEST(ResolvedStroke, BackToLengthsKeepsAutoPartsAndLineWidthEntries) {
  AbsStroke s;
  s.thickness = Smart<double>::of(127);
  DashPattern<double> d;
  d.array.push_back(DashLength<double>::dot());
  d.array.push_back(DashLength<double>::of(254));
  d.phase = 10;
  s.dash = Smart<std::optional<DashPattern<double>>>::of(d);
  // An absolute value becomes a length with that abs and no em part. The dot stays marked as line
  // width instead of being replaced by 127, which would tie the pattern to this thickness.
  LengthStroke l = stroke_from_resolved(s);
  EXPECT_TRUE(l.paint.is_auto());
  EXPECT_EQ(l.thickness.custom->abs, 127);
  EXPECT_EQ(l.thickness.custom->em, 0);
  const DashPattern<Length>& ld = **l.dash.custom;
  EXPECT_TRUE(ld.array[0].line_width);
  EXPECT_EQ(ld.array[1].length.abs, 254);
  EXPECT_EQ(ld.phase.abs, 10);
}

TEST(ResolvedStroke, EqualityComparesPartsExactly) {
  AbsStroke a;
  // The comparison has no tolerance, so a difference of 1e-7 makes two strokes unequal. Null
  // equals null but not a stroke.
  a.thickness = Smart<double>::of(1);
  AbsStroke b = a;
  EXPECT_TRUE(resolved_stroke_eq(share_abs_stroke(a), share_abs_stroke(b)));
  b.thickness = Smart<double>::of(1.0000001);
  EXPECT_FALSE(resolved_stroke_eq(share_abs_stroke(a), share_abs_stroke(b)));
  EXPECT_FALSE(resolved_stroke_eq(share_abs_stroke(a), nullptr));
  EXPECT_TRUE(resolved_stroke_eq(nullptr, nullptr));
}

}  // namespace
