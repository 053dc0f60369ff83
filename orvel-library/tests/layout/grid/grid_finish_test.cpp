// Resolving grid and table elements: each cell's own settings and the set
// rules for cells combined with the grid's per-cell settings, strokes made
// absolute, breakability decided and the results written into the cell.
#include <gtest/gtest.h>

#include "../../layout/elem_call.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/layout/grid/cell_grid.h"
#include "orvel-library/layout/grid/grid.h"
#include "orvel-library/model/table.h"
#include "orvel-library/text/font_props.h"
#include "orvel-library/text/lang.h"
#include "orvel-library/text/text_elem.h"
#include "../../foundations/value_makers.h"

using namespace orvel::library;
using orvel::library::testing::construct_elem;
using orvel::library::testing::make_args;
using orvel::library::testing::set_elem;

namespace {

using orvel::library::testing::pt;
// The fourth component is fixed at 1, so colours differ only in the three values passed and can be
// compared with paint_eq against a second call with the same numbers.
Value grid_finish_color(float r, float g, float b) {
  Color c;
  c.process = ProcessColor{ColorSpace::Rgb, {r, g, b, 1}};
  return Value::color(c);
}
using orvel::library::testing::text;
Value grid_finish_align(Alignment a) { return alignment_into_value(a); }

// A nullptr key marks a positional argument, and positional items keep the order in which they are
// listed, which decides where automatic cells land. A failed construction is reported with EXPECT,
// so the test goes on with an empty Value instead of stopping here.
Value grid_finish_make(const ElementRecord& rec, std::initializer_list<std::pair<const char*, Value>> items) {
  auto v = construct_elem(rec, make_args(items));
  EXPECT_TRUE(v.ok()) << (v ? "" : v.error()[0].message.str());
  return v ? *v : Value();
}

// Runs one element through resolution and reads the grid back out of the element itself, since the
// resolve functions return only success or errors. The element is the function's own parameter, so
// a caller can resolve the same Value again under another style chain. A failure returns the
// diagnostics before the element is looked at.
template <class E>
SourceResult<CellGridPtr> grid_finish_resolve(Value elem, const StyleChain& chain = StyleChain()) {
  EngineContext engine;
  // This is an ordinary conditional, so both calls are compiled for either E and must keep the
  // same signature. Tables enter through derive_table_grid, grids through resolve_grid_elem.
  SourceResult<void> done = std::is_same_v<E, TableElem> ? derive_table_grid(elem, engine, chain)
                                                          : resolve_grid_elem(elem, engine, chain);
  if (!done) return support::err(done.error());
  // The cast is unchecked: E has to be the type of the element that was passed in.
  const E& out = static_cast<const E&>(*elem.as_content().header);
  EXPECT_TRUE(out.grid.has_value());
  return *out.grid;
}

// Entries run row by row, so with three columns index 7 is column 1, row 2. std::get throws when
// the entry is a Merged position, so callers must pass the index of a real cell.
const Cell& cell_at(const CellGrid& g, size_t i) { return std::get<Cell>(g.entries[i]); }
// After resolution the cell's body holds the cell element with the combined settings written into
// it, and the tests read those fields here. C must be GridCell for a grid and TableCell for a
// table, as the cast does not check. The reference lives only as long as the body keeps the
// element.
template <class C>
const C& grid_finish_elem_of(const Cell& c) {
  return static_cast<const C&>(*c.body.as_content().header);
}

// Needs a side that has a stroke and a thickness that is set, because both are dereferenced. The
// stored value is in layout units; dividing by kUnitsPerPt gives points, so 2pt reads as 2.
double thickness_pt(const ResolvedStroke& s) { return *s->stroke.thickness.custom / kUnitsPerPt; }

// With nothing set on the cell, all four sides still get a stroke, but one whose paint and
// thickness stay auto. That differs from having no stroke, which the plain grid test expects.
TEST(GridFinish, APlainTableCellTakesTheTableDefaults) {
  auto g = grid_finish_resolve<TableElem>(grid_finish_make(element_record<TableElem>(), {{nullptr, text("a")}}));
  ASSERT_TRUE(g) << g.error()[0].message.str();
  const Cell& c = cell_at(**g, 0);
  EXPECT_FALSE(c.fill);
  for (const ResolvedStroke* s : {&c.stroke.left, &c.stroke.top, &c.stroke.right, &c.stroke.bottom}) {
    ASSERT_TRUE(*s);
    EXPECT_TRUE((*s)->stroke.paint.is_auto());
    EXPECT_TRUE((*s)->stroke.thickness.is_auto());
  }
  // The flags record what the cell itself set, so strokes coming from the table's default leave
  // them false.
  EXPECT_EQ(c.stroke_overridden, Sides<bool>::splat(false));
  EXPECT_TRUE(c.breakable);
  const TableCell& cell = grid_finish_elem_of<TableCell>(c);
  ASSERT_TRUE(cell.inset && cell.inset->custom);
  // The table default of 5pt is written into the cell on every side, so later steps need not go
  // back to the table for it.
  EXPECT_EQ(*cell.inset->custom, SidesRel::splat(OptRel{Rel{Length::pt(5), Ratio{}}}));
  EXPECT_EQ(cell.x->custom, 0u);
  EXPECT_EQ(cell.y->custom, 0u);
  EXPECT_EQ(cell.kind->custom, CellKind::data());
}

// The grid's counterpart to the table defaults. The inset is still written as a custom value, with
// no side set, rather than left auto.
TEST(GridFinish, APlainGridCellHasNoInsetAndNoStrokes) {
  auto g = grid_finish_resolve<GridElem>(grid_finish_make(element_record<GridElem>(), {{nullptr, text("a")}}));
  ASSERT_TRUE(g);
  const Cell& c = cell_at(**g, 0);
  EXPECT_FALSE(c.stroke.left || c.stroke.top || c.stroke.right || c.stroke.bottom);
  EXPECT_TRUE(c.breakable);
  const GridCell& cell = grid_finish_elem_of<GridCell>(c);
  EXPECT_EQ(*cell.inset->custom, SidesRel{});
}

// Checks the order of precedence. An explicit none on the cell beats the table's red and leaves no
// fill, while auto means "not set here" and lets the red through. The second half puts a blue set
// rule between the two, and it wins over the table's argument.
TEST(GridFinish, FillsComeFromTheCellThenTheSetRuleThenTheTable) {
  const ElementRecord& table = element_record<TableElem>();
  const ElementRecord& cell = element_record<TableCell>();
  // An empty Value is none, which counts as a choice; leaving the argument out would not.
  Value none_cell = grid_finish_make(cell, {{nullptr, text("a")}, {"fill", Value()}});
  Value auto_cell = grid_finish_make(cell, {{nullptr, text("b")}, {"fill", Value::auto_()}});
  auto g = grid_finish_resolve<TableElem>(grid_finish_make(table, {{"fill", grid_finish_color(1, 0, 0)}, {nullptr, none_cell}, {nullptr, auto_cell}}));
  ASSERT_TRUE(g);
  EXPECT_FALSE(cell_at(**g, 0).fill);
  ASSERT_TRUE(cell_at(**g, 1).fill);
  EXPECT_TRUE(paint_eq(*cell_at(**g, 1).fill, *cast_paint(grid_finish_color(1, 0, 0))));

  // The rule targets the cell element, and it reaches the bare text child below because that child
  // is wrapped in a cell during resolution.
  auto rule = set_elem(cell, make_args({{"fill", grid_finish_color(0, 0, 1)}}));
  ASSERT_TRUE(rule);
  StyleChain chain(*rule);
  auto ruled = grid_finish_resolve<TableElem>(grid_finish_make(table, {{"fill", grid_finish_color(1, 0, 0)}, {nullptr, text("c")}}), chain);
  ASSERT_TRUE(ruled);
  EXPECT_TRUE(paint_eq(*cell_at(**ruled, 0).fill, *cast_paint(grid_finish_color(0, 0, 1))));
}

// Strokes fold field by field within a side. The cell gives only a paint for its bottom, so that
// side ends up red with the table's 2pt thickness, and the other sides keep the table's stroke
// with an auto paint.
TEST(GridFinish, ACellStrokeSideFoldsOverTheTableStroke) {
  const ElementRecord& table = element_record<TableElem>();
  const ElementRecord& cell = element_record<TableCell>();
  OrderedMap<Value> bottom;
  bottom.insert(Str("bottom"), grid_finish_color(1, 0, 0));
  Value red_bottom = grid_finish_make(cell, {{nullptr, text("a")}, {"stroke", make_dict(bottom)}});
  auto g = grid_finish_resolve<TableElem>(grid_finish_make(table, {{"stroke", pt(2)}, {nullptr, red_bottom}}));
  ASSERT_TRUE(g) << g.error()[0].message.str();
  const Cell& c = cell_at(**g, 0);
  EXPECT_EQ(thickness_pt(c.stroke.bottom), 2);
  EXPECT_TRUE(c.stroke.bottom->stroke.paint.custom.has_value());
  EXPECT_EQ(thickness_pt(c.stroke.left), 2);
  EXPECT_TRUE(c.stroke.left->stroke.paint.is_auto());
  // The sides are listed as left, top, right, bottom, so only the bottom counts as overridden by
  // the cell.
  EXPECT_EQ(c.stroke_overridden, (Sides<bool>{false, false, false, true}));

  OrderedMap<Value> top;
  // A none side removes the table's stroke there.
  top.insert(Str("top"), Value());
  Value no_top = grid_finish_make(cell, {{nullptr, text("b")}, {"stroke", make_dict(top)}});
  auto t = grid_finish_resolve<TableElem>(grid_finish_make(table, {{"stroke", pt(1)}, {nullptr, no_top}}));
  ASSERT_TRUE(t);
  const Cell& d = cell_at(**t, 0);
  EXPECT_FALSE(d.stroke.top);
  // Taking a stroke away does not count as overriding it: the flag stays false even for the top
  // side.
  EXPECT_EQ(d.stroke_overridden, Sides<bool>::splat(false));
  // The element keeps the folded sides too: the top is an explicit none, and the left carries the
  // table's 1pt as an absolute length.
  const StrokeSides& written = *grid_finish_elem_of<TableCell>(d).stroke;
  EXPECT_TRUE(written.top.is_none());
  ASSERT_TRUE(written.left.stroke());
  EXPECT_EQ(written.left.stroke()->thickness.custom->abs, Length::pt(1).abs);
}

// The table stroke is 1em with no absolute part. Under a text size of 10pt it must come out as
// 10pt, which shows that the style chain is used when strokes are made absolute.
TEST(GridFinish, EmStrokesResolveAgainstTheTextSize) {
  Styles sized;
  sized.push_back(Style(text_property(text_field::kSize, TextSize{Length::pt(10)})));
  StyleChain chain(sized);
  auto g = grid_finish_resolve<TableElem>(
      grid_finish_make(element_record<TableElem>(), {{"stroke", Value::length(Length{0, 1})}, {nullptr, text("a")}}), chain);
  ASSERT_TRUE(g);
  EXPECT_EQ(thickness_pt(cell_at(**g, 0).stroke.top), 10);
}

// One row layout and rowspan, with the breakability expected of the cell at entry 0. An empty
// row_gutter means the argument is not passed at all.
struct BreakCase {
  const char* name;
  std::vector<Value> rows;
  std::optional<Value> row_gutter;
  int64_t rowspan;
  bool breakable;
};

// A cell may break only if it touches an auto track. With rows 20pt and auto, a rowspan of 1 stays
// in the fixed row, while 2 reaches the auto row. With the single size 20pt and a rowspan of 3,
// rows 1 and 2 repeat 20pt, so nothing is auto. An auto gutter inside the span is enough to make
// the cell breakable between two fixed rows.
TEST(GridFinish, CellsSpanningOnlyFixedRowsDoNotBreak) {
  const BreakCase cases[] = {
      {"a fixed row", {pt(20), Value::auto_()}, std::nullopt, 1, false},
      {"into an auto row", {pt(20), Value::auto_()}, std::nullopt, 2, true},
      {"the last fixed size repeats", {pt(20)}, std::nullopt, 3, false},
      {"an auto gutter between fixed rows", {pt(20), pt(20)}, Value::auto_(), 2, true},
  };
  for (const BreakCase& c : cases) {
    EcoVec<Value> rows;
    for (const Value& r : c.rows) rows.push_back(r);
    Value cell = grid_finish_make(element_record<GridCell>(), {{nullptr, text("a")}, {"rowspan", Value::integer(c.rowspan)}});
    auto args = make_args({{"rows", Value::array(rows)}, {nullptr, cell}});
    // Appended only when the case has a gutter, so the other cases run with the element's own
    // default.
    if (c.row_gutter) args.items.push_back(Arg{Str("row-gutter"), *c.row_gutter, 30, 31});
    auto grid = construct_elem(element_record<GridElem>(), std::move(args));
    ASSERT_TRUE(grid) << c.name;
    auto g = grid_finish_resolve<GridElem>(*grid);
    ASSERT_TRUE(g) << c.name;
    EXPECT_EQ(cell_at(**g, 0).breakable, c.breakable) << c.name;
  }
}

// The two axes combine independently. Right on the cell and horizon on the grid give both, but
// when the two set the same axis, as center over left, the cell's value replaces the grid's.
TEST(GridFinish, AlignmentsCombineAxisByAxis) {
  Value right = grid_finish_make(element_record<GridCell>(), {{nullptr, text("a")}, {"align", grid_finish_align(Alignment::horizontal(HorizontalAlignment::Right))}});
  auto g = grid_finish_resolve<GridElem>(grid_finish_make(element_record<GridElem>(),
                                  {{"align", grid_finish_align(Alignment::vertical(VerticalAlignment::Horizon))}, {nullptr, right}}));
  ASSERT_TRUE(g);
  EXPECT_EQ(grid_finish_elem_of<GridCell>(cell_at(**g, 0)).align->custom,
            Alignment::both(HorizontalAlignment::Right, VerticalAlignment::Horizon));
  Value center = grid_finish_make(element_record<GridCell>(), {{nullptr, text("a")}, {"align", grid_finish_align(Alignment::horizontal(HorizontalAlignment::Center))}});
  auto h = grid_finish_resolve<GridElem>(grid_finish_make(element_record<GridElem>(),
                                  {{"align", grid_finish_align(Alignment::horizontal(HorizontalAlignment::Left))}, {nullptr, center}}));
  ASSERT_TRUE(h);
  EXPECT_EQ(grid_finish_elem_of<GridCell>(cell_at(**h, 0)).align->custom, Alignment::horizontal(HorizontalAlignment::Center));
}

// Insets also fold side by side: the cell's 2pt replaces the left side only, and the bottom keeps
// the 5pt table default.
TEST(GridFinish, AnInsetSideOfTheCellOverTheTableInset) {
  OrderedMap<Value> left;
  left.insert(Str("left"), pt(2));
  Value cell = grid_finish_make(element_record<TableCell>(), {{nullptr, text("a")}, {"inset", make_dict(left)}});
  auto g = grid_finish_resolve<TableElem>(grid_finish_make(element_record<TableElem>(), {{nullptr, cell}}));
  ASSERT_TRUE(g);
  const SidesRel& inset = *grid_finish_elem_of<TableCell>(cell_at(**g, 0)).inset->custom;
  EXPECT_EQ(inset.left, (OptRel{Rel{Length::pt(2), Ratio{}}}));
  EXPECT_EQ(inset.bottom, (OptRel{Rel{Length::pt(5), Ratio{}}}));
}

// Seven cells in three columns need three rows, so entries 7 and 8 are fillers. Entry 7 must be
// written as x = 7 % 3 = 1 and y = 7 / 3 = 2, just as a written cell would be.
TEST(GridFinish, DefaultCellsAreFinishedAtTheirPosition) {
  EcoVec<Value> cols;
  for (int i = 0; i < 3; ++i) cols.push_back(Value::auto_());
  auto g = grid_finish_resolve<GridElem>(grid_finish_make(element_record<GridElem>(),
                                  {{"columns", Value::array(cols)}, {nullptr, text("a")}, {nullptr, text("b")},
                                   {nullptr, text("c")}, {nullptr, text("d")}, {nullptr, text("e")},
                                   {nullptr, text("f")}, {nullptr, text("g")}}));
  ASSERT_TRUE(g);
  ASSERT_EQ((*g)->entries.size(), 9u);
  const GridCell& seventh = grid_finish_elem_of<GridCell>(cell_at(**g, 7));
  EXPECT_EQ(seventh.x->custom, 1u);
  EXPECT_EQ(seventh.y->custom, 2u);
}

// Filler cells are made with a span of one, whatever a cell set rule says:
// a colspan rule reaches the written cells only.
TEST(GridFinish, DefaultCellsIgnoreAColspanSetRule) {
  auto rule = set_elem(element_record<GridCell>(), make_args({{"colspan", Value::integer(2)}}));
  ASSERT_TRUE(rule);
  StyleChain chain(*rule);
  EcoVec<Value> cols;
  for (int i = 0; i < 3; ++i) cols.push_back(Value::auto_());
  // The cell is pinned to row 1, which leaves row 0 wholly to fillers, and it gives no colspan, so
  // the rule's 2 applies to it.
  Value written = grid_finish_make(element_record<GridCell>(), {{nullptr, text("z")}, {"x", Value::integer(0)}, {"y", Value::integer(1)}});
  auto g = grid_finish_resolve<GridElem>(grid_finish_make(element_record<GridElem>(), {{"columns", Value::array(cols)}, {nullptr, written}}), chain);
  ASSERT_TRUE(g);
  // Row 0 is three fillers; row 1 the written cell over two columns and one filler.
  ASSERT_EQ((*g)->entries.size(), 6u);
  for (size_t i : {0u, 1u, 2u, 5u}) {
    ASSERT_TRUE(std::holds_alternative<Cell>((*g)->entries[i])) << i;
    EXPECT_EQ(cell_at(**g, i).colspan, 1u) << i;
  }
  EXPECT_EQ(cell_at(**g, 3).colspan, 2u);
  EXPECT_TRUE(std::holds_alternative<Merged>((*g)->entries[4]));
}

// A line's position may come from a set rule; a bottom line is kept as the
// top line of the next row boundary when there is no gutter between them.
TEST(GridFinish, AnHlinePositionSetRuleMovesTheLineBelowItsRow) {
  EcoVec<Value> cols{Value::auto_(), Value::auto_()};
  // Builds a new element on each call, so the two resolutions do not share one.
  auto grid_with_line = [&] {
    return grid_finish_make(element_record<GridElem>(),
                {{"columns", Value::array(cols)}, {nullptr, text("a")}, {nullptr, text("b")},
                 {nullptr, text("c")}, {nullptr, text("d")},
                 {nullptr, grid_finish_make(element_record<GridHLine>(), {{"y", Value::integer(1)}})}});
  };
  auto plain = grid_finish_resolve<GridElem>(grid_with_line());
  ASSERT_TRUE(plain);
  ASSERT_GE((*plain)->hlines.size(), 2u);
  // Without the rule the line sits on the top edge of row 1, which is boundary 1.
  EXPECT_EQ((*plain)->hlines[1].size(), 1u);

  auto rule = set_elem(element_record<GridHLine>(),
                       make_args({{"position", alignment_into_value(Alignment::vertical(VerticalAlignment::Bottom))}}));
  ASSERT_TRUE(rule);
  StyleChain chain(*rule);
  auto moved = grid_finish_resolve<GridElem>(grid_with_line(), chain);
  ASSERT_TRUE(moved);
  // Two rows have boundaries 0, 1 and 2. The bottom of row 1 is boundary 2, so the list grows to
  // three and boundary 1 stays empty.
  ASSERT_EQ((*moved)->hlines.size(), 3u);
  EXPECT_TRUE((*moved)->hlines[1].empty());
  ASSERT_EQ((*moved)->hlines[2].size(), 1u);
  EXPECT_EQ((*moved)->hlines[2][0].position, LineEdge::Before);
}

// In two columns the entries are header 0, its filler 1, data 2, a filler 3 and footer 4, because
// the footer begins on a row of its own. The header's level 2 is carried into the kind of its
// cell.
TEST(GridFinish, TableCellsGetTheKindOfTheirPlace) {
  Value header = grid_finish_make(element_record<TableHeader>(), {{"level", Value::integer(2)}, {nullptr, text("h")}});
  Value footer = grid_finish_make(element_record<TableFooter>(), {{nullptr, text("f")}});
  EcoVec<Value> cols;
  cols.push_back(Value::auto_());
  cols.push_back(Value::auto_());
  auto g = grid_finish_resolve<TableElem>(grid_finish_make(element_record<TableElem>(),
                                   {{"columns", Value::array(cols)}, {nullptr, header}, {nullptr, text("d")},
                                    {nullptr, footer}}));
  ASSERT_TRUE(g) << g.error()[0].message.str();
  auto kind = [&](size_t i) { return grid_finish_elem_of<TableCell>(cell_at(**g, i)).kind; };
  EXPECT_EQ(kind(0)->custom, CellKind::header(2, HeaderScope::Column));
  EXPECT_TRUE(kind(1)->is_auto());  // the rest of the header's row
  EXPECT_EQ(kind(2)->custom, CellKind::data());
  EXPECT_EQ(kind(4)->custom, CellKind::footer());
}

// Left and right are turned into the logical edges Before and After. In Arabic text the left side
// of a column is its trailing edge, so the left line becomes After and the right line Before;
// without the language rule it is the reverse.
TEST(GridFinish, LeftAndRightFollowTheTextDirection) {
  Value left = grid_finish_make(element_record<GridVLine>(), {{"position", grid_finish_align(Alignment::horizontal(HorizontalAlignment::Left))}});
  Value right = grid_finish_make(element_record<GridVLine>(), {{"x", Value::integer(1)}, {"position", grid_finish_align(Alignment::horizontal(HorizontalAlignment::Right))}});
  EcoVec<Value> cols;
  cols.push_back(Value::auto_());
  cols.push_back(Value::auto_());
  cols.push_back(Value::auto_());
  // A gutter keeps a line on the trailing edge of its column.
  Value grid = grid_finish_make(element_record<GridElem>(),
                    {{"columns", Value::array(cols)}, {"column-gutter", pt(1)}, {nullptr, left}, {nullptr, right}});
  Styles arabic = {Style(text_property(text_field::kLang, *cast_lang(Value::str(Str("ar")))))};
  auto rtl = grid_finish_resolve<GridElem>(grid, StyleChain(arabic));
  ASSERT_TRUE(rtl);
  ASSERT_EQ((*rtl)->vlines.size(), 2u);
  EXPECT_EQ((*rtl)->vlines[0][0].position, LineEdge::After);
  EXPECT_EQ((*rtl)->vlines[1][0].position, LineEdge::Before);
  // The same element is resolved again, now with an empty chain.
  auto ltr = grid_finish_resolve<GridElem>(grid);
  ASSERT_TRUE(ltr);
  ASSERT_EQ((*ltr)->vlines.size(), 2u);
  EXPECT_EQ((*ltr)->vlines[0][0].position, LineEdge::Before);
  EXPECT_EQ((*ltr)->vlines[1][0].position, LineEdge::After);
}

// Gutters become tracks of their own but hold no entries: the 24pt and 1fr columns plus the 2pt
// gutter make three column tracks, yet there are only two entries. Track 1 is the gutter, so it
// has no parent cell.
TEST(GridFinish, TheDropCapitalGrid) {
  EcoVec<Value> cols;
  cols.push_back(pt(24));
  cols.push_back(Value::fraction(Fr{1}));
  Value grid = grid_finish_make(element_record<GridElem>(),
                    {{"columns", Value::array(cols)}, {"column-gutter", pt(2)}, {nullptr, text("A")}, {nullptr, text("text")}});
  auto g = grid_finish_resolve<GridElem>(grid);
  ASSERT_TRUE(g);
  EXPECT_EQ((*g)->cols.size(), 3u);
  EXPECT_EQ((*g)->rows.size(), 1u);
  EXPECT_EQ((*g)->entries.size(), 2u);
  EXPECT_EQ(cell_grid_parent_of(**g, 1, 0), std::nullopt);
}

// Both cells claim column 0, row 0, so the second is refused. The resolve function is called
// directly here because the test has to inspect the very Value it was given, not the helper's own
// parameter.
TEST(GridFinish, AFailedResolutionLeavesTheElementUnchanged) {
  Value a = grid_finish_make(element_record<GridCell>(), {{nullptr, text("a")}, {"x", Value::integer(0)}, {"y", Value::integer(0)}});
  Value b = grid_finish_make(element_record<GridCell>(), {{nullptr, text("b")}, {"x", Value::integer(0)}, {"y", Value::integer(0)}});
  Value grid = grid_finish_make(element_record<GridElem>(), {{nullptr, a}, {nullptr, b}});
  Value held = grid;
  EngineContext engine;
  auto r = resolve_grid_elem(grid, engine, StyleChain());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error()[0].message.str(), "attempted to place a second cell at column 0, row 0");
  EXPECT_FALSE(static_cast<const GridElem&>(*grid.as_content().header).grid.has_value());
  // Comparing the header pointers shows that the element was not swapped for a new one before the
  // failure came up.
  EXPECT_EQ(grid.as_content().header, held.as_content().header);
}

}  // namespace
