/*
 * Records where the cells of tables and grids lie, then arranges them into tag groups. A context
 * is created from the grid's size, insert_table_cell or insert_grid_cell fills its row-major
 * slots, and finish_tables_and_grids runs once after all cells are in. For a table without gaps
 * that last step links header cells to the cells they describe, settles shared borders and writes
 * the results into the prepared tags, so it must come before those tags are taken. Running it
 * again would attach the cells a second time.
 */
#include "orvel-pdf/tags/table_context.h"

#include <algorithm>

#include "orvel-pdf/error_diagnostics.h"
#include "orvel-pdf/tags/tag_tree.h"
#include "orvel-utils/source_position.h"

namespace orvel::pdf {

namespace {

using library::SourceResult;
using State = TableCellEntry::State;

library::DiagList context_bug(std::string_view message) { return internal_error(message, utils::source_position("orvel-pdf/")); }

// Gutter tracks are not cells: only every other track counts.
std::uint32_t folded_tracks(std::uint32_t tracks, bool gutters) { return gutters ? tracks / 2 + 1 : tracks; }
// With gutters the cells sit on even tracks, so track 4 is cell 2. Three columns with gutters take
// 5 tracks, and 5 / 2 + 1 gives 3 again.
std::uint32_t folded(std::uint32_t p, bool gutters) { return gutters ? p / 2 : p; }

// The row count is derived from the number of slots. A table without columns has no rows, which
// also avoids a division by zero.
std::uint32_t table_rows(const TableContext& t) { return t.columns ? static_cast<std::uint32_t>(t.cells.size()) / t.columns : 0; }

// The cell a slot holds, following a span to its anchor.
const TableCellEntry& resolve(const TableContext& t, std::uint32_t slot) {
  // One step is enough, since insert_table_cell stores the spanning cell's own slot as the anchor.
  const TableCellEntry& e = t.cells[slot];
  return e.state == State::Spanned ? t.cells[e.anchor] : e;
}

// Slots of the same cell share an anchor, which reconcile_borders uses to skip the edges inside a
// span.
std::uint32_t anchor_of(const TableContext& t, std::uint32_t slot) {
  return t.cells[slot].state == State::Spanned ? t.cells[slot].anchor : slot;
}

bool applies(TableHeaderScope scope, bool column_pass) {
  return scope == TableHeaderScope::Both || scope == (column_pass ? TableHeaderScope::Column : TableHeaderScope::Row);
}

// The end row is not part of a range. The result points into t.headers, so that vector must not
// change while the pointer is held.
const TableHeaderRange* header_block(const TableContext& t, std::uint32_t row) {
  for (const TableHeaderRange& h : t.headers)
    if (row >= h.start && row < h.end) return &h;
  return nullptr;
}

// Keeps the order of arrival and adds no identifier twice.
void add_ids(std::vector<std::string>& to, const std::vector<std::string>& ids) {
  for (const std::string& id : ids)
    if (std::find(to.begin(), to.end(), id) == to.end()) to.push_back(id);
}

// One pass of header identifiers over the lines of the table: columns top
// down, or rows left to right.
void header_pass(TableContext& t, bool column_pass) {
  // The stack holds the headers in force at the current position, with levels rising towards the
  // top. Take a level 1 header in row 0, a level 2 header in row 1 and data in row 2: the data
  // cell gets only the level 2 identifier, and the level 2 header gets the level 1 one, so the
  // chain is followed step by step.
  struct Entry {
    std::vector<std::string> ids;
    std::uint16_t level = 0;
    const TableHeaderRange* block = nullptr;
  };
  const std::uint32_t rows = table_rows(t);
  const std::uint32_t lines = column_pass ? t.columns : rows;
  const std::uint32_t length = column_pass ? rows : t.columns;
  for (std::uint32_t line = 0; line < lines; ++line) {
    std::vector<Entry> stack;
    for (std::uint32_t at = 0; at < length; ++at) {
      const std::uint32_t x = column_pass ? line : at, y = column_pass ? at : line;
      const std::uint32_t slot = y * t.columns + x;
      if (t.cells[slot].state == State::Spanned || t.cells[slot].state == State::Missing) continue;
      TableCellEntry& cell = t.cells[slot];
      if (cell.state == State::Header && applies(cell.scope, column_pass)) {
        // A new header ends all deeper ones: a level 1 header removes a level 2 header still on
        // the stack.
        const std::uint16_t level = cell.level;
        std::string id = table_cell_id(t.number, x, y);
        while (!stack.empty() && stack.back().level > level) stack.pop_back();
        const TableHeaderRange* block = header_block(t, y);
        // Headers of equal level within one range act together, so later cells refer to both: two
        // level 1 rows in a range from 0 up to 2 form one entry. If the earlier header lies in no
        // range, or in one that does not contain this row, the new header replaces it.
        if (!stack.empty() && stack.back().level == level && stack.back().block &&
            y >= stack.back().block->start && y < stack.back().block->end) {
          stack.back().ids.push_back(std::move(id));
        } else if (!stack.empty() && stack.back().level == level) {
          stack.back() = Entry{{std::move(id)}, level, block};
        } else {
          stack.push_back(Entry{{std::move(id)}, level, block});
        }
        // A header refers to the level above it, not to itself, hence the second entry from the
        // top.
        if (stack.size() >= 2) add_ids(cell.headers, stack[stack.size() - 2].ids);
      } else if (!stack.empty()) {
        add_ids(cell.headers, stack.back().ids);
      }
    }
  }
}

// Makes two cells agree on the edge they share. Equal strokes are left alone even when their
// priorities differ.
void reconcile(TableSide& first, TableSide& second) {
  const bool equal = (!first.stroke && !second.stroke) ||
                     (first.stroke && second.stroke && stroke_eq(*first.stroke, *second.stroke));
  if (equal) return;
  // The right or lower cell wins a tie.
  const TableSide& winner = first.priority > second.priority ? first : second;
  // The winning side may have no stroke, and then the other side loses its own. Priorities 2 and 1
  // pick the first side, 1 and 1 the second. The priority is copied along with the stroke, so it
  // counts in later comparisons.
  const std::optional<TableStroke> stroke = winner.stroke;
  const std::uint8_t priority = winner.priority;
  first = {stroke, priority};
  second = {stroke, priority};
}

void reconcile_borders(TableContext& t) {
  const std::uint32_t rows = table_rows(t);
  for (std::uint32_t y = 0; y < rows; ++y) {
    for (std::uint32_t x = 0; x < t.columns; ++x) {
      const std::uint32_t here = anchor_of(t, y * t.columns + x);
      // Sides are stored in the order left, top, right, bottom. Side 2 of a cell therefore meets
      // side 0 of its right neighbour, and side 3 meets side 1 of the cell below.
      if (x + 1 < t.columns) {
        const std::uint32_t right = anchor_of(t, y * t.columns + x + 1);
        // A span has one value per side, so when it borders several cells, each comparison starts
        // from the result of the one before.
        if (right != here) reconcile(t.cells[here].sides[2], t.cells[right].sides[0]);
      }
      if (y + 1 < rows) {
        const std::uint32_t below = anchor_of(t, (y + 1) * t.columns + x);
        if (below != here) reconcile(t.cells[here].sides[3], t.cells[below].sides[1]);
      }
    }
  }
}

// The most frequent stroke among all cell sides (the first met on a
// tie) gives the table's border colour; its thickness counts only when
// every stroke is the same.
void table_border(TableContext& t) {
  std::vector<std::pair<TableStroke, std::size_t>> counts;
  for (const TableCellEntry& cell : t.cells) {
    if (cell.state == State::Spanned || cell.state == State::Missing) continue;
    for (const TableSide& side : cell.sides) {
      if (!side.stroke) continue;
      auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return stroke_eq(c.first, *side.stroke); });
      if (it == counts.end()) {
        counts.emplace_back(*side.stroke, 1);
      } else {
        ++it->second;
      }
    }
  }
  // Without strokes the border fields keep the values of a new context, and the cells get no
  // border either.
  if (counts.empty()) return;
  auto best = counts.begin();
  for (auto it = counts.begin(); it != counts.end(); ++it)
    if (it->second > best->second) best = it;
  // Completed with the default stroke's black, as the cells' sides are.
  const TableStroke& border = best->first;
  t.border_color = border.color;
  if (!border.color && border.paint_id == 0) t.border_color = std::array<std::uint8_t, 3>{0, 0, 0};
  t.uniform_thickness = counts.size() == 1;
  // Set even when strokes differ, so readers have to check uniform_thickness first.
  t.thickness = best->first.thickness.value_or(1.0f);
}

// The attributes of a finished cell, its borders completed with the
// default stroke (black, one point, no dashes).
TableCellAttributes cell_attributes(const TableContext& t, const TableCellEntry& c) {
  TableCellAttributes a;
  if (c.state == State::Header) a.scope = c.scope;
  a.headers = c.headers;
  a.row_span = c.row_span;
  a.col_span = c.col_span;
  a.background = c.fill;
  std::array<CellBorderSide, 4> sides;
  bool any = false, thickness_differs = false, color_differs = false;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::optional<TableStroke>& s = c.sides[i].stroke;
    // A side without a stroke keeps its defaults and does not count as a difference.
    if (!s) continue;
    any = true;
    CellBorderSide& side = sides[i];
    side.stroked = true;
    side.dashed = s->dash && !s->dash->empty();
    side.thickness = s->thickness.value_or(1.0f);
    side.color = s->color ? *s->color : std::array<std::uint8_t, 3>{0, 0, 0};
    if (!s->color && s->paint_id != 0) side.color.reset();  // a gradient or tiling has no colour
    thickness_differs = thickness_differs || !t.uniform_thickness || side.thickness != t.thickness;
    color_differs = color_differs || side.color != t.border_color;
  }
  if (any) {
    // What the table already states is left out of the cell, but one differing side keeps the
    // value on all stroked sides. With a black table border, three black sides and a red one keep
    // their colours, while four black sides drop them.
    for (CellBorderSide& side : sides) {
      if (!thickness_differs) side.thickness.reset();
      if (!color_differs) side.color.reset();
    }
    a.border = sides;
  }
  return a;
}

// The tag's index goes into the group's payload, from where element_for later takes the tag. The
// parent is looked up after the push, so no reference to it is held while the group list grows.
TagGroupId prepared_group(TagTreeBuilder& tree, StructureKind kind, TagGroupId parent) {
  PreparedTag tag;
  tag.kind = kind;
  TagGroup g;
  g.kind = TagGroupKind::PreparedTag;
  g.payload.context = tree.tags.push(std::move(tag));
  g.parent = parent;
  const TagGroupId id = tree.groups.push(std::move(g));
  tree.groups.get(parent).children.push_back(TagChild::of_group(id));
  return id;
}

// Sets both directions of the link. Children keep the order of the calls, so the caller decides
// the reading order.
void attach_cell(TagTreeBuilder& tree, TagGroupId parent, TagGroupId cell) {
  tree.groups.get(cell).parent = parent;
  tree.groups.get(parent).children.push_back(TagChild::of_group(cell));
}

StructureKind section_kind(TableRowKind k) {
  switch (k) {
    case TableRowKind::Header: return StructureKind::THead;
    case TableRowKind::Footer: return StructureKind::TFoot;
    case TableRowKind::Body: return StructureKind::TBody;
  }
  return StructureKind::TBody;
}

TableRowKind row_kind_of(State s) {
  return s == State::Header ? TableRowKind::Header : s == State::Footer ? TableRowKind::Footer : TableRowKind::Body;
}

// A row's kind when every slot holds a cell like its first one.
std::optional<TableRowKind> uniform_row(const TableContext& t, std::uint32_t y) {
  // Looks through spans, so a row covered by a tall cell from above is judged by that cell. The
  // row must exist, which also means there is at least one column.
  const TableCellEntry& first = resolve(t, y * t.columns);
  // A row that starts with a header for its row, or for both directions, has no single kind, and
  // this alone keeps the whole table from being split into sections.
  if (first.state == State::Header && first.scope != TableHeaderScope::Column) return std::nullopt;
  for (std::uint32_t x = 0; x < t.columns; ++x) {
    const TableCellEntry& c = resolve(t, y * t.columns + x);
    if (c.state != first.state) return std::nullopt;
    if (c.state == State::Header && (c.scope != TableHeaderScope::Column || c.level != first.level)) return std::nullopt;
  }
  return row_kind_of(first.state);
}

SourceResult<void> finish_table(TagTreeBuilder& tree, TableContext& t) {
  // What the table holds already stays first: a figure's captions, moved
  // in before tables are finished.
  const TagGroupId table = t.group;
  // A grid with gaps gets no rows. Its cells go straight below the table in slot order, without
  // header links or borders, and their prepared tags stay as they are.
  const bool missing = std::any_of(t.cells.begin(), t.cells.end(), [](const TableCellEntry& c) { return c.state == State::Missing; });
  if (missing) {
    for (const TableCellEntry& c : t.cells)
      if (c.state != State::Spanned && c.state != State::Missing) attach_cell(tree, table, c.group);
    return {};
  }
  const std::uint32_t rows = table_rows(t);
  std::vector<std::optional<TableRowKind>> kinds(rows);
  bool all_uniform = true, any_body = false, any_other = false;
  for (std::uint32_t y = 0; y < rows; ++y) {
    kinds[y] = uniform_row(t, y);
    if (!kinds[y]) {
      all_uniform = false;
    } else if (*kinds[y] == TableRowKind::Body) {
      any_body = true;
    } else {
      any_other = true;
    }
  }
  // Sections need each row to have one kind, and Body together with at least one other kind. A
  // table of body rows only, or one with a mixed row, gets its TR groups directly below the table.
  const bool sections = all_uniform && any_body && any_other;

  // The order matters: column headers are listed before row headers, strokes are counted only
  // after neighbours agree on them, and cell_attributes below copies the results of all four
  // calls.
  header_pass(t, true);
  header_pass(t, false);
  reconcile_borders(t);
  table_border(t);

  // A section lasts until the kind changes: rows Header, Header, Body, Body, Footer give a THead
  // with two rows, a TBody with two and a TFoot with one.
  std::optional<TableRowKind> state;
  TagGroupId section = table;
  for (std::uint32_t y = 0; y < rows; ++y) {
    if (sections) {
      const TableRowKind k = *kinds[y];
      std::optional<StructureKind> open;
      if (!state) {
        open = section_kind(k);
      } else if (*state == TableRowKind::Body) {
        if (k == TableRowKind::Footer) open = StructureKind::TFoot;
        // Only the first row can open a THead, so a header row after the body starts a new TBody.
        if (k == TableRowKind::Header) open = StructureKind::TBody;
      } else if (*state == TableRowKind::Header) {
        if (k == TableRowKind::Body) open = StructureKind::TBody;
        if (k == TableRowKind::Footer) open = StructureKind::TFoot;
      } else if (k != TableRowKind::Footer) {
        open = StructureKind::TBody;
      }
      if (open) {
        section = prepared_group(tree, *open, table);
        state = k;
      }
    }
    // A row whose slots are all covered by spans still gets a group, so the rows keep matching the
    // row spans.
    const TagGroupId row = prepared_group(tree, StructureKind::TR, section);
    for (std::uint32_t x = 0; x < t.columns; ++x) {
      const TableCellEntry& c = t.cells[y * t.columns + x];
      if (c.state == State::Spanned) continue;
      PreparedTag& tag = tree.tags.get_mut(c.tag);
      tag.kind = c.state == State::Header ? StructureKind::TH : StructureKind::TD;
      // Must use the same table number and slot position as header_pass, or the references stored
      // in other cells would lead nowhere.
      if (c.state == State::Header) tag.id = table_cell_id(t.number, x, y);
      tag.cell = cell_attributes(t, c);
      attach_cell(tree, row, c.group);
    }
  }
  return {};
}

}  // namespace

bool stroke_eq(const TableStroke& a, const TableStroke& b) { return a == b; }

// The table number keeps the identifiers of different tables apart, so it must be unique. Table 0,
// column 2, row 1 gives U1x2y1.
std::string table_cell_id(std::uint32_t table_number, std::uint32_t x, std::uint32_t y) {
  return "U" + std::to_string(table_number + 1) + "x" + std::to_string(x) + "y" + std::to_string(y);
}

TableContext new_table_context(const TableGridInput& grid, std::uint32_t group, std::uint32_t number) {
  TableContext t;
  t.columns = folded_tracks(grid.columns, grid.gutters);
  const std::uint32_t rows = folded_tracks(grid.rows, grid.gutters);
  t.gutters = grid.gutters;
  // insert_table_cell relies on a fresh entry being Missing. The cast comes before the
  // multiplication, so the product is formed in size_t.
  t.cells.resize(static_cast<std::size_t>(t.columns) * rows);
  t.headers = grid.headers;
  t.group = group;
  t.number = number;
  // Rows are Body unless a range says otherwise. Ranges count rows without gutters, leave out
  // their end and are clipped to the table. The footer is applied last and so wins where it
  // overlaps a header.
  t.rows.assign(rows, {TableRowKind::Body, 0});
  for (const TableHeaderRange& h : grid.headers)
    for (std::uint32_t y = h.start; y < h.end && y < rows; ++y) t.rows[y] = {TableRowKind::Header, h.level};
  if (grid.footer)
    for (std::uint32_t y = grid.footer->first; y < grid.footer->second && y < rows; ++y) t.rows[y] = {TableRowKind::Footer, 0};
  return t;
}

GridContext new_grid_context(const TableGridInput& grid, std::uint32_t group) {
  GridContext g;
  g.columns = folded_tracks(grid.columns, grid.gutters);
  g.gutters = grid.gutters;
  g.slots.resize(static_cast<std::size_t>(g.columns) * folded_tracks(grid.rows, grid.gutters));
  g.group = group;
  return g;
}

SourceResult<void> insert_table_cell(TableContext& t, const TableCellInput& cell, std::uint32_t tag,
                                     std::uint32_t group) {
  const std::uint32_t x = folded(cell.x, t.gutters), y = folded(cell.y, t.gutters);
  const std::uint32_t rows = table_rows(t);
  if (x >= t.columns || y >= rows) return support::err(context_bug("a table cell outside its grid"));
  const std::uint32_t anchor = y * t.columns + x;
  // A slot covered by an earlier span is no longer Missing either, so a cell placed on it is
  // refused as well.
  if (t.cells[anchor].state != State::Missing) return support::err(context_bug("a table cell placed twice"));
  TableCellEntry e;
  const auto [row_kind, row_level] = t.rows[y];
  // A cell with its own kind brings its scope and level too. Otherwise kind and level come from
  // the row, and the scope is Column.
  if (cell.kind) {
    e.state = *cell.kind == TableCellKind::Header ? State::Header
              : *cell.kind == TableCellKind::Footer ? State::Footer
                                                    : State::Body;
    e.scope = cell.scope;
    e.level = cell.level;
  } else {
    e.state = row_kind == TableRowKind::Header ? State::Header
              : row_kind == TableRowKind::Footer ? State::Footer
                                                 : State::Body;
    e.scope = TableHeaderScope::Column;
    e.level = row_level;
  }
  e.sides = cell.sides;
  e.fill = cell.fill;
  e.tag = tag;
  // A span of 0 is treated as 1, so the cell fills at least its own slot.
  e.row_span = std::max<std::uint32_t>(cell.row_span, 1);
  e.col_span = std::max<std::uint32_t>(cell.col_span, 1);
  e.x = x;
  e.y = y;
  e.group = group;
  // Marks the other slots of the span, clipped to the table. With 3 columns and 2 rows, a cell at
  // x 1, y 0 that spans 2 by 2 has anchor 1 and covers slots 2, 4 and 5.
  for (std::uint32_t dy = 0; dy < e.row_span && y + dy < rows; ++dy) {
    for (std::uint32_t dx = 0; dx < e.col_span && x + dx < t.columns; ++dx) {
      if (dx == 0 && dy == 0) continue;
      TableCellEntry covered;
      covered.state = State::Spanned;
      covered.anchor = anchor;
      t.cells[(y + dy) * t.columns + x + dx] = std::move(covered);
    }
  }
  t.cells[anchor] = std::move(e);
  return {};
}

SourceResult<void> insert_grid_cell(GridContext& g, const TableCellInput& cell, std::uint32_t group) {
  const std::uint32_t x = folded(cell.x, g.gutters), y = folded(cell.y, g.gutters);
  const std::uint32_t rows = g.columns ? static_cast<std::uint32_t>(g.slots.size()) / g.columns : 0;
  if (x >= g.columns || y >= rows) return support::err(context_bug("a grid cell outside its grid"));
  const std::uint32_t anchor = y * g.columns + x;
  if (g.slots[anchor].state != GridContext::Slot::State::Missing) return support::err(context_bug("a grid cell placed twice"));
  for (std::uint32_t dy = 0; dy < std::max<std::uint32_t>(cell.row_span, 1) && y + dy < rows; ++dy)
    for (std::uint32_t dx = 0; dx < std::max<std::uint32_t>(cell.col_span, 1) && x + dx < g.columns; ++dx)
      g.slots[(y + dy) * g.columns + x + dx] = {GridContext::Slot::State::Spanned, anchor, 0};
  // Must follow the loop, which has marked the anchor itself as Spanned.
  g.slots[anchor] = {GridContext::Slot::State::Cell, anchor, group};
  return {};
}

SourceResult<void> finish_tables_and_grids(TagTreeBuilder& tree) {
  for (std::uint32_t i = 0; i < tree.tables.size(); ++i) {
    LW_TRY_VOID(finish_table(tree, tree.tables.get(i)));
  }
  for (std::uint32_t i = 0; i < tree.grids.size(); ++i) {
    GridContext& g = tree.grids.get(i);
    // Grids get no row groups. Cells are attached in slot order, a spanning cell once at its
    // anchor, and unlike in tables an empty slot changes nothing for the others.
    for (const GridContext::Slot& s : g.slots)
      if (s.state == GridContext::Slot::State::Cell) attach_cell(tree, g.group, s.group);
  }
  return {};
}

}  // namespace orvel::pdf
