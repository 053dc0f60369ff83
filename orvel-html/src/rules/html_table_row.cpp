// A table row: one cell element per cell of the grid row.
#include <string>
#include <utility>

#include "orvel-library/html/html_elem.h"
#include "orvel-library/model/table.h"
#include "rule_helpers.h"

namespace orvel::html {

namespace lib = library;
using utils::pico_constant;

namespace {

// The cell's own field or the styles decide, and a span that neither gives counts as 1.
uint64_t colspan_of(const lib::TableCell& cell, const StyleChain& styles) {
  return lib::field_get_or_style<&lib::TableCell::colspan>(cell, styles).value_or(lib::PositiveInt{1}).v;
}

uint64_t rowspan_of(const lib::TableCell& cell, const StyleChain& styles) {
  return lib::field_get_or_style<&lib::TableCell::rowspan>(cell, styles).value_or(lib::PositiveInt{1}).v;
}

}  // namespace

// The element always gets a body, even if it is empty content. A void element such as `img` must
// be packed directly with no body instead.
Value html_elem_with(utils::PicoString tag, std::optional<lib::HtmlAttrs> attrs, Value body,
                     std::optional<lib::Properties> css) {
  return lib::pack_html_elem(tag, std::move(attrs),
                             lib::OptionalContent(lib::ContentValue{std::move(body)}),
                             std::move(css), std::nullopt);
}

// A lone child is passed on as it is, so no sequence of one is made around it.
Value html_children_body(lib::EcoVec<Value> children) {
  if (children.empty()) return lib::empty_content();
  if (children.size() == 1) return children[0];
  return lib::content_sequence(std::move(children));
}

// Each call returns the next cell and leaves the position in `cells.next`, so the same `cells`
// must be passed again to go on. No value means the row is used up.
std::optional<Value> next_html_table_cell(HtmlTableCells& cells) {
  while (cells.next < cells.entries.size()) {
    // The position moves on before the entry is looked at, so a skipped entry isn't met again.
    const lib::GridEntry& entry = cells.entries[cells.next++];
    const auto* cell = std::get_if<lib::Cell>(&entry);
    if (!cell) continue;  // covered by a spanning cell
    const Value& body = cell->body;
    // A body that isn't a table cell is returned untouched, without the row's tag or any span
    // attributes.
    if (body.as_content().elem != &lib::element_record<lib::TableCell>()) return body;
    const auto& table_cell = static_cast<const lib::TableCell&>(*body.as_content().header);
    std::optional<lib::HtmlAttrs> attrs;
    // HTML takes a missing span as 1, so only other values are written: colspan 2 with rowspan 1
    // gives just `colspan="2"`.
    if (uint64_t n = colspan_of(table_cell, cells.styles); n != 1)
      attrs.emplace().push(pico_constant("colspan"), lib::Str(std::to_string(n)));
    if (uint64_t n = rowspan_of(table_cell, cells.styles); n != 1) {
      // A colspan may already be stored, and a second `emplace` would throw it away.
      if (!attrs) attrs.emplace();
      attrs->push(pico_constant("rowspan"), lib::Str(std::to_string(n)));
    }
    Value out = html_elem_with(cells.tag, std::move(attrs), body);
    out.set_span(body.span());
    return out;
  }
  return std::nullopt;
}

Value html_table_row(StyleChain styles, SpanBits span, utils::PicoString tag,
                     std::span<const lib::GridEntry> entries) {
  HtmlTableCells cells{styles, tag, entries};
  lib::EcoVec<Value> out;
  // The entry count is an upper bound, as covered entries yield nothing: a cell spanning two
  // columns, its covered neighbour and a plain cell are three entries but two elements.
  out.reserve(entries.size());
  while (std::optional<Value> cell = next_html_table_cell(cells)) out.push_back(std::move(*cell));
  Value row = html_elem_with(pico_constant("tr"), std::nullopt, html_children_body(std::move(out)));
  row.set_span(span);
  return row;
}

}  // namespace orvel::html
