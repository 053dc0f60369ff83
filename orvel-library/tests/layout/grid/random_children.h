// Random children for the cell-grid resolver, shared by the property test
// and the fuzz target: cells with random positions and spans, lines,
// headers and footers, drawn from any source of numbers; and the check
// that a resolution gave a complete grid or one of the resolver's errors.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "orvel-library/layout/grid/grid_resolver.h"

namespace orvel::library::grid_test {

// A finisher that keeps every cell's body as it is.
class PlainFinisher final : public CellFinisher {
 public:
  // Only the body is set; the other fields of the cell keep the defaults of `Cell`, and the
  // position and context arguments are ignored.
  SourceResult<Cell> finish_cell(Value cell, uint64_t, uint64_t, uint64_t, CellContext) override {
    Cell c;
    c.body = std::move(cell);
    return c;
  }
  Value new_default_cell() override { return Value(); }
};

// `pick(n)` gives a number below n.
template <class Pick>
ResolverInput random_input(Pick&& pick) {
  // Gives no position unless pick(3) is 0. The bound ignores the real track count, so with two
  // columns an x of 4 can come out and lead to an error.
  auto position = [&](uint64_t bound) -> std::optional<uint64_t> {
    if (pick(3) != 0) return std::nullopt;
    return pick(bound);
  };
  auto item = [&]() -> GridItem {
    if (pick(6) == 0) {
      std::optional<uint64_t> end;
      if (pick(2) == 0) end = pick(6);
      // Braces evaluate their entries from left to right, so the same source of numbers builds the
      // same line. `end` is drawn without regard to the other fields and may precede the start.
      return LineItem{pick(2) == 0, position(6), pick(3), end, nullptr,
                      pick(2) == 0 ? LineEdge::Before : LineEdge::After, 1};
    }
    // Spans never fall below 1. A pick(4) of 0 followed by 3 gives colspan 4; rowspan reaches at
    // most 3.
    uint64_t colspan = 1 + (pick(4) == 0 ? pick(4) : 0);
    uint64_t rowspan = 1 + (pick(4) == 0 ? pick(3) : 0);
    auto x = position(5);
    auto y = position(8);
    return PlaceableCell{x, y, colspan, rowspan, Value(), 1};
  };
  ResolverInput in;
  in.columns.assign(pick(5), Sizing::auto_());
  in.rows.assign(pick(3), Sizing::auto_());
  if (pick(3) == 0) in.column_gutter = {Sizing::of_rel(Rel{Length::pt(1), Ratio{}})};
  if (pick(3) == 0) in.row_gutter = {Sizing::of_rel(Rel{Length::pt(1), Ratio{}})};
  for (size_t k = pick(12); k > 0; --k) {
    if (pick(8) == 0) {
      RowGroupChild g{pick(3) == 0, static_cast<uint32_t>(1 + pick(3)), pick(2) == 0, 1, {}};
      // A group takes zero to three items from the same lambda, so it may be empty or hold lines.
      for (size_t j = pick(4); j > 0; --j) g.items.push_back(item());
      in.children.push_back(std::move(g));
      continue;
    }
    GridItem it = item();
    if (auto* c = std::get_if<PlaceableCell>(&it))
      in.children.push_back(std::move(*c));
    else
      in.children.push_back(std::get<LineItem>(it));
  }
  return in;
}

// Nothing when the result is sound; else what is wrong with it.
inline std::optional<std::string> check_resolution(const SourceResult<CellGrid>& g, uint64_t c) {
  static const char* const kListed[] = {
      "cell could not be placed", "cell position too large", "cell's colspan would cause",
      "cell would span", "attempted to place a second cell", "too many rows were specified",
      "cannot have more than one footer", "cell would cause header", "cell would cause footer",
      "cell would conflict with", "footer must end at the last row", "line cannot end before it starts",
      "cannot place horizontal line", "cannot place vertical line"};
  if (!g) {
    // Only the first error is compared, and by its beginning, so details after the listed words do
    // not matter.
    std::string m(g.error()[0].message.view());
    for (const char* l : kListed)
      if (m.rfind(l, 0) == 0) return std::nullopt;
    return "an unlisted error: " + m;
  }
  if (g->entries.size() % c != 0) return "the entries do not fill whole rows";
  uint64_t rows = g->entries.size() / c;
  std::vector<int> covered(g->entries.size(), 0);
  for (uint64_t i = 0; i < g->entries.size(); ++i) {
    const Cell* cell = std::get_if<Cell>(&g->entries[i]);
    if (!cell) continue;
    uint64_t x = i % c, y = i / c;
    // These two bounds keep every index `j` of the loops below inside `entries` and `covered`.
    if (x + cell->colspan > c) return "a cell runs past the last column";
    if (y + cell->rowspan > rows) return "a cell runs past the last row";
    for (uint64_t dy = 0; dy < cell->rowspan; ++dy)
      for (uint64_t dx = 0; dx < cell->colspan; ++dx) {
        // Entries lie row by row: with c = 3, a 2 by 2 cell at i = 1 covers 1, 2, 4 and 5.
        uint64_t j = i + dy * c + dx;
        ++covered[j];
        if (j != i && (!std::holds_alternative<Merged>(g->entries[j]) ||
                       std::get<Merged>(g->entries[j]).parent != i))
          return "a covered position does not name its cell";
      }
  }
  // The loop skips entries that are not cells, so a merged entry no cell spans shows up here with
  // a count of 0.
  if (std::any_of(covered.begin(), covered.end(), [](int k) { return k != 1; }))
    return "a position is covered by no cell or by two";
  // Ranges are half-open: an end equal to the number of rows is allowed, an empty range is not.
  for (const auto& h : g->headers)
    if (h.inner.range.start >= h.inner.range.end || h.inner.range.end > g->rows.size())
      return "a header range lies outside the rows";
  if (g->footer && g->footer->inner.end != g->rows.size()) return "the footer does not end at the last row";
  return std::nullopt;
}

}  // namespace orvel::library::grid_test
