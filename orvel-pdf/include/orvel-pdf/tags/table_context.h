// The cell grids of tagged tables and grids: each closed cell group is
// placed at its position while drawing, and once every page is drawn a
// table becomes sections, rows and header or data cells with identifiers,
// header lists, spans and borders, and a grid a division of its cells in
// reading order.
//
// Contract: contexts are made from the resolved grid of their element
// with gutter tracks folded (the cell tracks only: (tracks / 2) + 1 of
// them, position p at p / 2). A cell outside the grid or on an anchor
// already taken is an internal error; a table with a slot left empty is
// not an error: its cells become the table's children without rows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orvel-library/foundations/diag.h"
#include "orvel-pdf/tags/structure.h"

namespace orvel::pdf {

struct TagTreeBuilder;

// A border stroke as the resolved grid gives it; unset parts compare equal
// only to unset ones.
struct TableStroke {
  // sRGB of a plain or spot paint; none for a gradient or tiling, which
  // `paint_id` then tells apart.
  std::optional<std::array<std::uint8_t, 3>> color;
  std::uint64_t paint_id = 0;
  std::optional<float> thickness;  // points
  std::optional<std::uint8_t> cap, join;
  std::optional<std::vector<float>> dash;  // points; empty: solid
  std::optional<float> dash_phase;
  std::optional<float> miter_limit;
  friend bool operator==(const TableStroke&, const TableStroke&) = default;
};

// All stroke parts equal.
bool stroke_eq(const TableStroke& a, const TableStroke& b);

struct TableSide {
  std::optional<TableStroke> stroke;
  std::uint8_t priority = 0;
};

enum class TableRowKind : std::uint8_t { Header, Footer, Body };
enum class TableCellKind : std::uint8_t { Header, Footer, Data };

struct TableHeaderRange {
  std::uint32_t start = 0, end = 0;  // rows, end exclusive
  std::uint16_t level = 1;
};

// The resolved grid of a table or grid element, as far as tagging reads it.
struct TableGridInput {
  std::uint32_t columns = 0, rows = 0;  // tracks, gutters included when `gutters`
  bool gutters = false;
  std::vector<TableHeaderRange> headers;  // in cell rows
  std::optional<std::pair<std::uint32_t, std::uint32_t>> footer;  // rows, end exclusive
};

// One cell as layout resolved it.
struct TableCellInput {
  std::uint32_t x = 0, y = 0;  // tracks, as the grid counts them
  std::uint32_t row_span = 1, col_span = 1;
  // An explicit kind beats the row's: header (with level and scope),
  // footer or data.
  std::optional<TableCellKind> kind;
  std::uint16_t level = 1;
  TableHeaderScope scope = TableHeaderScope::Column;
  std::array<TableSide, 4> sides;  // left, top, right, bottom
  std::optional<std::array<std::uint8_t, 3>> fill;  // sRGB
};

struct TableCellEntry {
  enum class State : std::uint8_t { Missing, Header, Footer, Body, Spanned };
  State state = State::Missing;
  std::uint32_t anchor = 0;  // Spanned: the slot of the spanning cell
  TableHeaderScope scope = TableHeaderScope::Column;
  std::uint16_t level = 0;
  std::array<TableSide, 4> sides;
  std::optional<std::array<std::uint8_t, 3>> fill;
  std::vector<std::string> headers;
  std::uint32_t tag = 0;  // the cell's prepared tag
  std::uint32_t row_span = 1, col_span = 1;
  std::uint32_t x = 0, y = 0;
  std::uint32_t group = 0;
};

struct TableContext {
  std::vector<std::pair<TableRowKind, std::uint16_t>> rows;  // kind, header level
  std::vector<TableCellEntry> cells;  // row by row
  std::uint32_t columns = 0;
  bool gutters = false;
  std::vector<TableHeaderRange> headers;
  bool uniform_thickness = false;
  std::optional<float> thickness;
  std::optional<std::array<std::uint8_t, 3>> border_color;
  std::uint32_t group = 0;
  std::uint32_t number = 0;  // among the export's tables
};

struct GridContext {
  struct Slot {
    enum class State : std::uint8_t { Missing, Spanned, Cell } state = State::Missing;
    std::uint32_t anchor = 0;
    std::uint32_t group = 0;
  };
  std::vector<Slot> slots;
  std::uint32_t columns = 0;
  bool gutters = false;
  std::uint32_t group = 0;
};

TableContext new_table_context(const TableGridInput& grid, std::uint32_t group, std::uint32_t number);
GridContext new_grid_context(const TableGridInput& grid, std::uint32_t group);

library::SourceResult<void> insert_table_cell(TableContext& table, const TableCellInput& cell, std::uint32_t tag,
                                              std::uint32_t group);
library::SourceResult<void> insert_grid_cell(GridContext& grid, const TableCellInput& cell, std::uint32_t group);

// "U1x0y2": the first table's header cell in column 0, row 2.
std::string table_cell_id(std::uint32_t table_number, std::uint32_t x, std::uint32_t y);

// Every table, then every grid, in creation order: rows and sections or
// the flat fallback, header identifiers, borders; the cells' prepared tags
// become their TH or TD. The rows (a grid's cells) follow what the group
// already holds, so captions a figure handed its table come first.
library::SourceResult<void> finish_tables_and_grids(TagTreeBuilder& tree);

}  // namespace orvel::pdf
