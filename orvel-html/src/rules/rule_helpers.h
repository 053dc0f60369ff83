// The pieces several HTML rules build alike: an HTML element around a body,
// the rows of a table, the nested list of an outline and the items of the
// endnote list.
//
// Contract: every helper builds new elements with the detached span unless
// it says otherwise, takes what it is given by value and fails never; the
// callers give only what their rules guarantee (a located footnote per
// query result, the entries of one grid row).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "orvel-library/foundations/content.h"
#include "orvel-library/html/html_attrs.h"
#include "orvel-library/html/css_properties.h"
#include "orvel-library/introspection/introspector.h"
#include "orvel-library/layout/grid/cell_grid.h"

namespace orvel::html {

using library::SpanBits;
using library::StyleChain;
using library::Value;

// An HTML element of `tag` around `body`, with the attributes and CSS given.
Value html_elem_with(utils::PicoString tag, std::optional<library::HtmlAttrs> attrs, Value body,
                     std::optional<library::Properties> css = std::nullopt);
// No child: the shared empty content; one: itself; more: a sequence.
Value html_children_body(library::EcoVec<Value> children);

// A walk over one grid row's entries, giving one cell element per cell:
// covered positions give nothing, a content that is no table cell is
// passed on, a table cell becomes an element of `tag` with its `colspan`
// and `rowspan` (own value, else the chain's, else 1) where they are not 1,
// and the cell itself as its body, spanned like the cell.
struct HtmlTableCells {
  StyleChain styles;
  utils::PicoString tag;
  std::span<const library::GridEntry> entries;
  std::size_t next = 0;
};
std::optional<Value> next_html_table_cell(HtmlTableCells& cells);
// The `tr` of one row, spanned by `span`.
Value html_table_row(StyleChain styles, SpanBits span, utils::PicoString tag,
                     std::span<const library::GridEntry> entries);

// An outline entry with the entries nested below it.
struct OutlineListEntry {
  Value content;
  std::vector<OutlineListEntry> children;
  uint64_t level = 1;  // the outline rule's, for nesting; the list ignores it
};
// An unmarked `ol` with one `li` per entry; an entry with nested entries
// holds its content in a `div`, then the nested list. Built without
// recursion, so any depth of nesting is safe; the entries are consumed.
Value outline_entries_list(std::vector<OutlineListEntry> entries);

// A walk over the footnotes a container lists, giving the `li` of each
// footnote that carries a note: a new footnote entry of it, located where
// the page layout places that footnote's entry, so marks link to the item.
struct EndnoteItems {
  library::ContentMatches footnotes;
  std::size_t next = 0;
};
std::optional<Value> next_endnote_item(EndnoteItems& items);

}  // namespace orvel::html
