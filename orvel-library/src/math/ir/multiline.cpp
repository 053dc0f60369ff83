/*
 * Splits math entries into rows and aligned columns, both for separate lines and for the cells of
 * grids. Line breaks cut rows, alignment points cut columns, and short rows are padded with empty
 * runs so that columns match up. build_math_lines takes a run that is already processed, while
 * resolve_cells resolves and processes each cell itself before packing them into a table. Items
 * are moved out of the entries on the way, so a sequence can be split just once.
 */
#include "orvel-library/math/ir/multiline.h"

#include <algorithm>
#include <string>

#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/math/properties.h"
#include "support/expect.h"

namespace orvel::library::math {

namespace {

// A lone item is passed on bare; none or several are wrapped in a run, so an empty cell still
// yields an item.
MathIrItem column_item(MathItems items, const StyleChain& styles) {
  if (items.size() == 1) return std::move(items.front());
  return make_component(styles, std::nullopt, kDetachedSpan, MathIrKind(std::move(items)));
}

// An operator opening an even column gets no left space.
bool is_operator(const MathComponent& c) {
  return c.cls == MathClass::Binary || c.cls == MathClass::Relation;
}

}  // namespace

// Returns one item per column and consumes the row. With n alignment points there are n + 1
// columns, so an empty row still gives one. For a & = b the result is a, then a run of = and b in
// which = loses its left space.
MathItems split_at_align_points(std::span<MathIrEntry> row, const StyleChain& styles) {
  size_t count = 1;
  for (const MathIrEntry& entry : row) count += entry.is_align_point();
  MathItems out;
  out.reserve(count);
  // Every column of several items is wrapped in a run under the same chain,
  // so its header is read from the chain once.
  std::optional<MathHeader> header;
  auto close_column = [&](MathItems&& items) {
    if (items.size() == 1) {
      out.push_back(std::move(items.front()));
      return;
    }
    if (!header) header = math_style_of_chain(styles, std::nullopt, kDetachedSpan);
    out.emplace_back(MathComponent(*header, MathIrKind(std::move(items)), styles));
  };
  // Each column's room is taken once, up to the next alignment point.
  auto column_length = [&](size_t from) {
    size_t n = 0;
    while (from + n < row.size() && !row[from + n].is_align_point()) ++n;
    return n;
  };
  MathItems column;
  column.reserve(column_length(0));
  // Number of the column being filled, counting from 1.
  size_t columns = 1;
  bool after_align_point = false;
  for (size_t i = 0; i < row.size(); ++i) {
    MathIrEntry& entry = row[i];
    if (entry.is_align_point()) {
      close_column(std::move(column));
      // The reset is needed because close_column takes just the front element of a one-item column
      // and leaves the moved-from item in the vector.
      column = MathItems();
      column.reserve(column_length(i + 1));
      ++columns;
      after_align_point = true;
      continue;
    }
    // Breaks must be gone by now: next_math_row cuts rows at them, and process_math_run drops them
    // for grid cells.
    support::expect(entry.is_item(), "internal error: entered unreachable code");
    MathIrItem& item = entry.item();
    if (after_align_point) {
      const MathComponent* c = item.as_component();
      // Tags and ignorant components are skipped, so the first visible item decides. If it is
      // spacing or a component that is no operator, the search ends without a change.
      bool invisible = item.is_tag() || (c && c->ignorant);
      if (!invisible) {
        after_align_point = false;
        if (columns % 2 == 0 && c && is_operator(*c)) item.component().suppress_lspace = true;
      }
    }
    // Moved straight into the column: the row is consumed.
    column.push_back(std::move(item));
  }
  close_column(std::move(column));
  return out;
}

// Cuts off the row starting at pos and moves pos past its break. For a, break, b the calls give a
// with pos 2, then b with pos 3, then nothing. Two breaks in a row give an empty row between them.
std::optional<std::span<MathIrEntry>> next_math_row(std::span<MathIrEntry> entries, size_t& pos) {
  if (pos >= entries.size()) return std::nullopt;
  size_t start = pos;
  while (pos < entries.size() && !entries[pos].is_linebreak()) ++pos;
  std::span<MathIrEntry> row = entries.subspan(start, pos - start);
  if (pos < entries.size()) ++pos;  // the break itself is consumed
  return row;
}

// Pads to the widest row: rows of 1 and 3 columns both end with 3.
void fill_rows(std::vector<MathItems>& rows, const StyleChain& styles) {
  size_t columns = 0;
  for (const MathItems& row : rows) columns = std::max(columns, row.size());
  for (MathItems& row : rows)
    while (row.size() < columns) row.push_back(empty_run(styles));
}

// Consumes the items of processed. The entries a, break, break give three rows, the last two
// empty; no entries at all give no rows.
MathIrItem build_math_lines(InlineEntries& processed, const StyleChain& styles) {
  std::span<MathIrEntry> all(processed.begin(), processed.size());
  std::vector<MathItems> rows;
  size_t pos = 0;
  while (std::optional<std::span<MathIrEntry>> row = next_math_row(all, pos))
    rows.push_back(split_at_align_points(*row, styles));
  // A break just before the end still opens a last, empty row.
  if (!all.empty() && all.back().is_linebreak()) rows.push_back(split_at_align_points({}, styles));
  fill_rows(rows, styles);
  return make_component(styles, std::nullopt, kDetachedSpan,
                        MathIrKind(LinesItem{std::move(rows), false}));
}

SourceResult<MathIrItem> resolve_cells(MathResolveContext& ctx, const StyleChain& styles,
                                       const std::vector<std::vector<const Value*>>& grid,
                                       SpanBits span, GridSettings settings) {
  Styles cell_list;
  cell_list.push_back(smaller_math_size_style(styles));
  cell_list.push_back(cramped_math_style());
  // The cells use this smaller, cramped style, while the table component itself keeps the outer
  // styles.
  const StyleChain& cell_style = ctx.arena.extend(styles, std::move(cell_list));

  std::vector<std::vector<MathItems>> rows;
  rows.reserve(grid.size());
  for (const std::vector<const Value*>& grid_row : grid) {
    std::vector<MathItems>& row = rows.emplace_back();
    row.reserve(grid_row.size());
    for (const Value* content : grid_row) {
      // ctx.entries may already hold entries of the surrounding formula; those from this index on
      // belong to the cell.
      size_t from = ctx.entries.size();
      LW_TRY_VOID(resolve_math_ir(ctx, *content, cell_style));
      std::vector<MathIrEntry> entries = drain_entries(ctx, from);
      ProcessedRun run = process_math_run(entries, true);
      // Gives one warning per cell, however many breaks it had, and the rest of the cell is still
      // used.
      if (run.saw_linebreak) {
        Diagnostic warning;
        warning.severity = Severity::Warning;
        warning.span = content->span();
        warning.message = Str("linebreaks are ignored in " + std::string(settings.cell_name));
        warning.hints.push_back(DiagnosticHint{kDetachedSpan, 0,
                                               Str("use commas instead to separate each line")});
        sink_warn_tracked(ctx.engine, std::move(warning));
      }
      std::span<MathIrEntry> items(run.items.begin(), run.items.size());
      if (run.saw_align_point) {
        row.push_back(split_at_align_points(items, cell_style));
        continue;
      }
      MathItems cell;
      // take_item() needs real items: breaks were dropped above, and cells with alignment points
      // took the other branch.
      for (MathIrEntry& e : items) cell.push_back(std::move(e).take_item());
      MathItems one;
      one.push_back(column_item(std::move(cell), cell_style));
      row.push_back(std::move(one));
    }
  }

  if (!rows.empty()) {
    const size_t width = rows.front().size();
    for (const auto& row : rows)
      support::expect(row.size() == width, "every row of a grid has as many cells as the first");
    for (size_t col = 0; col < width; ++col) {
      // Padding is worked out per column. If the cells of one column split into 1 and 3 parts,
      // each ends with 3, while another column may have a different number.
      size_t most = 0;
      for (const auto& row : rows) most = std::max(most, row[col].size());
      for (auto& row : rows)
        while (row[col].size() < most) row[col].push_back(empty_run(cell_style));
    }
  }

  auto table = std::make_unique<TableItem>();
  table->rows = std::move(rows);
  table->augment = std::move(settings.augment);
  table->column_gap = settings.column_gap;
  table->row_gap = settings.row_gap;
  table->align = settings.align;
  table->alternation = settings.alternation;
  return make_component(styles, std::nullopt, span, MathIrKind(std::move(table)));
}

}  // namespace orvel::library::math
