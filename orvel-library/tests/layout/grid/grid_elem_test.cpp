// The grid and table elements: construct and set with the gutter shorthand,
// field reads through style chains, the two families kept apart, scopes,
// capabilities and the internal fields.
#include <gtest/gtest.h>

#include "../elem_call.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/layout/grid/grid.h"
#include "orvel-library/model/table.h"
#include "../../foundations/value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

using orvel::library::testing::pt;
using orvel::library::testing::fr;
using orvel::library::testing::str;
Value grid_elem_body(const char* text) { return text_element_content(Str(text)); }
using orvel::library::testing::array;
const Value kGridElemRed = rgb(1, 0, 0);

// Returns a reference to the GridElem record, so it can be compared by address and its field table
// can be indexed directly.
const ElementRecord& grid_elem_grid() { return element_record<GridElem>(); }
const ElementRecord& table() { return element_record<TableElem>(); }


}  // namespace

TEST(GridElement, TheDropCapitalGridTakesItsColumnsGutterAndCells) {
  Value g = made(grid_elem_grid(), {{"columns", array({pt(24), fr(1)})},
                          {"column-gutter", pt(2)},
                          {nullptr, grid_elem_body("A")},
                          {nullptr, grid_elem_body("text")}});
  // Lengths are kept as relative lengths with a 0% part. A single gutter is stored as a list of
  // one track, printed with a trailing comma: pt(2) reads back as "(0% + 2pt,)".
  EXPECT_EQ(own_field(g, "columns"), "(0% + 24pt, 1fr)");
  EXPECT_EQ(own_field(g, "column-gutter"), "(0% + 2pt,)");
  EXPECT_EQ(own_field(g, "row-gutter"), "unset");
  const auto& e = static_cast<const GridElem&>(*g.as_content().header);
  ASSERT_EQ(e.children.size(), 2u);
  // Both texts were passed as plain content. Each must come out wrapped in a grid cell, not a
  // table cell, which the address of the element record shows.
  for (const GridChildKind& c : e.children) {
    EXPECT_EQ(c.kind, GridChildTag::Item);
    EXPECT_EQ(c.item, GridItemTag::Cell);
    EXPECT_EQ(c.content.as_content().elem, &element_record<GridCell>());
  }
  // A fractional and an automatic column, as the manuscript's title block.
  Value title = made(grid_elem_grid(), {{"columns", array({fr(1), Value::auto_()})}, {nullptr, grid_elem_body("x")}});
  EXPECT_EQ(own_field(title, "columns"), "(1fr, auto)");
}

TEST(GridElement, TheGutterShorthandFillsBothGutters) {
  Value alone = made(grid_elem_grid(), {{"gutter", pt(5)}});
  EXPECT_EQ(own_field(alone, "column-gutter"), "(0% + 5pt,)");
  EXPECT_EQ(own_field(alone, "row-gutter"), "(0% + 5pt,)");
  // The shorthand has an entry in the field table, reached by its constant index, but lookup by
  // name does not find it. It also never reports a value, even on a grid made with it, because
  // what it was given lives in the two real gutters.
  EXPECT_FALSE(grid_elem_grid().field_id("gutter").has_value());
  const FieldRecord& gutter = grid_elem_grid().fields[GridElem::kGutterField];
  EXPECT_EQ(gutter.name, "gutter");
  EXPECT_FALSE(gutter.has(*alone.as_content().header));
  EXPECT_FALSE(gutter.get(*alone.as_content().header).has_value());

  // A specific gutter beats the shorthand for its own axis only: columns get 1pt while rows still
  // take 5pt.
  Value column = made(grid_elem_grid(), {{"gutter", pt(5)}, {"column-gutter", pt(1)}});
  EXPECT_EQ(own_field(column, "column-gutter"), "(0% + 1pt,)");
  EXPECT_EQ(own_field(column, "row-gutter"), "(0% + 5pt,)");
  // An empty array counts as given, so the column gutter stays "()" and does not fall back to the
  // 5pt.
  Value empty = made(grid_elem_grid(), {{"gutter", pt(5)}, {"column-gutter", array({})}});
  EXPECT_EQ(own_field(empty, "column-gutter"), "()");

  // The shorthand is checked even when both gutters are given and its value would not be used.
  EXPECT_EQ(call(grid_elem_grid(), {{"gutter", str("x")}, {"column-gutter", pt(1)}, {"row-gutter", pt(1)}}),
            "error: expected auto, relative length, fraction, integer, or array, found string @10");
  EXPECT_EQ(set_outcome(grid_elem_grid(), make_args({{"gutter", pt(3)}})),
            "column-gutter=TrackSizings([Rel(3pt)]), row-gutter=TrackSizings([Rel(3pt)])");
}

TEST(GridElement, ConstructReportsTheFirstBadSetting) {
  // The call passes rows at 10 and columns at 11, yet the error is for columns. Settings are read
  // in the order of the element's fields, not in the order of the call.
  EXPECT_EQ(call(grid_elem_grid(), {{"rows", str("r")}, {"columns", str("c")}}),
            "error: expected auto, relative length, fraction, integer, or array, found string @11");
  // The summary field is internal, so passing it by name is refused. The span is 20 and not 10,
  // the place where errors about a first argument's value are reported.
  EXPECT_EQ(call(table(), {{"summary", str("s")}}), "error: unexpected argument: summary @20");
  EXPECT_EQ(set_outcome(grid_elem_grid(), make_args({{"inset", Value::none()}, {"columns", Value::integer(2)}})),
            "error: expected relative length, dictionary, array, or function, found none @10");
}

TEST(GridElement, DefaultsAndOwnValuesAgainstSetRules) {
  Value g = made(grid_elem_grid(), {});
  const std::pair<const char*, const char*> grid_defaults[] = {
      {"columns", "()"}, {"inset", "(:)"}, {"stroke", "(:)"}, {"align", "auto"}, {"fill", "none"},
      {"children", "()"}};
  for (const auto& [field, expected] : grid_defaults) EXPECT_EQ(read_field(g, field), expected) << field;

  // The table has defaults of its own, an inset of 5pt and a black 1pt stroke, where the grid has
  // empty ones.
  Value t = made(table(), {});
  EXPECT_EQ(read_field(t, "inset"), "0% + 5pt");
  EXPECT_EQ(read_field(t, "stroke"), "1pt + black");

  Styles red = styles(grid_elem_grid(), {{"fill", kGridElemRed}});
  EXPECT_EQ(read_field(g, "fill", StyleChain(red)), repr_string(kGridElemRed));
  Value own_none = made(grid_elem_grid(), {{"fill", Value::none()}});
  EXPECT_EQ(read_field(own_none, "fill", StyleChain(red)), "none");
  Styles table_red = styles(table(), {{"fill", kGridElemRed}});
  EXPECT_EQ(read_field(g, "fill", StyleChain(table_red)), "none");

  Styles left = styles(table(), {{"inset", dict({{"left", pt(0)}})}});
  // The inset folds with the default as well as with rules: the rule sets left to 0pt, and the
  // three sides it leaves out keep the table's 5pt.
  EXPECT_EQ(read_field(t, "inset", StyleChain(left)),
            "(\n  left: 0% + 0pt,\n  top: 0% + 5pt,\n  right: 0% + 5pt,\n  bottom: 0% + 5pt,\n)");
  Value no_stroke = made(table(), {{"stroke", Value::none()}});
  Styles stroked = styles(table(), {{"stroke", pt(2)}});
  EXPECT_EQ(read_field(no_stroke, "stroke", StyleChain(stroked)), "none");
}

TEST(GridElement, FoldedInsetAndMaterialize) {
  Styles top = styles(grid_elem_grid(), {{"inset", dict({{"top", pt(3)}})}});
  Value g = made(grid_elem_grid(), {{"inset", dict({{"left", pt(2)}})}});
  EXPECT_EQ(read_field(g, "inset", StyleChain(top)), "(left: 0% + 2pt, top: 0% + 3pt)");
  const FieldRecord& inset = grid_elem_grid().fields[*grid_elem_grid().field_id("inset")];
  // The grid already has an inset, so materialize leaves it as it is: the top 3pt from the chain
  // is not folded in, although the read above shows both sides.
  inset.materialize(g, StyleChain(top));
  EXPECT_EQ(own_field(g, "inset"), "(left: 0% + 2pt)");

  Value plain = made(grid_elem_grid(), {});
  // The second value shares its content with the first. Materializing must write to plain alone
  // and leave shared unset, so the content has to be separated before the write.
  Value shared = plain;
  inset.materialize(plain, StyleChain(top));
  EXPECT_EQ(own_field(plain, "inset"), "(top: 0% + 3pt)");
  EXPECT_EQ(own_field(shared, "inset"), "unset");
}

TEST(GridElement, ScopeCapabilitiesAndLocalName) {
  const char* members[] = {"cell", "hline", "vline", "header", "footer"};
  for (const ElementRecord* rec : {&grid_elem_grid(), &table()}) {
    const Scope* scope = rec->scope();
    ASSERT_NE(scope, nullptr);
    for (const char* m : members) {
      const Binding* b = scope->bindings.find(m);
      ASSERT_TRUE(b) << m;
      // Grid and table use the same five member names, so a name check cannot tell the families
      // apart. The address comparisons after the loop do that for the cells.
      EXPECT_EQ(b->value.as_func().element()->name, m);
    }
  }
  EXPECT_EQ(grid_elem_grid().scope()->bindings.find("cell")->value.as_func().element(),
            &element_record<GridCell>());
  EXPECT_EQ(table().scope()->bindings.find("cell")->value.as_func().element(),
            &element_record<TableCell>());

  EXPECT_TRUE(grid_elem_grid().has(Capability::Tagged));
  EXPECT_TRUE(grid_elem_grid().has(Capability::DeriveFields));
  EXPECT_TRUE(table().has(Capability::DeriveFields));
  EXPECT_NE(grid_elem_grid().capability<DeriveFieldsOps>(), nullptr);
  EXPECT_FALSE(grid_elem_grid().has(Capability::Locatable));
  EXPECT_FALSE(grid_elem_grid().has(Capability::FigureBodyKind));
  EXPECT_EQ(grid_elem_grid().local_name, nullptr);
  // The table has all three capabilities, while the grid has Tagged alone of them.
  for (Capability c : {Capability::Tagged, Capability::Locatable, Capability::FigureBodyKind})
    EXPECT_TRUE(table().has(c));
  // The pointer is null for elements without a local name, as the grid shows, so it must be
  // checked before the call.
  ASSERT_NE(table().local_name, nullptr);
  EXPECT_EQ(table().local_name(Lang{}, std::nullopt), "Table");
}

TEST(GridElement, DebugHashAndTheInternalSummary) {
  Value g = made(grid_elem_grid(), {{"columns", Value::auto_()}});
  EXPECT_EQ(grid_elem_grid().debug(*g.as_content().header),
            "GridElem { columns: Some(TrackSizings([Auto])), rows: None, column_gutter: None, "
            "row_gutter: None, inset: None, align: None, fill: None, stroke: None, children: [], "
            "grid: None }");
  Value t = made(table(), {});
  auto& data = static_cast<const TableElem&>(*t.as_content().header);
  // A call refuses summary, so the field is set on a copy of the struct. The copy is taken before
  // this test first hashes t, so no hash cached by these checks comes along, whereas the cell test
  // has to clear one.
  TableElem summed = copy_table_elem(data);
  // The outer optional says whether the field is set, the inner one whether it holds a text. That
  // is why the debug form shows Some twice.
  summed.summary = std::optional<Str>(Str("sums"));
  Value with_summary = make_content(std::move(summed));
  EXPECT_NE(hash128_of(t), hash128_of(with_summary));
  EXPECT_NE(table().debug(*with_summary.as_content().header).find("summary: Some(Some(\"sums\"))"),
            std::string::npos);
  // Generic equality passes over the internal field.
  EXPECT_TRUE(content_equal(t.as_content(), with_summary.as_content()));
}
