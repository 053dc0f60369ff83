// The cell-grid resolver: places the children of one `grid` or `table`
// into a `CellGrid`. Cells go to their explicit or automatic positions,
// the positions a spanning cell covers become `Merged`, headers and the
// footer become row ranges, lines are given their row or column and
// grouped by boundary, and every position left empty gets a default cell.
//
// Contract: the resolver works on the family-neutral form of the children
// below; the grid and table families read their elements into it (cell
// positions and spans, line fields with resolved strokes) and supply a
// `CellFinisher`, which turns a cell element into its resolved `Cell`.
// A resolution stops at the first failure and returns it; nothing is kept
// between resolutions. All index arithmetic is on unsigned 64-bit numbers
// and checked: an overflow fails with a named message instead of wrapping.
// A grid holds at most `kMaxGridPositions` positions (columns x rows), so
// that no script can make the resolver exhaust memory; a cell beyond
// fails with "cell position too large", too many track rows with "too
// many rows were specified".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "orvel-library/layout/grid/cell_grid.h"

namespace orvel::library {

inline constexpr uint64_t kMaxGridPositions = uint64_t{1} << 20;

// The role a cell plays, handed to the finisher (the table family makes its
// cell kind of it): a default cell filling an empty position keeps auto.
enum class CellRole : uint8_t { Auto, Header, Footer, Data };
struct CellContext {
  CellRole role = CellRole::Auto;
  uint32_t level = 1;  // of a header
};

// What the resolver needs of a cell child: its position (nothing is auto),
// its spans as the cell and the set rules give them, the element itself
// (taken over by the finisher) and its span.
struct PlaceableCell {
  std::optional<uint64_t> x, y;
  uint64_t colspan = 1;
  uint64_t rowspan = 1;
  Value content;
  SpanBits span = kDetachedSpan;
};

// A line child read with its fields settled (own value, set rule, default)
// and its stroke resolved; a vertical line's left and right already mapped
// onto the text direction.
struct LineItem {
  bool horizontal = true;
  std::optional<uint64_t> index;  // y of a horizontal line, x of a vertical one; nothing is auto
  uint64_t start = 0;
  std::optional<uint64_t> end;
  ResolvedStroke stroke;  // null: none
  LineEdge position = LineEdge::Before;
  SpanBits span = kDetachedSpan;
};

using GridItem = std::variant<PlaceableCell, LineItem>;

// A header or footer child with its settings read.
struct RowGroupChild {
  bool footer = false;
  uint32_t level = 1;   // 1 for a footer
  bool repeat = true;
  SpanBits span = kDetachedSpan;
  std::vector<GridItem> items;
};

using ResolverChild = std::variant<PlaceableCell, LineItem, RowGroupChild>;

// The family's part of a resolution.
class CellFinisher {
 public:
  // The resolved cell of `cell` (a cell element, taken over) at column x
  // and row y (cell coordinates), or the first error of a per-cell setting.
  virtual SourceResult<Cell> finish_cell(Value cell, uint64_t x, uint64_t y, uint64_t rowspan,
                                         CellContext context) = 0;
  // A new cell element of the family with an empty body and spans of 1.
  virtual Value new_default_cell() = 0;

 protected:
  ~CellFinisher() = default;
};

struct ResolverInput {
  std::vector<Sizing> columns, rows, column_gutter, row_gutter;
  std::vector<ResolverChild> children;
  SpanBits span = kDetachedSpan;  // the element's
};

// Places the children and assembles the grid.
SourceResult<CellGrid> resolve_cell_grid(ResolverInput input, CellFinisher& finisher);

// The error trace of a failed resolution: every diagnostic whose span does
// not lie inside the element's own source text gets one call entry naming
// the element (`name` is "grid" or "table") at the element's span. When
// the element's span cannot be resolved the list is returned unchanged.
DiagList trace_grid_errors(EngineContext& engine, DiagList errors, std::string_view name,
                           SpanBits span);

}  // namespace orvel::library
