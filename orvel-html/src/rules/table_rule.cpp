// Tables as HTML tables from their resolved cell grid: the leading headers
// as the head, the footer as the foot, and header cells wherever a header
// stands. Strokes, fills, insets, alignment and gutters stay behind.
#include <utility>

#include "orvel-html/html_rules.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-library/model/table.h"
#include "rule_helpers.h"
#include "support/expect.h"

namespace orvel::html {

namespace lib = library;
using utils::pico_constant;

namespace {

// Grid rows in content rows: gutter tracks stand between the content
// tracks, so a start track counts down and an exclusive end track up.
struct ContentRows {
  bool gutter = false;
  // With gutters, tracks 0, 2 and 4 are content rows 0, 1 and 2, so start(2) is 1. Rounding an
  // exclusive end up keeps the last content row in: end(3) covers tracks 0 to 2 and gives 2.
  uint64_t start(uint64_t track) const { return gutter ? track / 2 : track; }
  uint64_t end(uint64_t track) const { return gutter ? track - track / 2 : track; }
};

// Holds the grid by reference, so it must not outlive the table element that is being shown.
struct TableRows {
  const lib::CellGrid& grid;
  uint64_t columns = 0;
  uint64_t count = 0;
  StyleChain styles;
  lib::SpanBits span;

  Value row(uint64_t index, utils::PicoString cell_tag) const {
    const uint64_t first = index * columns;
    // Entries lie row by row, and the last row may be short, so its end is cut to the number of
    // entries.
    const uint64_t last = std::min<uint64_t>(first + columns, grid.entries.size());
    return html_table_row(styles, span, cell_tag,
                          std::span<const lib::GridEntry>(grid.entries).subspan(first, last - first));
  }
};

Value row_group(utils::PicoString tag, lib::EcoVec<Value> rows, lib::SpanBits span) {
  Value group = html_elem_with(tag, std::nullopt, html_children_body(std::move(rows)));
  group.set_span(span);
  return group;
}

}  // namespace

SourceResult<Value> html_show_rule_table(const Value& elem, EngineContext&, StyleChain styles) {
  const auto& table = static_cast<const lib::TableElem&>(*elem.as_content().header);
  support::expect(table.grid.has_value(), "a shown table has its grid");
  const lib::CellGrid& grid = **table.grid;
  const lib::SpanBits span = elem.span();
  const ContentRows content{grid.has_gutter};
  // Gutter tracks stand only between content tracks, so 5 tracks mean 3 content columns. The
  // entries are counted in content columns.
  const uint64_t columns = grid.has_gutter ? grid.cols.size() / 2 + 1 : grid.cols.size();
  support::expect(columns >= 1, "a resolved grid has a column");
  // Rounds up, so that 7 entries in 3 columns make 3 rows, the last one with a single entry.
  const uint64_t count = (grid.entries.size() + columns - 1) / columns;
  const TableRows rows{grid, columns, count, styles, span};
  const utils::PicoString th = pico_constant("th");
  const utils::PicoString td = pico_constant("td");

  // The footer's start goes through end() on purpose: a footer that begins at the gutter track 3
  // or at the content track 4 starts at content row 2 either way, while start(3) would give 1.
  const uint64_t foot_start = grid.footer ? content.end(grid.footer->inner.start) : count;
  // The headers that follow each other from the first row form the head.
  size_t leading = 0;
  uint64_t head_end = 0;
  // Headers over rows 0 to 1 and 1 to 2 join into a head of two rows; a header that starts at row
  // 3 ends the loop and stays in the body.
  while (leading < grid.headers.size() &&
         content.start(grid.headers[leading].inner.range.start) == head_end) {
    head_end = content.end(grid.headers[leading].inner.range.end);
    ++leading;
  }
  // The body's size is a difference of unsigned numbers and would wrap if the head reached into
  // the footer.
  support::expect(head_end <= foot_start, "the headers end before the footer");

  lib::EcoVec<Value> parts;
  if (leading > 0) {
    lib::EcoVec<Value> head;
    head.reserve(head_end);
    for (uint64_t r = 0; r < head_end; ++r) head.push_back(rows.row(r, th));
    parts.push_back(row_group(pico_constant("thead"), std::move(head), span));
  }
  lib::EcoVec<Value> body;
  body.reserve(foot_start - head_end);
  size_t next_header = leading;
  for (uint64_t r = head_end; r < foot_start; ++r) {
    // Headers that end at or before this row are passed for good, so one walk over the headers
    // serves all body rows. This relies on the headers being in row order.
    while (next_header < grid.headers.size() &&
           content.end(grid.headers[next_header].inner.range.end) <= r)
      ++next_header;
    const bool in_header = next_header < grid.headers.size() &&
                           content.start(grid.headers[next_header].inner.range.start) <= r;
    body.push_back(rows.row(r, in_header ? th : td));
  }
  const bool has_foot = grid.footer.has_value();
  // The body rows need a tbody only to stand beside a head or a foot; otherwise they go straight
  // into the table.
  if (leading > 0 || has_foot) {
    parts.push_back(row_group(pico_constant("tbody"), std::move(body), span));
  } else {
    parts.push_back(html_children_body(std::move(body)));
  }
  if (has_foot) {
    lib::EcoVec<Value> foot;
    foot.reserve(count - foot_start);
    // The foot runs to the last row, and its cells are td, not th.
    for (uint64_t r = foot_start; r < count; ++r) foot.push_back(rows.row(r, td));
    parts.push_back(row_group(pico_constant("tfoot"), std::move(foot), span));
  }
  return html_block_wrapper(
      html_elem_with(pico_constant("table"), std::nullopt, html_children_body(std::move(parts))),
      span);
}

}  // namespace orvel::html
