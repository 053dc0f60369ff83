// The resolver on family-neutral children: a stub finisher marks each cell
// with the number of the child it came from, so a test reads where every
// child landed.

// GCC 12 at -O2 takes the child lists built from braced variants here for
// uninitialized reads; clang and the sanitizers see none.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "orvel-library/layout/grid/grid_resolver.h"

#include "orvel-library/foundations/func.h"
#include "orvel-syntax/span.h"
#include "random_children.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace orvel::library;

namespace {

const Sizing kGridResolverAuto = Sizing::auto_();
Sizing grid_resolver_pt(double v) { return Sizing::of_rel(Rel{Length::pt(v), Ratio{}}); }

// One record for each successful finish_cell call, in call order, which is not the same as entry
// order.
struct Finished {
  uint64_t x, y;
  CellContext context;
};

// Stands in for the grid and table finishers. It passes the child's value through as the body,
// which is how a cell can be traced to its child, and a filler gets an empty Value that cannot be
// mistaken for a child number.
class StubFinisher final : public CellFinisher {
 public:
  SourceResult<Cell> finish_cell(Value cell, uint64_t x, uint64_t y, uint64_t, CellContext context) override {
    // The check comes before the record is added, so a cell that fails never appears in finished.
    if (fail_at && fail_at->first == x && fail_at->second == y)
      return support::err(error_at(77, "the fill function failed"));
    finished.push_back({x, y, context});
    Cell c;
    c.body = std::move(cell);
    return c;
  }
  Value new_default_cell() override { return Value(); }
  std::vector<Finished> finished;
  // Holds a cell position as column and row; while it is empty, no call fails.
  std::optional<std::pair<uint64_t, uint64_t>> fail_at;
};

// Child number k is marked by the integer k in the body and spans 100 + k.
int next_id = 0;
// Without x and y the cell is placed automatically. The counter advances at every call, including
// cells nested in a header or footer, so a child's number is its place in the written order, and
// an error at span 102 points to child 2.
PlaceableCell grid_resolver_cell(std::optional<uint64_t> x = {}, std::optional<uint64_t> y = {}, uint64_t colspan = 1,
                   uint64_t rowspan = 1) {
  int id = next_id++;
  return PlaceableCell{x, y, colspan, rowspan, Value::integer(id), SpanBits(100 + id)};
}
PlaceableCell span_cell(uint64_t colspan, uint64_t rowspan) { return grid_resolver_cell({}, {}, colspan, rowspan); }
// Leaving out y asks for an automatic line. The fixed span 500 lets a failure test tell a
// horizontal line's error from a cell's, whose spans start at 100.
LineItem hline(std::optional<uint64_t> y = {}, LineEdge position = LineEdge::Before, uint64_t start = 0,
               std::optional<uint64_t> end = {}) {
  return LineItem{true, y, start, end, nullptr, position, SpanBits(500)};
}
// As hline, but along a column and with span 600; it always starts at 0 and has no end.
LineItem vline(std::optional<uint64_t> x = {}, LineEdge position = LineEdge::Before) {
  return LineItem{false, x, 0, std::nullopt, nullptr, position, SpanBits(600)};
}
// The first field tells the two kinds of row group apart: false here, true for a footer. The items
// are built before the group, so their cells take the numbers they would have had outside it.
RowGroupChild header(std::vector<GridItem> items, uint32_t level = 1) {
  return RowGroupChild{false, level, true, SpanBits(700), std::move(items)};
}
// Takes a repeat flag instead of a level, since the tests vary whether a footer asks to be
// repeated; its level is fixed at 1.
RowGroupChild footer(std::vector<GridItem> items, bool repeat = true) {
  return RowGroupChild{true, 1, repeat, SpanBits(800), std::move(items)};
}

struct Setup {
  // Tests pass these by position: column count, rows, column gutter, row gutter. So {1, {}, {},
  // {2pt}} sets a row gutter, while {2, {}, {5pt}} sets a column gutter.
  Setup(size_t c, std::vector<Sizing> r = {}, std::vector<Sizing> cg = {}, std::vector<Sizing> rg = {})
      : columns(c), rows(std::move(r)), column_gutter(std::move(cg)), row_gutter(std::move(rg)) {}
  size_t columns;
  std::vector<Sizing> rows, column_gutter, row_gutter;
};

// The variant for tests that need the finisher afterwards, to read its records or make it fail.
// Without one, a local stub is used and its records are lost on return.
SourceResult<CellGrid> grid_resolver_resolve(Setup s, std::vector<ResolverChild> children, StubFinisher* finisher = nullptr) {
  ResolverInput in;
  in.columns.assign(s.columns, kGridResolverAuto);
  if (s.columns == 0) in.columns.clear();
  in.rows = s.rows;
  in.column_gutter = s.column_gutter;
  in.row_gutter = s.row_gutter;
  in.children = std::move(children);
  in.span = 1000;
  StubFinisher own;
  // The children were already built when the call was made, so this changes no number in them; it
  // only affects cells made later.
  next_id = 0;
  return resolve_cell_grid(std::move(in), finisher ? *finisher : own);
}

// Child number -> its cell position.
std::map<int64_t, std::pair<uint64_t, uint64_t>> placed(const CellGrid& g) {
  std::map<int64_t, std::pair<uint64_t, uint64_t>> out;
  // Entries leave out gutter tracks but cols counts them, so the content width has to be
  // recovered. Two columns with a gutter are three tracks, and 3 / 2 + 1 = 2. The minimum of 1
  // keeps the division below valid when there are no columns.
  uint64_t c = std::max<size_t>(1, g.has_gutter ? g.cols.size() / 2 + 1 : g.cols.size());
  // Merged positions are skipped, and so are fillers, whose body is not an integer. Only the cells
  // that came from numbered children are left.
  for (uint64_t i = 0; i < g.entries.size(); ++i)
    if (const Cell* cell = std::get_if<Cell>(&g.entries[i]); cell && cell->body.is(ValueKind::Int))
      out[cell->body.as_int()] = {i % c, i / c};
  return out;
}
using GridResolverP = std::pair<uint64_t, uint64_t>;

// Joins the first error's message and its hints with " | ", so that one string comparison checks
// the wording and the order of the hints together. Success gives a text that no expected failure
// matches.
std::string failure(const SourceResult<CellGrid>& r) {
  if (r) return "no failure";
  std::string out(r.error()[0].message.view());
  for (const DiagnosticHint& h : r.error()[0].hints) out += " | " + std::string(h.text.view());
  return out;
}

// The children are made in the order written, so their numbers follow it.
#define CHILDREN(...) ([&] { next_id = 0; return std::vector<ResolverChild>{__VA_ARGS__}; }())

// The usual entry for tests that look only at the grid. All columns are auto, and the element's
// span is 1000, which marks errors that belong to no child. It leaves next_id alone; CHILDREN
// resets it.
SourceResult<CellGrid> grid_resolver_run(Setup s, std::vector<ResolverChild> children) {
  ResolverInput in;
  in.columns.assign(s.columns, kGridResolverAuto);
  in.rows = s.rows;
  in.column_gutter = s.column_gutter;
  in.row_gutter = s.row_gutter;
  in.children = std::move(children);
  in.span = 1000;
  StubFinisher f;
  return resolve_cell_grid(std::move(in), f);
}

TEST(GridPlacement, AutomaticCellsFillRowsAndPadTheLast) {
  // Zero columns are treated as one, so three cells make three rows.
  auto g = grid_resolver_run({0}, CHILDREN(grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell()));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->cols.size(), 1u);
  EXPECT_EQ(g->rows.size(), 3u);

  // Five cells in two columns need three rows and one filler, hence six entries. Only a column
  // gutter is given, yet the rows get gutter tracks too: 3 + 2 = 5.
  auto five = grid_resolver_run({2, {}, {grid_resolver_pt(5)}}, CHILDREN(grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell()));
  ASSERT_TRUE(five);
  EXPECT_EQ(five->entries.size(), 6u);
  EXPECT_EQ(five->rows.size(), 5u);

  // The given rows set a minimum height: four rows of two columns make eight entries even though
  // the cells fill only the first row.
  auto rows = grid_resolver_run({2, {kGridResolverAuto, kGridResolverAuto, kGridResolverAuto, kGridResolverAuto}}, CHILDREN(grid_resolver_cell(), grid_resolver_cell()));
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->entries.size(), 8u);

  // With neither cells nor row sizes there is nothing to pad, so not even one row is made.
  auto empty = grid_resolver_run({3}, {});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->entries.empty());
  EXPECT_TRUE(empty->rows.empty());
}

// In three columns the 2 by 2 cell covers entries 0, 1, 3 and 4. Child 1 takes (2, 0), child 2 has
// to skip the covered start of row 1 and lands at (2, 1), and child 3 opens row 2.
TEST(GridPlacement, SpansMoveTheAutomaticPosition) {
  auto g = grid_resolver_run({3}, CHILDREN(span_cell(2, 2), grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell()));
  ASSERT_TRUE(g);
  EXPECT_EQ(placed(*g), (std::map<int64_t, GridResolverP>{{0, {0, 0}}, {1, {2, 0}}, {2, {2, 1}}, {3, {0, 2}}}));
  // Each covered position names the entry of the cell that covers it, here 0.
  for (uint64_t i : {1u, 3u, 4u}) EXPECT_EQ(std::get<Merged>(g->entries[i]).parent, 0u);

  // A cell covering both columns of two rows sends the next one straight to row 2.
  auto wide = grid_resolver_run({2}, CHILDREN(span_cell(2, 2), grid_resolver_cell()));
  ASSERT_TRUE(wide);
  EXPECT_EQ(placed(*wide)[1], GridResolverP(0, 2));
}

// Children 0 and 1 fill row 0. Child 2 asks for column 1 and finds it free in row 1. Child 3 asks
// for column 0 and also gets row 1, so the search is by column and does not continue from the
// place of the cell before it.
TEST(GridPlacement, AGivenColumnTakesTheFirstRowWhereItIsFree) {
  auto g = grid_resolver_run({2}, CHILDREN(grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell(1), grid_resolver_cell(0)));
  ASSERT_TRUE(g);
  EXPECT_EQ(placed(*g)[2], GridResolverP(1, 1));
  EXPECT_EQ(placed(*g)[3], GridResolverP(0, 1));
  // An explicit cell before automatic ones keeps its place; they go past it.
  auto first = grid_resolver_run({2}, CHILDREN(grid_resolver_cell(0, 0), grid_resolver_cell(), grid_resolver_cell()));
  ASSERT_TRUE(first);
  EXPECT_EQ(placed(*first), (std::map<int64_t, GridResolverP>{{0, {0, 0}}, {1, {1, 0}}, {2, {0, 1}}}));
}

// The children are kept as a function so that each case builds its own list, numbered from 0, just
// before it runs. The expected span then names the culprit: 100 plus the child's number for a
// cell, or the fixed span of a line or group.
struct FailCase {
  const char* name;
  size_t columns;
  std::function<std::vector<ResolverChild>()> children;
  std::string message;
  SpanBits span;
};

TEST(GridPlacement, PlacementFailuresNameTheCellAndPosition) {
  // Doubled, this is 2^63. As a row in two columns its entry index would be 2^64, which no longer
  // fits in 64 bits, so the overflow has to be caught before the cap is even compared.
  const uint64_t huge = uint64_t{1} << 62;
  // The cap cases sit on both sides of an overflow check: 4 columns by 300000 rows is 1200000
  // positions, and 1024 by 1025 is 1049600, both just above 1048576. With two cells in the way,
  // the message names the one first in row order, (1, 0), although (1, 1) was placed earlier.
  const FailCase cases[] = {
      {"a full row", 2, [] { return CHILDREN(grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell({}, 0)); },
       "cell could not be placed in row 0 because it was full | try specifying your cells in a different order", 102},
      {"an invalid column", 3, [] { return CHILDREN(grid_resolver_cell(3)); }, "cell could not be placed at invalid column 3", 100},
      {"an invalid column with a row", 3, [] { return CHILDREN(grid_resolver_cell(4, 1)); },
       "cell could not be placed at invalid column 4", 100},
      {"a colspan past the last column", 4, [] { return CHILDREN(grid_resolver_cell(2, 0, 3)); },
       "cell's colspan would cause it to exceed the available column(s) | try placing the cell in another position "
       "or reducing its colspan",
       100},
      {"two cells at one position", 2, [] { return CHILDREN(grid_resolver_cell(0, 0), grid_resolver_cell(0, 0)); },
       "attempted to place a second cell at column 0, row 0 | try specifying your cells in a different order", 101},
      {"a span over a placed cell", 2, [] { return CHILDREN(grid_resolver_cell(1, 1), grid_resolver_cell(0, 0, 2, 2)); },
       "cell would span a previously placed cell at column 1, row 1 | try specifying your cells in a different "
       "order or reducing the cell's rowspan or colspan",
       101},
      {"a span over two placed cells names the first row", 2,
       [] { return CHILDREN(grid_resolver_cell(1, 1), grid_resolver_cell(1, 0), grid_resolver_cell(0, 0, 2, 2)); },
       "cell would span a previously placed cell at column 1, row 0 | try specifying your cells in a different "
       "order or reducing the cell's rowspan or colspan",
       102},
      {"an explicit cell on an automatic one", 2, [] { return CHILDREN(grid_resolver_cell(), grid_resolver_cell(0, 0)); },
       "attempted to place a second cell at column 0, row 0 | try specifying your cells in a different order", 101},
      {"a row whose index overflows", 2, [=] { return CHILDREN(grid_resolver_cell(0, huge * 2)); }, "cell position too large", 100},
      {"a span whose end overflows", 2, [] { return CHILDREN(grid_resolver_cell(0, 0, 1, UINT64_MAX)); },
       "cell would span an exceedingly large position | try reducing the cell's rowspan or colspan", 100},
      // A grid holds at most 2^20 positions.
      {"a row beyond the position cap", 1, [] { return CHILDREN(grid_resolver_cell(0, uint64_t{1000000000000})); },
       "cell position too large", 100},
      {"a rowspan beyond the position cap", 4, [] { return CHILDREN(grid_resolver_cell({}, {}, 1, 300000)); },
       "cell position too large", 100},
      {"the first row past the cap", 1, [] { return CHILDREN(grid_resolver_cell(0, kMaxGridPositions)); },
       "cell position too large", 100},
      {"a full-width span past the cap", 1024, [] { return CHILDREN(span_cell(1024, 1025)); },
       "cell position too large", 100},
  };
  for (const FailCase& c : cases) {
    // The braces make a Setup with only the column count set, so no case here has gutters or given
    // rows.
    auto r = grid_resolver_run({c.columns}, c.children());
    EXPECT_EQ(failure(r), c.message) << c.name;
    // A result that succeeded has no error to read, so the span is compared only after a failure.
    if (!r) {
      EXPECT_EQ(r.error()[0].span, c.span) << c.name;
    }
  }
}

// In two columns this many rows need two positions more than the cap. No child is to blame, so the
// error carries the element's span, 1000.
TEST(GridPlacement, TooManyTrackRowsFailAtTheElement) {
  std::vector<Sizing> rows(kMaxGridPositions / 2 + 1, kGridResolverAuto);
  auto r = grid_resolver_run({2, rows}, {});
  EXPECT_EQ(failure(r), "too many rows were specified");
  if (!r) {
    EXPECT_EQ(r.error()[0].span, 1000u);
  }
}

TEST(GridPlacement, AFinishingFailureStopsTheResolution) {
  StubFinisher f;
  // Six cells in three columns put the last one at column 2, row 1, so the failure comes from a
  // written cell.
  f.fail_at = {2, 1};
  auto r = grid_resolver_resolve({3}, CHILDREN(grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell()), &f);
  EXPECT_EQ(failure(r), "the fill function failed");
  // A default cell is finished the same way.
  StubFinisher g;
  // Child 6 takes column 0 of row 2, which makes column 1 of that row the first filler.
  g.fail_at = {1, 2};
  auto d = grid_resolver_resolve({3}, CHILDREN(grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell()), &g);
  EXPECT_EQ(failure(d), "the fill function failed");
}

// The seven written cells are finished first, as calls 0 to 6, so call 7 is the first filler, at
// (1, 2). Its role is Auto, which lets a finisher tell a filler from a written data cell.
TEST(GridPlacement, EmptyPositionsGetDefaultCellsAtTheirPlace) {
  StubFinisher f;
  auto g = grid_resolver_resolve({3, {kGridResolverAuto, kGridResolverAuto, kGridResolverAuto}}, CHILDREN(grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell()), &f);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->entries.size(), 9u);
  const Finished& seventh = f.finished[7];
  EXPECT_EQ(seventh.x, 1u);
  EXPECT_EQ(seventh.y, 2u);
  EXPECT_EQ(seventh.context.role, CellRole::Auto);
  EXPECT_EQ(f.finished[0].context.role, CellRole::Data);
}

// Track ranges include their start and exclude their end, so {0, 1} is row 0 alone.
TEST(GridHeaders, AHeaderStartsAtTheFirstEmptyRow) {
  auto first = grid_resolver_run({2}, CHILDREN(header({grid_resolver_cell()}), grid_resolver_cell()));
  ASSERT_TRUE(first);
  ASSERT_EQ(first->headers.size(), 1u);
  EXPECT_EQ(first->headers[0].inner.range, (TrackRange{0, 1}));

  // Children 0 to 2 fill row 0 and half of row 1. The header does not share a partly filled row,
  // so it goes to row 2, and child 4 continues below it in row 3 rather than in the free half of
  // row 1.
  auto after = grid_resolver_run({2}, CHILDREN(grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell(), header({grid_resolver_cell()}), grid_resolver_cell()));
  ASSERT_TRUE(after);
  EXPECT_EQ(after->headers[0].inner.range, (TrackRange{2, 3}));
  EXPECT_EQ(placed(*after)[4], GridResolverP(0, 3));
}

// The header holds no child, so the cell after it is number 0, and it lands in row 1 because row 0
// is taken all the same.
TEST(GridHeaders, AnEmptyHeaderTakesOneRowWithOneEmptyCell) {
  StubFinisher f;
  auto g = grid_resolver_resolve({2}, CHILDREN(header({}, 3), grid_resolver_cell()), &f);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->headers[0].inner.range, (TrackRange{0, 1}));
  EXPECT_EQ(placed(*g)[0], GridResolverP(0, 1));
  // The empty cell is a level-1 header cell whatever the header's level.
  EXPECT_EQ(f.finished[0].context.role, CellRole::Header);
  EXPECT_EQ(f.finished[0].context.level, 1u);
  // The second call is already for the outside cell: fillers, such as the one completing row 0,
  // are finished after the placed cells.
  EXPECT_EQ(f.finished[1].context.role, CellRole::Data);
}

// Cells with a fixed position do not move the automatic one. The cells after the header start at
// row 0, fill rows 0 and 1, and then step over the header's row 2 to row 3.
TEST(GridHeaders, ExplicitHeaderCellsLeaveTheAutomaticPosition) {
  auto g = grid_resolver_run({2}, CHILDREN(header({grid_resolver_cell(0, 2), grid_resolver_cell(1, 2)}), grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell()));
  ASSERT_TRUE(g);
  EXPECT_EQ(placed(*g)[2], GridResolverP(0, 0));
  EXPECT_EQ(placed(*g)[5], GridResolverP(1, 1));
  EXPECT_EQ(placed(*g)[6], GridResolverP(0, 3));  // row 2 is the header's
}

// The role and level come from the group the cell is in, and a cell between the groups gets Data.
TEST(GridHeaders, CellsInHeadersGetTheirRole) {
  StubFinisher f;
  auto g = grid_resolver_resolve({1}, CHILDREN(header({grid_resolver_cell()}, 2), grid_resolver_cell(), footer({grid_resolver_cell()})), &f);
  ASSERT_TRUE(g);
  EXPECT_EQ(f.finished[0].context.role, CellRole::Header);
  EXPECT_EQ(f.finished[0].context.level, 2u);
  EXPECT_EQ(f.finished[1].context.role, CellRole::Data);
  EXPECT_EQ(f.finished[2].context.role, CellRole::Footer);
}

// Some cases break more than one rule, and the expected text fixes which is reported. In "a cell
// reaching into a header" child 3 also sits on child 0, but the header conflict is named. Errors
// about the footer as a whole carry its span 800, those about a single cell carry the cell's.
TEST(GridHeaders, RowGroupFailures) {
  const FailCase cases[] = {
      {"a second footer", 2, [] { return CHILDREN(footer({grid_resolver_cell()}), footer({grid_resolver_cell()})); },
       "cannot have more than one footer", 800},
      {"a cell in a header's row", 2, [] { return CHILDREN(header({grid_resolver_cell()}), grid_resolver_cell({}, 0)); },
       "cell would conflict with header also spanning row 0 | try moving the cell or the header", 101},
      {"a cell reaching into a header", 2, [] { return CHILDREN(grid_resolver_cell(), grid_resolver_cell(), header({grid_resolver_cell()}), grid_resolver_cell(0, 0, 1, 2)); },
       "cell would conflict with header also spanning row 1 | try moving the cell or the header", 103},
      {"a header cell on a filled row", 2, [] { return CHILDREN(grid_resolver_cell(), header({grid_resolver_cell(0, 0)})); },
       "cell would cause header to expand to non-empty row 0 | try moving its cells to available rows", 101},
      {"a footer cell above its first row", 1, [] { return CHILDREN(grid_resolver_cell(), footer({grid_resolver_cell(0, 0)})); },
       "cell would cause footer to expand to non-empty row 0 | try moving its cells to available rows", 101},
      {"a cell in the footer's rows", 1, [] { return CHILDREN(footer({grid_resolver_cell()}), grid_resolver_cell(0, 0)); },
       "cell would conflict with footer also spanning row 0 | try reducing the cell's rowspan or moving the footer",
       101},
      {"cells after the footer", 2, [] { return CHILDREN(grid_resolver_cell(), footer({grid_resolver_cell()}), grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell()); },
       "footer must end at the last row", 800},
  };
  for (const FailCase& c : cases) {
    auto r = grid_resolver_run({c.columns}, c.children());
    EXPECT_EQ(failure(r), c.message) << c.name;
    if (!r) {
      EXPECT_EQ(r.error()[0].span, c.span) << c.name;
    }
  }
}

TEST(GridHeaders, AutomaticCellsSkipHeaderAndFooterRows) {
  // Child 1 also avoids the header and takes row 1, so when child 3 searches column 0, rows 0, 1
  // and 2 are all unavailable.
  auto g = grid_resolver_run({1}, CHILDREN(header({grid_resolver_cell()}), grid_resolver_cell(0), footer({grid_resolver_cell(0, 2)}), grid_resolver_cell(0)));
  // The column-only cell after the footer skips rows 0 (header) and 2
  // (footer) and lands in row 3, so the footer is not last.
  EXPECT_EQ(failure(g), "footer must end at the last row");
}

// A run of headers, one row each, given by their levels; short_lived holds one expected value for
// each header in the same order.
struct LevelCase {
  std::vector<uint32_t> levels;
  bool body_after;
  std::vector<bool> short_lived;
};

TEST(GridHeaders, ShortLivedHeadersAreFollowedAtOnceByNoDeeperHeader) {
  // With levels 1 then 2 the second header is deeper, so the first lives on beside it. With 2 then
  // 1, or 1 then 1, the next header replaces the first at once. A lone header with nothing below
  // it is short-lived as well.
  const LevelCase cases[] = {
      {{1, 2}, true, {false, false}},
      {{2, 1}, true, {true, false}},
      {{1, 1}, true, {true, false}},
      {{1}, false, {true}},
  };
  for (const LevelCase& c : cases) {
    std::vector<ResolverChild> children;
    // This list is built by hand rather than with CHILDREN, so the numbering has to be reset here.
    next_id = 0;
    for (uint32_t level : c.levels) children.push_back(header({grid_resolver_cell()}, level));
    if (c.body_after) children.push_back(grid_resolver_cell());
    auto g = grid_resolver_run({1}, std::move(children));
    ASSERT_TRUE(g);
    for (size_t k = 0; k < c.levels.size(); ++k) EXPECT_EQ(g->headers[k].inner.short_lived, c.short_lived[k]) << k;
  }
  // A footer directly below counts like the end of the grid: no body row follows the header.
  auto footed = grid_resolver_run({1}, CHILDREN(header({grid_resolver_cell()}), footer({grid_resolver_cell()})));
  ASSERT_TRUE(footed);
  EXPECT_TRUE(footed->headers[0].inner.short_lived);
}

// Five rows with four gutters are nine tracks. The header on row 0 owns track 0 and the gutter
// below it, giving {0, 2}. The footer's row is track 8, and it also takes the gutter above, so it
// starts at 7.
TEST(GridHeaders, WithGuttersRangesCoverTheGutterBetween) {
  auto g = grid_resolver_run({1, {}, {}, {grid_resolver_pt(2)}}, CHILDREN(header({grid_resolver_cell()}), grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell(), footer({grid_resolver_cell()})));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->rows.size(), 9u);
  EXPECT_EQ(g->headers[0].inner.range, (TrackRange{0, 2}));
  EXPECT_EQ(g->footer->inner.start, 7u);
  EXPECT_EQ(g->footer->inner.end, 9u);
  // A header directly above the footer keeps the gutter between.
  auto tight = grid_resolver_run({1, {}, {}, {grid_resolver_pt(2)}}, CHILDREN(header({grid_resolver_cell()}), footer({grid_resolver_cell()})));
  ASSERT_TRUE(tight);
  EXPECT_EQ(tight->headers[0].inner.range, (TrackRange{0, 2}));
  EXPECT_EQ(tight->footer->inner.start, 2u);
  EXPECT_EQ(tight->footer->inner.end, 3u);
  // A header that ends on the last row ends at the last track.
  auto last = grid_resolver_run({1, {}, {}, {grid_resolver_pt(2)}}, CHILDREN(grid_resolver_cell(), header({grid_resolver_cell()})));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->headers[0].inner.range, (TrackRange{2, 3}));
}

// Repeating needs body cells to repeat under. With just a header and a footer the request is
// dropped, and a footer that did not ask is never repeated.
TEST(GridHeaders, AFooterRepeatsOnlyWithCellsOutsideTheGroups) {
  auto only = grid_resolver_run({1}, CHILDREN(header({grid_resolver_cell()}), footer({grid_resolver_cell()}, true)));
  ASSERT_TRUE(only);
  EXPECT_FALSE(only->footer->repeated);
  auto body = grid_resolver_run({1}, CHILDREN(grid_resolver_cell(), footer({grid_resolver_cell()}, true)));
  ASSERT_TRUE(body);
  EXPECT_TRUE(body->footer->repeated);
  auto off = grid_resolver_run({1}, CHILDREN(grid_resolver_cell(), footer({grid_resolver_cell()}, false)));
  ASSERT_TRUE(off);
  EXPECT_FALSE(off->footer->repeated);
}

// Whether the last row is half full or full, the line lands on boundary 2: the third and the
// fourth cell are both in row 1. With no cell before it, the line goes to boundary 0. The outer
// list is indexed by boundary, so its size is the highest boundary used plus one.
TEST(GridLines, AutomaticHorizontalLinesGoBelowTheLastAutomaticCell) {
  auto three = grid_resolver_run({2}, CHILDREN(grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell(), hline()));
  auto four = grid_resolver_run({2}, CHILDREN(grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell(), hline()));
  auto none = grid_resolver_run({2}, CHILDREN(hline(), grid_resolver_cell()));
  ASSERT_TRUE(three && four && none);
  EXPECT_EQ(three->hlines.size(), 3u);
  EXPECT_EQ(three->hlines[2].size(), 1u);
  EXPECT_EQ(four->hlines.size(), 3u);
  EXPECT_EQ(none->hlines[0].size(), 1u);
  // Row 1 holds only merged positions: the line and the next cell go below.
  auto merged = grid_resolver_run({2}, CHILDREN(span_cell(1, 2), span_cell(1, 2), hline(), grid_resolver_cell()));
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->hlines.size(), 3u);
  EXPECT_EQ(placed(*merged)[2], GridResolverP(0, 2));
}

// After two cells the line is on boundary 2, to the right of column 1. After three it is on
// boundary 3, the end border of the grid, which is allowed.
TEST(GridLines, AutomaticVerticalLinesGoAfterTheLastAutomaticCell) {
  auto two = grid_resolver_run({3}, CHILDREN(grid_resolver_cell(), grid_resolver_cell(), vline()));
  auto none = grid_resolver_run({3}, CHILDREN(vline(), grid_resolver_cell()));
  auto full = grid_resolver_run({3}, CHILDREN(grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell(), vline()));
  ASSERT_TRUE(two && none && full);
  EXPECT_EQ(two->vlines.size(), 3u);
  EXPECT_EQ(none->vlines.size(), 1u);
  EXPECT_EQ(full->vlines.size(), 4u);
  EXPECT_EQ(full->vlines[3][0].index, 3u);
}

TEST(GridLines, AnAutomaticLineFirstInAHeaderTakesTheHeadersRow) {
  // The header's cell sits below its first available row; the line given
  // before it moves down with the header.
  auto g = grid_resolver_run({1}, CHILDREN(grid_resolver_cell(), header({hline(), grid_resolver_cell(0, 3)})));
  ASSERT_TRUE(g);
  // The first available row for the header was 1, but its cell fixes row 3, so the line is
  // expected at boundary 3 and the list has four places.
  ASSERT_EQ(g->hlines.size(), 4u);
  EXPECT_EQ(g->hlines[3].size(), 1u);
  // A line after the group's first automatic cell keeps its own row.
  auto after = grid_resolver_run({1}, CHILDREN(grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell(), header({hline(), grid_resolver_cell(), hline()}), grid_resolver_cell()));
  ASSERT_TRUE(after);
  ASSERT_EQ(after->hlines.size(), 5u);
  EXPECT_EQ(after->hlines[3].size(), 1u);
  EXPECT_EQ(after->hlines[4].size(), 1u);
}

// There is one boundary more than there are rows, so a line may sit on the last one, but only with
// position Before, because no row follows to have a bottom edge. The limit counts rows after
// placement: three cells in one column allow y up to 3, so 4 is refused.
TEST(GridLines, BorderRulesAndNormalisation) {
  const FailCase cases[] = {
      {"bottom at the bottom border", 1, [] { return CHILDREN(grid_resolver_cell(), hline(1, LineEdge::After)); },
       "cannot place horizontal line at the 'bottom' position of the bottom border (y = 1) | set the line's position "
       "to 'top' or place it at a smaller 'y' index",
       500},
      {"a row past the border", 1, [] { return CHILDREN(grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell(), hline(4)); },
       "cannot place horizontal line at invalid row 4", 500},
      {"end at the end border", 2, [] { return CHILDREN(vline(2, LineEdge::After)); },
       "cannot place vertical line at the 'end' position of the end border (x = 2) | set the line's position to "
       "'start' or place it at a smaller 'x' index",
       600},
      {"a column past the border", 2, [] { return CHILDREN(vline(3)); },
       "cannot place vertical line at invalid column 3", 600},
      {"an end before the start", 2, [] { return CHILDREN(hline(0, LineEdge::Before, 3, 2)); },
       "line cannot end before it starts", 500},
  };
  for (const FailCase& c : cases) {
    auto r = grid_resolver_run({c.columns}, c.children());
    EXPECT_EQ(failure(r), c.message) << c.name;
    if (!r) {
      EXPECT_EQ(r.error()[0].span, c.span) << c.name;
    }
  }
  // The counterpart of the first failure: the same border is accepted with position Before.
  EXPECT_TRUE(grid_resolver_run({1}, CHILDREN(grid_resolver_cell(), hline(1, LineEdge::Before))));
  // A start beyond the last column is accepted as long as no end contradicts it.
  EXPECT_TRUE(grid_resolver_run({1}, CHILDREN(hline(0, LineEdge::Before, 3))));

  // Without gutters the bottom of row 1 and the top of row 2 are one place, so the line is stored
  // once, as boundary 2 with position Before.
  auto plain = grid_resolver_run({1}, CHILDREN(grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell(), hline(1, LineEdge::After)));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->hlines.size(), 3u);
  EXPECT_EQ(plain->hlines[2][0].position, LineEdge::Before);
  // With gutters the two edges are apart, so the line stays at index 1 as After. The given column
  // gutter is enough for this.
  auto gutter = grid_resolver_run({1, {}, {grid_resolver_pt(1)}}, CHILDREN(grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell(), hline(1, LineEdge::After)));
  ASSERT_TRUE(gutter);
  EXPECT_EQ(gutter->hlines.size(), 2u);
  EXPECT_EQ(gutter->hlines[1][0].position, LineEdge::After);
  // Row 1 is now the last row and has no gutter below it, so the line moves to the bottom border
  // even though the grid has gutters.
  auto last = grid_resolver_run({1, {}, {grid_resolver_pt(1)}}, CHILDREN(grid_resolver_cell(), grid_resolver_cell(), hline(1, LineEdge::After)));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->hlines.size(), 3u);
  EXPECT_EQ(last->hlines[2][0].position, LineEdge::Before);
}

// The lines come before the cells and name a row that exists only once all three cells are placed.
// They differ in their start, which shows that the order given is the order kept.
TEST(GridLines, LinesAtOneBoundaryKeepTheirOrder) {
  auto g = grid_resolver_run({2}, CHILDREN(LineItem{true, 1, 0, {}, nullptr, LineEdge::Before, 1},
                             LineItem{true, 1, 1, {}, nullptr, LineEdge::Before, 2},
                             LineItem{true, 1, 2, {}, nullptr, LineEdge::Before, 3}, grid_resolver_cell(), grid_resolver_cell(), grid_resolver_cell()));
  ASSERT_TRUE(g);
  ASSERT_EQ(g->hlines.size(), 2u);
  EXPECT_TRUE(g->hlines[0].empty());
  ASSERT_EQ(g->hlines[1].size(), 3u);
  for (uint64_t k = 0; k < 3; ++k) EXPECT_EQ(g->hlines[1][k].start, k);
}

TEST(GridDropCapital, TwoColumnsWithAGutterMakeOneRow) {
  // Filled in by hand because Setup can only make auto columns, and this grid needs a fixed and a
  // fractional one.
  ResolverInput in;
  in.columns = {grid_resolver_pt(24), Sizing::of_fr(Fr{1})};
  in.column_gutter = {grid_resolver_pt(2)};
  next_id = 0;
  in.children = {grid_resolver_cell(), grid_resolver_cell()};
  StubFinisher f;
  auto g = resolve_cell_grid(std::move(in), f);
  ASSERT_TRUE(g);
  // The gutter stands between the two columns as a track of its own; there is one row, so no row
  // gutter is added.
  EXPECT_EQ(g->cols, (std::vector<Sizing>{grid_resolver_pt(24), grid_resolver_pt(2), Sizing::of_fr(Fr{1})}));
  EXPECT_EQ(g->rows, (std::vector<Sizing>{kGridResolverAuto}));
  EXPECT_EQ(placed(*g), (std::map<int64_t, GridResolverP>{{0, {0, 0}}, {1, {1, 0}}}));
}

TEST(GridErrorTrace, ErrorsFromOutsideTheElementGetOneCallEntry) {
  using orvel::syntax::FileId;
  using orvel::syntax::Span;
  // Raw byte ranges resolve without a world.
  SpanBits elem = Span::from_range(FileId{1}, 10, 100).raw();
  DiagList errors;
  // The element covers bytes 10 to 100 of file 1. The four spans lie inside it, in another file at
  // the same offsets, partly past its end, and nowhere at all. Only the first counts as inside the
  // call, so overlapping is not enough.
  for (SpanBits s : {Span::from_range(FileId{1}, 20, 30).raw(), Span::from_range(FileId{2}, 20, 30).raw(),
                     Span::from_range(FileId{1}, 90, 110).raw(), kDetachedSpan}) {
    Diagnostic d;
    d.span = s;
    d.message = "cell position too large";
    errors.push_back(d);
  }
  EngineContext engine;
  DiagList traced = trace_grid_errors(engine, errors, "table", elem);
  EXPECT_TRUE(traced[0].trace.empty());  // inside the call
  // Each of the other three gets exactly one entry, naming the element and pointing at its span.
  for (size_t k = 1; k < 4; ++k) {
    ASSERT_EQ(traced[k].trace.size(), 1u) << k;
    EXPECT_EQ(traced[k].trace[0].text.view(), "table");
    EXPECT_EQ(traced[k].trace[0].span, elem);
  }
  // An element without a source range leaves the errors as they are.
  DiagList untouched = trace_grid_errors(engine, errors, "grid", kDetachedSpan);
  // The same list is used again, so this also shows that the first call added its entries to the
  // returned list and not to the one passed in.
  for (const Diagnostic& d : untouched) EXPECT_TRUE(d.trace.empty());
}

// Random children through the resolver: the grid is a complete rectangle
// whose merged positions name covering cells, or a listed failure.
TEST(GridProperty, RandomChildrenGiveACompleteGridOrAListedError) {
  // The seed is fixed, so a failing round comes back on the next run. All rounds draw from this
  // one generator, so a round can be reached again only by running the ones before it.
  std::mt19937_64 rng(20261216);
  // n must not be 0, as it is the divisor; the results run from 0 to n - 1.
  auto pick = [&](uint64_t n) { return rng() % n; };
  for (int round = 0; round < 3000; ++round) {
    ResolverInput in = grid_test::random_input(pick);
    // Read before the input is moved away in the resolve call below. Zero columns count as one, as
    // the resolver treats them.
    uint64_t c = std::max<size_t>(in.columns.size(), 1);
    grid_test::PlainFinisher f;
    auto g = resolve_cell_grid(std::move(in), f);
    // Both outcomes go through the check: a success must be a complete grid of width c, and a
    // failure must carry one of the expected messages. An empty result means no problem was found.
    auto problem = grid_test::check_resolution(g, c);
    ASSERT_FALSE(problem) << *problem << " in round " << round;
  }
}

}  // namespace
