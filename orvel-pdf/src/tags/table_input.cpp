/*
 * Turns a laid-out table or grid element and its cells into the plain input records that tagging
 * works with. Both entry points first look up the element's resolved grid and report an internal
 * error when there is none. The grid record carries track counts plus header and footer ranges;
 * the cell record carries position, spans, kind, strokes and fill. When the grid has gutters, cell
 * positions and counts are in tracks, gutters included, while header and footer ranges are in rows
 * without them.
 */
#include "orvel-pdf/tags/table_input.h"

#include <algorithm>
#include <cmath>

#include "orvel-library/layout/grid/grid.h"
#include "orvel-library/model/table.h"
#include "orvel-library/visualize/color.h"
#include "orvel-pdf/error_diagnostics.h"
#include "orvel-utils/source_position.h"

namespace orvel::pdf {

namespace {

using library::CellGrid;
using library::SourceResult;

library::DiagList table_bug(std::string_view message) {
  return internal_error(message, utils::source_position("orvel-pdf/"));
}

template <class E>
const E& table_elem_as(const library::Value& v) {
  // The cast is unchecked, so a caller must first have compared the element's record with that of
  // E.
  return static_cast<const E&>(*v.as_content().header);
}

const CellGrid* resolved_grid(const library::Value& elem) {
  const library::ElementRecord* r = elem.as_content().elem;
  const std::optional<library::CellGridPtr>* grid = nullptr;
  if (r == &library::element_record<library::TableElem>()) grid = &table_elem_as<library::TableElem>(elem).grid;
  if (r == &library::element_record<library::GridElem>()) grid = &table_elem_as<library::GridElem>(elem).grid;
  // There is no grid if the element is neither a table nor a grid, if its field was never set, or
  // if the pointer in it is null. The result is borrowed from the element.
  if (!grid || !*grid || !grid->value()) return nullptr;
  return grid->value().get();
}

float points(double raw) { return static_cast<float>(raw / library::kUnitsPerPt); }

// A resolved stroke as tagging compares it; a gradient or tiling is told
// apart by its shared record, as the layouter shares one per stroke.
TableStroke table_stroke(const library::AbsStroke& s) {
  TableStroke out;
  if (s.paint.custom) {
    out.color = paint_srgb(*s.paint.custom);
    // No colour here means the paint is not a plain one, so the address of its shared record
    // serves as its identity. Equal gradients held in separate records get different ids.
    if (!out.color) {
      const library::Paint& p = *s.paint.custom;
      if (const auto* g = p.gradient())
        out.paint_id = reinterpret_cast<std::uintptr_t>(g->get());
      else if (const auto* t = p.tiling())
        out.paint_id = reinterpret_cast<std::uintptr_t>(t->get());
    }
  }
  if (s.thickness.custom) out.thickness = points(*s.thickness.custom);
  if (s.cap.custom) out.cap = static_cast<std::uint8_t>(*s.cap.custom);
  if (s.join.custom) out.join = static_cast<std::uint8_t>(*s.join.custom);
  if (s.dash.custom) {
    std::vector<float> dash;
    // A dash explicitly set to none skips the loop and assigns an empty list.
    if (const auto& pattern = *s.dash.custom) {
      // A dot is as long as the line is thick: written as a negative length.
      for (const auto& e : pattern->array) dash.push_back(e.line_width ? -1.0f : points(e.length));
      out.dash_phase = points(pattern->phase);
    }
    out.dash = std::move(dash);
  }
  if (s.miter_limit.custom) out.miter_limit = static_cast<float>(*s.miter_limit.custom);
  return out;
}

// A side the cell set itself beats one the grid gave it.
TableSide table_side(const library::ResolvedStroke& stroke, bool overridden) {
  TableSide side;
  if (stroke) side.stroke = table_stroke(stroke->stroke);
  side.priority = overridden ? 1 : 0;
  return side;
}

// Track rows with gutters: a header range ends past the gutter below it
// and the footer starts at the gutter above, so both round up.
std::uint32_t cell_row(std::uint64_t track, bool gutters) {
  // With gutters, rows 0, 1 and 2 lie on tracks 0, 2 and 4. A header over row 0 ends at track 2,
  // and (2 + 1) / 2 gives 1; a footer on row 2 starts at gutter track 3, and (3 + 1) / 2 gives 2.
  return static_cast<std::uint32_t>(gutters ? (track + 1) / 2 : track);
}

template <class CellE>
void read_cell_fields(const CellE& cell, TableCellInput& in, bool gutters) {
  // A position that is missing or automatic counts as 0.
  const std::uint64_t x = cell.x && cell.x->custom ? *cell.x->custom : 0;
  const std::uint64_t y = cell.y && cell.y->custom ? *cell.y->custom : 0;
  // Column 1 becomes track 2, since track 1 is the gutter before it.
  in.x = static_cast<std::uint32_t>(gutters ? 2 * x : x);
  in.y = static_cast<std::uint32_t>(gutters ? 2 * y : y);
  // Spans stay in cells even with gutters, and are raised to at least 1.
  in.col_span = static_cast<std::uint32_t>(std::max<std::int64_t>(cell.colspan ? cell.colspan->v : 1, 1));
  in.row_span = static_cast<std::uint32_t>(std::max<std::int64_t>(cell.rowspan ? cell.rowspan->v : 1, 1));
}

TableHeaderScope scope_of(library::HeaderScope s) {
  switch (s) {
    case library::HeaderScope::Both: return TableHeaderScope::Both;
    case library::HeaderScope::Column: return TableHeaderScope::Column;
    case library::HeaderScope::Row: return TableHeaderScope::Row;
  }
  // Reached only by a value that no case names.
  return TableHeaderScope::Both;
}

// Caps the level instead of letting it wrap, as 65536 would otherwise turn into 0.
std::uint16_t level16(std::uint32_t level) { return static_cast<std::uint16_t>(std::min<std::uint32_t>(level, 65535)); }

}  // namespace

std::optional<std::array<std::uint8_t, 3>> paint_srgb(const library::Paint& paint) {
  const auto* c = paint.color();
  if (!c) return std::nullopt;
  const library::ProcessColor rgb = library::color_to_srgb(library::color_as_process(*c));
  std::array<std::uint8_t, 3> out{};
  for (std::size_t i = 0; i < 3; ++i) {
    // A component of 0.5 gives 127.5 and rounds to 128. The clamp comes before the cast because
    // converting an out-of-range double to a byte is undefined.
    const double v = std::clamp(std::round(static_cast<double>(rgb.c[i]) * 255.0), 0.0, 255.0);
    out[i] = static_cast<std::uint8_t>(v);
  }
  return out;
}

SourceResult<TableGridInput> table_grid_input(const library::Value& grid_elem) {
  const CellGrid* grid = resolved_grid(grid_elem);
  if (!grid) return support::err(table_bug("a table or grid without its resolved grid"));
  TableGridInput in;
  in.columns = static_cast<std::uint32_t>(grid->cols.size());
  in.rows = static_cast<std::uint32_t>(grid->rows.size());
  in.gutters = grid->has_gutter;
  for (const auto& h : grid->headers)
    in.headers.push_back({cell_row(h.inner.range.start, in.gutters), cell_row(h.inner.range.end, in.gutters),
                          level16(h.inner.level)});
  if (grid->footer)
    in.footer = std::pair{cell_row(grid->footer->inner.start, in.gutters), cell_row(grid->footer->inner.end, in.gutters)};
  return in;
}

SourceResult<TableCellInput> table_cell_input(const library::Value& grid_elem, const library::Value& cell_elem) {
  const CellGrid* grid = resolved_grid(grid_elem);
  if (!grid) return support::err(table_bug("a table or grid without its resolved grid"));
  TableCellInput in;
  const library::ElementRecord* r = cell_elem.as_content().elem;
  if (r == &library::element_record<library::TableCell>()) {
    const auto& cell = table_elem_as<library::TableCell>(cell_elem);
    read_cell_fields(cell, in, grid->has_gutter);
    // Without an explicit kind, the record keeps its default kind, level and scope, as it does for
    // grid cells.
    if (cell.kind && cell.kind->custom) {
      const library::CellKind& k = *cell.kind->custom;
      in.kind = k.kind == library::CellKind::Kind::Header   ? TableCellKind::Header
                : k.kind == library::CellKind::Kind::Footer ? TableCellKind::Footer
                                                            : TableCellKind::Data;
      in.level = level16(k.level);
      in.scope = scope_of(k.scope);
    }
  } else if (r == &library::element_record<library::GridCell>()) {
    read_cell_fields(table_elem_as<library::GridCell>(cell_elem), in, grid->has_gutter);
  } else {
    return support::err(table_bug("a cell group without its cell"));
  }
  // The bounds are track counts, matching the doubled positions, and are tested before the lookup.
  const library::Cell* cell = in.x < grid->cols.size() && in.y < grid->rows.size()
                                  ? library::cell_grid_cell_at(*grid, in.x, in.y)
                                  : nullptr;
  if (!cell) return support::err(table_bug("a table cell outside its grid"));
  // The order is left, top, right, bottom. Strokes and fill come from the resolved cell, not from
  // the element's own fields.
  in.sides = {table_side(cell->stroke.left, cell->stroke_overridden.left),
              table_side(cell->stroke.top, cell->stroke_overridden.top),
              table_side(cell->stroke.right, cell->stroke_overridden.right),
              table_side(cell->stroke.bottom, cell->stroke_overridden.bottom)};
  // A fill that is not a plain colour ends up as none, just like a missing one.
  if (cell->fill) in.fill = paint_srgb(*cell->fill);
  return in;
}

}  // namespace orvel::pdf
