// The resolved cell grid of a `grid` or `table`: every position decided,
// spanning cells merged, lines grouped by the boundary they sit on, header
// and footer row ranges fixed and the column and row tracks listed.
//
// Contract: a `CellGrid` is built once, at the end of a resolution, and is
// immutable afterwards; it is shared by atomic reference counts
// (`CellGridPtr`), so several page-layout workers read one grid without
// locking. Two coordinate systems are in use:
//   - cell coordinates (column x < C, row y < R, gutters not counted):
//     `entries` (index y * C + x), `Merged::parent`, and the `index`,
//     `start` and `end` of lines;
//   - track coordinates (indices into `cols` and `rows`): with gutters cell
//     column x is track 2x, row y track 2y and the odd tracks are gutters.
//     Header and footer ranges and the accessors' positions use them.
// Every position holds exactly one entry; a `Cell` at (x, y) spanning s
// columns and t rows has x + s <= C and y + t <= R, and every other
// position it covers holds `Merged` naming it (never another `Merged`).
// A position outside the tracks passed to an accessor is the caller's
// fault and stops with an invariant failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "orvel-library/layout/geometry.h"
#include "orvel-library/layout/grid/resolved_stroke.h"
#include "orvel-library/layout/sides.h"

namespace orvel::library {

struct EngineContext;

struct Cell {
  Value body;  // the finished cell element (a grid or table cell)
  std::optional<Paint> fill;
  uint64_t colspan = 1;
  uint64_t rowspan = 1;
  Sides<ResolvedStroke> stroke;  // null: no stroke on that side
  // True for a side whose stroke came from the cell's own setting (and is
  // not none) rather than from the grid's; the layouter reads it where two
  // cells' strokes meet.
  Sides<bool> stroke_overridden;
  bool breakable = true;
};

struct Merged {
  uint64_t parent = 0;  // index in `entries` of the covering cell
};

using GridEntry = std::variant<Cell, Merged>;

// Which edge of its row (column) a line is drawn on; the two differ only
// where a gutter follows.
enum class LineEdge : uint8_t { Before, After };

struct Line {
  uint64_t index = 0;  // the row (column) boundary; R (C) is the bottom (end) border
  uint64_t start = 0;  // first column (row) covered
  std::optional<uint64_t> end;  // exclusive; none runs to the end
  ResolvedStroke stroke;  // null: the line removes strokes over its range
  LineEdge position = LineEdge::Before;
};

// A half-open range of row tracks.
struct TrackRange {
  uint64_t start = 0;
  uint64_t end = 0;
  friend bool operator==(const TrackRange&, const TrackRange&) = default;
};

struct Header {
  TrackRange range;  // with gutters, covers the gutter below but the grid's last
  uint32_t level = 1;
  // Followed at once by a header of lower or equal level, the footer or
  // the end of the grid.
  bool short_lived = false;
};

struct Footer {
  uint64_t start = 0;  // with gutters, includes the gutter above
  uint64_t end = 0;    // always the number of row tracks
  uint32_t level = 1;
};

template <class T>
struct Repeatable {
  T inner;
  bool repeated = true;
};

class CellGrid final : public RcObject {
 public:
  std::vector<GridEntry> entries;  // row by row, C per row
  std::vector<Sizing> cols;        // C tracks, or 2C - 1 with gutters
  std::vector<Sizing> rows;        // R tracks, or 2R - 1 with gutters
  std::vector<std::vector<Line>> vlines;  // by column boundary, up to the highest used
  std::vector<std::vector<Line>> hlines;  // by row boundary, up to the highest used
  std::vector<Repeatable<Header>> headers;  // by first row
  std::optional<Repeatable<Footer>> footer;
  bool has_gutter = false;
};
using CellGridPtr = Rc<const CellGrid>;

// Assembles the grid: C is the number of column sizes but at least 1; a
// track past its list repeats the list's last size (auto for an empty
// list); with any gutter list given, gutter tracks stand between the
// tracks of both axes (zero relative size on an axis without a gutter
// list); R is the larger of the row sizes' count and the entries' rows.
// `entries.size()` is a multiple of C. Cannot fail.
CellGrid build_cell_grid(std::vector<GridEntry> entries, const std::vector<Sizing>& columns,
                         const std::vector<Sizing>& rows, const std::vector<Sizing>& column_gutter,
                         const std::vector<Sizing>& row_gutter,
                         std::vector<std::vector<Line>> vlines,
                         std::vector<std::vector<Line>> hlines,
                         std::vector<Repeatable<Header>> headers,
                         std::optional<Repeatable<Footer>> footer);

// ---- Lookups by track position ----

using GridPosition = Axes<uint64_t>;

// The cell stored at the track position; nothing for a gutter track, a
// merged position or a position past the entries.
const Cell* cell_grid_cell_at(const CellGrid& grid, uint64_t x, uint64_t y);
// The track position of the cell covering a non-gutter position; nothing
// for a gutter track or a position past the entries.
std::optional<GridPosition> cell_grid_parent_position(const CellGrid& grid, uint64_t x, uint64_t y);
// As `cell_grid_parent_position`, but a gutter track finds the cell whose
// span runs across it: odd coordinates are rounded up, and the covering
// cell counts only when it is neither right of x nor below y.
std::optional<GridPosition> cell_grid_parent_of(const CellGrid& grid, uint64_t x, uint64_t y);

// ---- Hash and debug text ----

// Entries, tracks, lines, headers, footer and the gutter flag, in this
// order (the element that stores the grid hashes it so).
void hash_cell_grid(DynHasher& h, const CellGrid& grid);
void debug_cell_grid(DebugFormatter& f, const CellGrid& grid);
std::string debug_cell_grid(const CellGrid& grid, bool pretty = false);
void debug_grid_entry(DebugFormatter& f, const GridEntry& entry);
// The element's grid field: "None" or "Some" with the grid.
void debug_optional_cell_grid(DebugFormatter& f, const std::optional<CellGridPtr>& grid);

// ---- Resolution ----

// The derive operations of the grid and table elements: resolve the
// element's children into a `CellGrid` and store it in the element's
// `grid` field (the element made private first, its cached hash cleared,
// the previous grid released). On failure the element is left unchanged.
// Not memoized: every call resolves afresh.
SourceResult<void> resolve_grid_elem(Value& elem, EngineContext& engine, const StyleChain& styles);
SourceResult<void> derive_table_grid(Value& elem, EngineContext& engine, const StyleChain& styles);

}  // namespace orvel::library
