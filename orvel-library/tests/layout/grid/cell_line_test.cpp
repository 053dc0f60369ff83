// Cells, lines, headers and footers of grids and tables, and the sorting of
// positional arguments into children with every cross-use and nesting error.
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
// The default text serves tests where a body only has to be present. Tests that compare debug
// text, hashes or spans pass their own.
Value cell_line_body(const char* text = "x") { return text_element_content(Str(text)); }
const Value kCellLineRed = rgb(1, 0, 0);
const Value kCellLineBlue = rgb(0, 0, 1);

// Every error of a failed call, in order.
std::string cell_line_all_errors(const ElementRecord& rec,
                       std::initializer_list<std::pair<const char*, Value>> items) {
  // The result converts to true on success, and on failure holds a list of diagnostics. Returning
  // "ok" first keeps r.error() from being read when there is none, and makes a call that wrongly
  // succeeds show up as a plain string mismatch.
  auto r = construct_elem(rec, make_args(items));
  if (r) return "ok";
  std::string out;
  for (const Diagnostic& d : r.error()) {
    // Errors are joined with "; " and the hints of one error with " | ", so a single string fixes
    // the number, the order and the hints together, as in "first @10 | hint; second @11".
    if (!out.empty()) out += "; ";
    // The span follows the message as a number. In the expectations below, the value of the first
    // argument sits at 10, the next at 11 and so on, while 100 stands for the call as a whole.
    out += d.message.str() + " @" + std::to_string(d.span);
    for (const auto& h : d.hints) out += " | " + h.text.str();
  }
  return out;
}

// Returns the record by reference because later tests take its address and compare it with the
// elem pointer of a value. A copy would break those identity checks.
template <class E>
const ElementRecord& rec() {
  return element_record<E>();
}

}  // namespace

TEST(GridCells, ACellWithOnlyABodyReadsTheDefaults) {
  Value c = made(rec<TableCell>(), {{nullptr, cell_line_body()}});
  const std::pair<const char*, const char*> expected[] = {
      {"x", "auto"},     {"y", "auto"},     {"colspan", "1"},    {"rowspan", "1"},
      {"inset", "auto"}, {"align", "auto"}, {"fill", "auto"},    {"stroke", "(:)"},
      {"breakable", "auto"}};
  // The two reads check different things. read_field resolves a missing value to its default,
  // while own_field tells what the cell itself stores. A default written into the cell at
  // construction would pass the first check and fail the second.
  for (const auto& [field, value] : expected) {
    EXPECT_EQ(read_field(c, field), value) << field;
    EXPECT_EQ(own_field(c, field), "unset") << field;
  }
  // The cast holds because the value was made from the TableCell record. kind and is_repeated have
  // to be read through the struct: construction sets them, but field_id finds neither name.
  const auto& cell = static_cast<const TableCell&>(*c.as_content().header);
  EXPECT_EQ(FieldType<SmartCellKind>::debug(*cell.kind), "Auto");
  EXPECT_EQ(cell.is_repeated, false);
  EXPECT_FALSE(rec<TableCell>().field_id("kind").has_value());
  EXPECT_FALSE(rec<TableCell>().field_id("is_repeated").has_value());
  // No argument exists to blame for the absent body, so the error points at the call's own span,
  // 100.
  EXPECT_EQ(call(rec<GridCell>(), {}), "error: missing argument: body @100");
}

TEST(GridCells, ArgumentErrors) {
  // The body goes first and takes span 10, so each tested argument is at 11. A fault inside a
  // dictionary is also reported at the whole argument's span. With both left 5 and top 7 lacking a
  // unit, the one error names 5pt, the first side.
  const std::pair<std::pair<const char*, Value>, const char*> cases[] = {
      {{"colspan", Value::integer(0)}, "error: number must be positive @11"},
      {{"x", Value::integer(-1)}, "error: number must be at least zero @11"},
      {{"x", Value::float_(1.5)}, "error: expected integer or auto, found float @11"},
      {{"inset", Value::none()}, "error: expected relative length, dictionary, or auto, found none @11"},
      {{"inset", dict({{"left", Value::none()}})}, "error: expected relative length, found none @11"},
      {{"align", Value::str(Str("left"))}, "error: expected alignment or auto, found string @11"},
      {{"stroke", Value::integer(3)},
       "error: expected length, color, gradient, tiling, dictionary, stroke, or none, found "
       "integer @11 | a length needs a unit - did you mean 3pt?"},
      {{"stroke", dict({{"left", Value::integer(5)}, {"top", Value::integer(7)}})},
       "error: expected length, color, gradient, tiling, dictionary, stroke, or none, found "
       "integer @11 | a length needs a unit - did you mean 5pt?"},
  };
  for (const auto& [arg, expected] : cases)
    EXPECT_EQ(call(rec<GridCell>(), {{nullptr, cell_line_body()}, arg}), expected) << arg.first;
  // A repeated named argument is no error and the last one wins: x given as 2 and then 3 is stored
  // as 3.
  Value twice = made(rec<GridCell>(), {{nullptr, cell_line_body()}, {"x", Value::integer(2)}, {"x", Value::integer(3)}});
  EXPECT_EQ(own_field(twice, "x"), "3");
}

TEST(GridCells, SetRulesCarryTheInternalFields) {
  // Internal fields have no public name, so they print by index. Body is 0 and breakable is 9,
  // which puts kind at 10 and is_repeated at 11 in a table cell. A grid cell has no kind, so its
  // is_repeated moves up to 10. Even a rule without arguments writes them.
  EXPECT_EQ(set_outcome(rec<TableCell>(), make_args({})), "#10=Auto, #11=false");
  EXPECT_EQ(set_outcome(rec<GridCell>(), make_args({})), "#10=false");
  EXPECT_EQ(set_outcome(rec<GridCell>(), make_args({{"colspan", Value::integer(2)}})),
            "colspan=2, #10=false");
  // A table rule never reaches grid cells.
  Styles fill = styles(rec<TableCell>(), {{"fill", kCellLineRed}});
  Value g = made(rec<GridCell>(), {{nullptr, cell_line_body()}});
  EXPECT_EQ(read_field(g, "fill", StyleChain(fill)), "auto");
}

TEST(GridCells, StrokesFoldSideBySideAndPartByPart) {
  // The rule is the stroke from a set rule, own is the stroke given to the cell, and expected is
  // what a read through both returns.
  struct Case {
    Value rule;
    Value own;
    const char* expected;
  };
  // Each side folds on its own, and within a side each part does too. A red rule under an own 2pt
  // gives 2pt + red. A none in the rule adds nothing, so 2pt stands alone, but a none on the cell
  // beats the rule. Sides named on one end only are kept from that end. A bare red spreads to four
  // sides before the own top none replaces one of them.
  const Case cases[] = {
      {dict({{"left", kCellLineRed}}), dict({{"left", pt(2)}}), "(left: 2pt + rgb(\"#ff0000\"))"},
      {dict({{"left", Value::none()}}), dict({{"left", pt(2)}}), "(left: 2pt)"},
      {dict({{"left", kCellLineRed}}), dict({{"left", Value::none()}}), "(left: none)"},
      {dict({{"top", kCellLineBlue}}), dict({{"left", kCellLineRed}}),
       "(left: rgb(\"#ff0000\"), top: rgb(\"#0000ff\"))"},
      {kCellLineRed, dict({{"top", Value::none()}}),
       "(\n  left: rgb(\"#ff0000\"),\n  top: none,\n  right: rgb(\"#ff0000\"),\n  bottom: "
       "rgb(\"#ff0000\"),\n)"},
  };
  for (const Case& c : cases) {
    Styles rule = styles(rec<TableCell>(), {{"stroke", c.rule}});
    // The rule is not passed to construction, so the cell stores only its own stroke. Folding
    // happens when the field is read with a chain.
    Value cell = made(rec<TableCell>(), {{nullptr, cell_line_body()}, {"stroke", c.own}});
    EXPECT_EQ(read_field(cell, "stroke", StyleChain(rule)), c.expected) << repr_string(c.own);
  }
  // An outer red stroke under an inner left-only 2pt length.
  Styles outer = styles(rec<TableCell>(), {{"stroke", kCellLineRed}});
  // The cell used with these two rules has no stroke of its own, so this folds rule with rule.
  // chain() puts inner above outer: left takes 2pt from inner and red from outer, and the other
  // three sides stay plain red.
  Styles inner = styles(rec<TableCell>(), {{"stroke", dict({{"left", pt(2)}})}});
  StyleChain base(outer);
  Value cell = made(rec<TableCell>(), {{nullptr, cell_line_body()}});
  EXPECT_EQ(read_field(cell, "stroke", base.chain(inner)),
            "(\n  left: 2pt + rgb(\"#ff0000\"),\n  top: rgb(\"#ff0000\"),\n  right: "
            "rgb(\"#ff0000\"),\n  bottom: rgb(\"#ff0000\"),\n)");
  // An explicit none reads as "none", which differs from the unset stroke's default, the empty
  // dictionary "(:)".
  Value none = made(rec<TableCell>(), {{nullptr, cell_line_body()}, {"stroke", Value::none()}});
  EXPECT_EQ(read_field(none, "stroke"), "none");
  // The inset is taken whole: the inner rule's unset sides stay unset.
  Styles wide = styles(rec<TableCell>(), {{"inset", pt(5)}});
  Styles narrow = styles(rec<TableCell>(), {{"inset", dict({{"left", pt(1)}})}});
  // The outer 5pt shows on no side, where a stroke would have let it through on the other three.
  // The cell's inset also differs in this from the inset of the grid element, which folds side by
  // side.
  EXPECT_EQ(read_field(cell, "inset", StyleChain(wide).chain(narrow)), "(left: 0% + 1pt)");
}

TEST(GridCells, TwinsDifferInNameAndKindOnly) {
  // Both twins get the same body and colspan, so differences in their debug text come from the
  // element types alone.
  Value g = made(rec<GridCell>(), {{nullptr, cell_line_body("a")}, {"colspan", Value::integer(2)}});
  Value t = made(rec<TableCell>(), {{nullptr, cell_line_body("a")}, {"colspan", Value::integer(2)}});
  std::string gd = rec<GridCell>().debug(*g.as_content().header);
  std::string td = rec<TableCell>().debug(*t.as_content().header);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(gd.rfind("GridCell { body: ", 0), 0u) << gd;
  EXPECT_NE(gd.find("colspan: Some(2)"), std::string::npos) << gd;
  // 26 is the length of the expected ending, "is_repeated: Some(false) }". Change both together.
  EXPECT_EQ(gd.substr(gd.size() - 26), "is_repeated: Some(false) }");
  EXPECT_NE(td.find("kind: Some(Auto), is_repeated: Some(false) }"), std::string::npos) << td;

  // Copies keep the span and hash; an explicit auto differs from unset.
  Value copy = cell_elem_to_content(t);
  // A count of 1 shows that the copy owns a fresh header. Had it shared the header of t, the
  // equality and hash checks that follow would hold trivially.
  EXPECT_EQ(copy.as_content().header->ref_count(), 1);
  EXPECT_TRUE(content_equal(copy.as_content(), t.as_content()));
  EXPECT_EQ(hash128_of(copy), hash128_of(t));
  // An explicit auto is stored as a value, while an unset fill stores nothing. Both read as "auto"
  // without styles, yet equality and hash tell them apart.
  Value fill_auto = made(rec<TableCell>(), {{nullptr, cell_line_body("a")}, {"colspan", Value::integer(2)},
                                            {"fill", Value::auto_()}});
  EXPECT_FALSE(content_equal(fill_auto.as_content(), t.as_content()));
  EXPECT_NE(hash128_of(fill_auto), hash128_of(t));
  // The internal fields take no part in equality, but in the hash.
  TableCell data = copy_cell_elem(static_cast<const TableCell&>(*t.as_content().header));
  data.is_repeated = true;
  data.ContentHeader::hash.clear();  // the copy keeps the source's cached hash
  Value repeated = make_content(std::move(data));
  // Equal content can therefore have different hashes here, so a hash mismatch does not prove that
  // two cells are unequal under content_equal.
  EXPECT_TRUE(content_equal(repeated.as_content(), t.as_content()));
  EXPECT_NE(hash128_of(repeated), hash128_of(t));
}

TEST(GridLines, DefaultsPositionsAndErrors) {
  Value h = made(rec<TableHLine>(), {});
  EXPECT_EQ(read_field(h, "y"), "auto");
  EXPECT_EQ(read_field(h, "start"), "0");
  EXPECT_EQ(read_field(h, "end"), "none");
  EXPECT_EQ(read_field(h, "stroke"), "1pt + black");
  EXPECT_EQ(read_field(h, "position"), "top");
  // An auto or none passed by the caller is stored, not treated as missing. The debug text shows
  // it as Some(Auto) and Some(None), while the start and stroke that were left out print as a bare
  // None.
  Value v = made(rec<GridVLine>(), {{"x", Value::auto_()}, {"position", align(HorizontalAlignment::Right)},
                                    {"end", Value::none()}});
  EXPECT_EQ(read_field(v, "position"), "right");
  EXPECT_EQ(rec<GridVLine>().debug(*v.as_content().header),
            "GridVLine { x: Some(Auto), start: None, end: Some(None), stroke: None, position: "
            "Some(Right) }");
  // Each line kind has a single placing field: a vertical line takes x and no y, a horizontal line
  // y and no x.
  EXPECT_FALSE(rec<GridVLine>().field_id("y").has_value());
  EXPECT_FALSE(rec<GridHLine>().field_id("x").has_value());

  // Records are held by pointer so that one table can mix the grid and table lines. Every case
  // passes a single argument, so its error is at 10. A position must lie on the line's own axis
  // and name an edge: center and horizon are refused, as is a pair such as left + top. For end the
  // lowest number is 1, for start it is 0.
  const std::tuple<const ElementRecord*, const char*, Value, const char*> cases[] = {
      {&rec<GridVLine>(), "position", align(HorizontalAlignment::Center),
       "error: expected `start`, `left`, `right`, or `end`, found center @10"},
      {&rec<TableVLine>(), "position", align(VerticalAlignment::Top),
       "error: expected `start`, `left`, `right`, or `end`, found top @10"},
      {&rec<GridHLine>(), "position", align(VerticalAlignment::Horizon),
       "error: expected `top` or `bottom`, found horizon @10"},
      {&rec<TableHLine>(), "position", align(HorizontalAlignment::Left, VerticalAlignment::Top),
       "error: expected `top` or `bottom`, found left + top @10"},
      {&rec<TableHLine>(), "position", Value::str(Str("top")),
       "error: expected alignment, found string @10"},
      {&rec<GridHLine>(), "end", Value::integer(0), "error: number must be positive @10"},
      {&rec<GridHLine>(), "start", Value::integer(-1), "error: number must be at least zero @10"},
      {&rec<GridVLine>(), "x", Value::integer(-1), "error: number must be at least zero @10"},
      {&rec<GridHLine>(), "stroke", Value::integer(1),
       "error: expected length, color, gradient, tiling, dictionary, stroke, or none, found "
       "integer @10 | a length needs a unit - did you mean 1pt?"},
  };
  for (const auto& [r, name, value, expected] : cases)
    EXPECT_EQ(call(*r, {{name, value}}), expected) << name;
  // Both arguments are bad, start at 10 and end at 11, yet the expected text names start alone.
  // Contrast this with wrong children, whose errors are collected.
  EXPECT_EQ(call(rec<GridHLine>(), {{"start", Value::integer(-1)}, {"end", Value::integer(0)}}),
            "error: number must be at least zero @10");
}

TEST(GridLines, StrokesFoldWithAnOuterNonePassedOver) {
  Styles thick = styles(rec<TableHLine>(), {{"stroke", pt(2)}});
  Styles none = styles(rec<TableHLine>(), {{"stroke", Value::none()}});
  Value red = made(rec<TableHLine>(), {{"stroke", kCellLineRed}});
  // The red line has no thickness of its own, so 2pt comes from the rule. Under a none rule there
  // is nothing to inherit and red stays alone.
  EXPECT_EQ(read_field(red, "stroke", StyleChain(thick)), "2pt + rgb(\"#ff0000\")");
  EXPECT_EQ(read_field(red, "stroke", StyleChain(none)), "rgb(\"#ff0000\")");
  Value plain = made(rec<TableHLine>(), {});
  // Order in the chain decides: an inner none wipes out the outer 2pt, while an inner 2pt passes
  // over an outer none and reads as 2pt.
  EXPECT_EQ(read_field(plain, "stroke", StyleChain(thick).chain(none)), "none");
  EXPECT_EQ(read_field(plain, "stroke", StyleChain(none).chain(thick)), "2pt");
  Value own_none = made(rec<TableHLine>(), {{"stroke", Value::none()}});
  EXPECT_EQ(read_field(own_none, "stroke", StyleChain(thick)), "none");
  // A grid line rule never reaches table lines.
  Styles grid_thick = styles(rec<GridHLine>(), {{"stroke", pt(2)}});
  EXPECT_EQ(read_field(plain, "stroke", StyleChain(grid_thick)), "1pt + black");
}

TEST(GridHeaders, LevelsRepeatAndDefaults) {
  // A level must lie between 1 and 4294967295, the largest unsigned 32-bit number; one more is
  // "too large". The float 2.0 is refused although it is whole.
  const std::pair<Value, const char*> levels[] = {
      {Value::integer(0), "error: number must be positive @10"},
      {Value::integer(-3), "error: number must be positive @10"},
      {Value::integer(4294967296), "error: number too large @10"},
      {Value::float_(2.0), "error: expected integer, found float @10"},
      {Value::none(), "error: expected integer, found none @10"},
  };
  for (const auto& [v, expected] : levels)
    EXPECT_EQ(call(rec<TableHeader>(), {{"level", v}}), expected) << repr_string(v);
  Value top = made(rec<GridHeader>(), {{"level", Value::integer(4294967295)}});
  EXPECT_EQ(own_field(top, "level"), "4294967295");
  // A set rule applies the same range check to the level as construction does. Unlike cells, a
  // footer's empty rule writes no entries at all.
  EXPECT_EQ(set_outcome(rec<GridHeader>(), make_args({{"level", Value::integer(0)}})),
            "error: number must be positive @10");
  EXPECT_EQ(set_outcome(rec<GridHeader>(), make_args({{"level", Value::integer(2)}})), "level=2");
  EXPECT_EQ(set_outcome(rec<TableFooter>(), make_args({})), "");

  Value empty = made(rec<TableHeader>(), {});
  EXPECT_EQ(rec<TableHeader>().debug(*empty.as_content().header),
            "TableHeader { repeat: None, level: None, children: [] }");
  EXPECT_EQ(read_field(empty, "repeat"), "true");
  EXPECT_EQ(read_field(empty, "level"), "1");
  Styles no_repeat = styles(rec<TableHeader>(), {{"repeat", Value::boolean(false)}});
  EXPECT_EQ(read_field(empty, "repeat", StyleChain(no_repeat)), "false");
  // This true equals the default but is stored on the element, so it beats the rule's false. The
  // unset repeat read just before gave way to the same rule.
  Value own = made(rec<TableHeader>(), {{"repeat", Value::boolean(true)}});
  EXPECT_EQ(read_field(own, "repeat", StyleChain(no_repeat)), "true");

  // The child at 11 is wrong as well, but the bad setting at 10 is what gets reported.
  EXPECT_EQ(call(rec<GridHeader>(), {{"repeat", Value::integer(1)}, {nullptr, Value::integer(2)}}),
            "error: expected boolean, found integer @10");
  EXPECT_EQ(call(rec<GridHeader>(), {{nullptr, Value::boolean(true)}}),
            "error: expected content, found boolean @10");
}

TEST(GridChildren, CrossUseAndNestingErrors) {
  Value gcell = made(rec<GridCell>(), {{nullptr, cell_line_body()}});
  Value tcell = made(rec<TableCell>(), {{nullptr, cell_line_body()}});
  Value gheader = made(rec<GridHeader>(), {});
  Value tfooter = made(rec<TableFooter>(), {});
  Value theader = made(rec<TableHeader>(), {});
  Value ghline = made(rec<GridHLine>(), {});
  Value tvline = made(rec<TableVLine>(), {});

  // Using a member of the other family directly in a grid or table gets a hint that names its
  // twin, since swapping the two would cure the error.
  EXPECT_EQ(cell_line_all_errors(rec<TableElem>(), {{nullptr, gcell}}),
            "cannot use `grid.cell` as a table cell @10 | use `table.cell` instead");
  EXPECT_EQ(cell_line_all_errors(rec<GridElem>(), {{nullptr, tcell}}),
            "cannot use `table.cell` as a grid cell @10 | use `grid.cell` instead");
  EXPECT_EQ(cell_line_all_errors(rec<GridElem>(), {{nullptr, tvline}}),
            "cannot use `table.vline` as a grid line @10 | use `grid.vline` instead");
  EXPECT_EQ(cell_line_all_errors(rec<TableElem>(), {{nullptr, gheader}}),
            "cannot use `grid.header` as a table header @10 | use `table.header` instead");
  // Inside a header or footer the nesting error wins over the cross-use error: a grid header in a
  // table header gets no hint to use `table.header`, because that one could not be nested either.
  EXPECT_EQ(cell_line_all_errors(rec<TableHeader>(), {{nullptr, gheader}}),
            "cannot place a grid header within another header or footer @10");
  EXPECT_EQ(cell_line_all_errors(rec<TableHeader>(), {{nullptr, tfooter}}),
            "cannot place a table footer within another footer or header @10");
  EXPECT_EQ(cell_line_all_errors(rec<TableFooter>(), {{nullptr, theader}}),
            "cannot place a table header within another header or footer @10");
  // Children are all checked before the call fails. Of four at spans 10 to 13, the plain text at
  // 12 is accepted and the other three are reported in argument order.
  EXPECT_EQ(cell_line_all_errors(rec<TableElem>(), {{nullptr, gcell},
                                          {nullptr, Value::integer(1)},
                                          {nullptr, cell_line_body()},
                                          {nullptr, ghline}}),
            "cannot use `grid.cell` as a table cell @10 | use `table.cell` instead; expected "
            "content, found integer @11; cannot use `grid.hline` as a table line @13 | use "
            "`table.hline` instead");
}

TEST(GridChildren, PlainContentBecomesANewCellAtItsSpan) {
  Value spanned = made(rec<TableCell>(), {{nullptr, cell_line_body()}, {"colspan", Value::integer(2)}});
  Value hline = made(rec<TableHLine>(), {});
  Value header = made(rec<TableHeader>(), {{nullptr, hline}, {nullptr, cell_line_body("h")}});
  Value plain = cell_line_body("a");
  // 55 lies outside the spans that the arguments get from their positions, so finding it on the
  // wrapping cell proves that it came from the body.
  plain.set_span(55);
  Value t = made(rec<TableElem>(), {{nullptr, header},
                                    {nullptr, plain},
                                    {nullptr, spanned},
                                    {nullptr, Value::none()},
                                    {"fill", kCellLineRed}});
  const auto& e = static_cast<const TableElem&>(*t.as_content().header);
  // Four positional arguments give four children, so none counts as a cell instead of being
  // dropped. The named fill is a setting and adds no child.
  ASSERT_EQ(e.children.size(), 4u);
  EXPECT_EQ(e.children[0].kind, GridChildTag::Header);
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(e.children[i].item, GridItemTag::Cell);
  // A cell that is already a table cell is taken over without copying: both values point to the
  // same header.
  EXPECT_EQ(e.children[2].content.as_content().header, spanned.as_content().header);
  const Value& wrapped = e.children[1].content;
  EXPECT_EQ(wrapped.as_content().elem, &rec<TableCell>());
  EXPECT_EQ(wrapped.span(), 55u);
  const auto& cell = static_cast<const TableCell&>(*wrapped.as_content().header);
  // The wrapping cell leaves its internal fields unset. A cell built by a call differs: it holds
  // Auto and false there, as the first test shows.
  EXPECT_FALSE(cell.kind.has_value());
  EXPECT_FALSE(cell.is_repeated.has_value());
  EXPECT_EQ(own_field(wrapped, "colspan"), "unset");

  const auto& h = static_cast<const TableHeader&>(*header.as_content().header);
  // Children of a header are sorted the same way and keep their order: the line stays first and
  // the plain text becomes a cell. Headers hold items directly, so the tag is read from kind,
  // while a table's child has its item tag one level down.
  ASSERT_EQ(h.children.size(), 2u);
  EXPECT_EQ(h.children[0].kind, GridItemTag::HLine);
  EXPECT_EQ(h.children[1].kind, GridItemTag::Cell);
  // Only the opening bracket is checked: the field reads as an array, whatever the text of its
  // entries.
  EXPECT_EQ(read_field(header, "children").substr(0, 1), "(");
}
