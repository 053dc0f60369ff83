/*
 * Checks the helpers behind the table, outline and endnote rules by building their input directly
 * and walking the HTML that comes back. Table cells become td or th elements in a row, outline
 * entries become nested ol lists, and a walk over footnotes yields one list item per call. A body
 * with a single child is stored without a sequence around it, so the small accessors here have to
 * cope with both shapes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/model/footnote.h"
#include "orvel-library/model/table.h"
#include "orvel-utils/hash.h"
#include "rules/rule_helpers.h"
#include "text.h"
#include "body_of.h"
#include "attrs_text.h"

using namespace orvel::library;
using namespace orvel::html;
using orvel::utils::pico_constant;

namespace {

constexpr SpanBits kRow = 0x5100;
constexpr SpanBits kCellSpan = 0x5200;

using orvel::html::testing::text;

Cell cell_of(std::optional<int64_t> colspan, std::optional<int64_t> rowspan = std::nullopt) {
  TableCell c;
  c.body = ContentValue{text("x")};
  // An absent span leaves the field unset rather than 1, so that a value from the style chain can
  // still apply.
  if (colspan) c.colspan = PositiveInt{*colspan};
  if (rowspan) c.rowspan = PositiveInt{*rowspan};
  Cell out;
  out.body = make_content(std::move(c));
  out.body.set_span(kCellSpan);
  return out;
}

using orvel::html::testing::attrs_text;

using orvel::html::testing::body_of;

std::vector<Value> children_of(const Value& body) {
  // A body that is not a sequence counts as its own single child, which lets callers handle one
  // cell and several alike.
  if (!is_sequence(body)) return {body};
  const auto& seq = static_cast<const SequenceElem&>(*body.as_content().header);
  return {seq.children.items.begin(), seq.children.items.end()};
}

}  // namespace

TEST(HtmlTableRow, CellsCarryTheirSpansAsAttributesAndCoveredPositionsGiveNothing) {
  Styles wide;
  // Supplies a colspan of 3 through styles, for cells that do not set their own.
  wide.push_back(make_property(element_record<TableCell>(), field_index<TableCell>("colspan"),
                               PositiveInt{3}, kDetachedSpan));
  struct Case {
    std::optional<int64_t> colspan, rowspan;
    bool chain_sets_three;
    const char* attrs;
  };
  // A span of 1 is the HTML default and writes no attribute. With the chain set to 3, an unset
  // colspan gives "colspan=3", while an explicit 1 wins over the chain and so gives none.
  for (const Case& c : {Case{std::nullopt, std::nullopt, false, ""}, Case{2, 1, false, "colspan=2"},
                        Case{1, 4, false, "rowspan=4"}, Case{2, 2, false, "colspan=2 rowspan=2"},
                        Case{std::nullopt, std::nullopt, true, "colspan=3"},
                        Case{1, std::nullopt, true, ""}}) {
    // The Merged entry is a position covered by cell 0; it must add nothing to the row.
    std::vector<GridEntry> entries{cell_of(c.colspan, c.rowspan), Merged{0}};
    Value row = html_table_row(c.chain_sets_three ? StyleChain(wide) : StyleChain(), kRow,
                               pico_constant("td"), entries);
    EXPECT_EQ(html_elem_of(row).tag, pico_constant("tr"));
    EXPECT_EQ(row.span(), kRow);
    const Value& td = body_of(row);  // one cell: no sequence
    EXPECT_EQ(html_elem_of(td).tag, pico_constant("td"));
    EXPECT_EQ(td.span(), kCellSpan);
    EXPECT_EQ(attrs_text(td), c.attrs);
    // The td wraps the table cell element itself, not the cell's bare body.
    EXPECT_EQ(body_of(td).as_content().elem, &element_record<TableCell>());
  }

  // A row of covered positions only, and content that is not a cell.
  std::vector<GridEntry> covered{Merged{0}, Merged{0}};
  // With nothing but covered positions the row element still exists, but its body is empty.
  EXPECT_TRUE(value_equal(body_of(html_table_row({}, kRow, pico_constant("td"), covered)), empty_content()));
  Cell plain;
  plain.body = text("loose");
  // Loose content goes into the row as it is, while the real cell beside it is wrapped in the tag
  // passed in, here th.
  std::vector<GridEntry> mixed{plain, cell_of(std::nullopt)};
  std::vector<Value> cells = children_of(body_of(html_table_row({}, kRow, pico_constant("th"), mixed)));
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_TRUE(value_equal(cells[0], plain.body));
  EXPECT_EQ(html_elem_of(cells[1]).tag, pico_constant("th"));
}

TEST(OutlineEntriesList, NestedEntriesSitInADivBeforeTheirOwnUnmarkedList) {
  std::vector<OutlineListEntry> entries;
  entries.push_back({text("a"), {}});
  entries.push_back({text("b"), {}});
  entries.back().children.push_back({text("b1"), {}});
  Value list = outline_entries_list(std::move(entries));
  const HtmlElem& ol = html_elem_of(list);
  EXPECT_EQ(ol.tag, pico_constant("ol"));
  EXPECT_EQ(debug_properties(*ol.css),
            R"(Properties([Property { name: "list-style-type", value: "none" }]))");
  std::vector<Value> items = children_of(body_of(list));
  ASSERT_EQ(items.size(), 2u);
  // An entry without children puts its text straight into the li; the div appears only when a
  // nested list follows.
  EXPECT_TRUE(value_equal(body_of(items[0]), text("a")));
  std::vector<Value> nested = children_of(body_of(items[1]));
  ASSERT_EQ(nested.size(), 2u);
  EXPECT_EQ(html_elem_of(nested[0]).tag, pico_constant("div"));
  EXPECT_TRUE(value_equal(body_of(nested[0]), text("b")));
  EXPECT_EQ(html_elem_of(nested[1]).tag, pico_constant("ol"));
  EXPECT_TRUE(html_elem_of(nested[1]).css.has_value());

  EXPECT_TRUE(value_equal(body_of(outline_entries_list({})), empty_content()));

  // Nesting as deep as the entries go, built without recursion.
  constexpr int kDepth = 2000;
  OutlineListEntry root{text("0"), {}};
  // Points at the entry that receives the next child. Each children vector gets a single element,
  // so no later push_back moves an entry that is still pointed at.
  OutlineListEntry* at = &root;
  for (int i = 1; i < kDepth; ++i) {
    at->children.push_back({text("n"), {}});
    at = &at->children.back();
  }
  std::vector<OutlineListEntry> deep;
  deep.push_back(std::move(root));
  Value built = outline_entries_list(std::move(deep));
  int levels = 0;
  // Each level's list has one li, so the inner body_of reaches that li and the outer one its
  // contents. The innermost li holds just its text, a single part, which ends the loop.
  for (Value v = built;; ++levels) {
    std::vector<Value> parts = children_of(body_of(body_of(v)));  // ol > li > (div, ol)
    if (parts.size() != 2) break;
    v = parts[1];
  }
  // Of the 2000 entries the last has no nested list, so 1999 levels are counted.
  EXPECT_EQ(levels, kDepth - 1);
}

TEST(NextEndnoteItem, ListsNotesAtTheirEntryLocationAndSkipsReferences) {
  const Location first{Hash128{0x0102030405060708ULL, 0x1112131415161718ULL}};
  const Location second{Hash128{9, 10}};
  // A reference carries a label in place of content, and that is what makes the walk pass over it.
  auto footnote = [](Location at, bool reference) {
    FootnoteElem f;
    if (reference)
      f.body.label = 77;
    else
      f.body.content = ContentValue{text("note")};
    Value v = make_content(std::move(f));
    make_content_unique(v)->location = at;
    return v;
  };
  EndnoteItems walk{ContentMatches{footnote(first, false), footnote(Location{Hash128{3, 3}}, true),
                                   footnote(second, false)}};
  // The walk keeps its position between calls: the first call gives the first note, the second
  // skips the reference and gives the last, and a third finds nothing.
  std::optional<Value> a = next_endnote_item(walk);
  std::optional<Value> b = next_endnote_item(walk);
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(next_endnote_item(walk));

  // SipHash-1-3 with a zero key over the 16 location bytes and a 64-bit 1.
  unsigned char bytes[24];
  // The hash input is the low word, the high word and then the 1, each eight bytes, so their order
  // matters.
  const uint64_t words[3] = {first.hash.lo, first.hash.hi, 1};
  std::memcpy(bytes, words, sizeof bytes);
  orvel::utils::SipHasher<1, 3> sip;
  sip.write(bytes, sizeof bytes);
  // The list item has a location derived from the note's rather than the note's own, which keeps
  // the two apart.
  ASSERT_TRUE(a->as_content().header->location.has_value());
  EXPECT_EQ(a->as_content().header->location->hash, sip.finish128());
  EXPECT_EQ(*b->as_content().header->location, footnote_entry_location(second));

  EXPECT_EQ(html_elem_of(*a).tag, pico_constant("li"));
  const Value& entry = body_of(*a);
  ASSERT_EQ(entry.as_content().elem, &element_record<FootnoteEntry>());
  const auto& fe = static_cast<const FootnoteEntry&>(*entry.as_content().header);
  // The entry still refers to the original footnote, whose location is unchanged.
  EXPECT_EQ(fe.note.v.v.as_content().header->location, first);
  EXPECT_FALSE(fe.separator.has_value());
}
