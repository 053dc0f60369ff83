// Multi-line equations and the grids of matrices, vectors and case
// distinctions as `mtable`s, one `mtd` per alignment segment.
#include <utility>

#include "mathml/mathml.h"
#include "orvel-library/foundations/content.h"

namespace orvel::html {

namespace lib = library;
using math::MathIrItem;

namespace {

// Table kinds as the grid resolvers record them (their alternation).
constexpr uint8_t kCasesTable = 0, kMatrixTable = 2;

// Built once by encode_table and shared by all its cells. It refers to the table without owning
// it, so it must not outlive that call.
struct CellSettings {
  MathStyleState style;
  // Counts the cells of the first row, not their alignment segments.
  size_t first_row_cells;
  const math::TableItem& table;
};

// Encodes one alignment segment as an `mtd`. It collects into ctx.output, so the surrounding
// output is set aside first and put back on leaving the block.
SourceResult<Value> mathml_aligned_cell(MathmlContext& ctx, const CellSettings& settings,
                                        size_t index, size_t segments, const MathIrItem& item) {
  EcoVec<Value> children;
  {
    struct Restore {
      MathmlContext& ctx;
      EcoVec<Value> output;
      MathStyleState style;
      // A destructor does this because the LW_TRY_VOID calls below can return early; the caller's
      // output and style come back on that path too.
      ~Restore() {
        ctx.output = std::move(output);
        ctx.style = style;
      }
    } restore{ctx, std::exchange(ctx.output, {}), ctx.style};
    ctx.style = settings.style;
    const math::MathComponent* comp = item.as_component();
    if (comp && comp->kind.kind() == math::MathIrKind::Kind::Run) {
      // The items of a run go straight into the cell, so each needs its position as if the `mtd`
      // were a row: three items are first, middle and last. A count of one is tested first, since
      // it would also match `i == 0`. An empty run leaves an empty cell.
      const math::MathItems& run = comp->kind.run();
      const size_t n = run.size();
      for (size_t i = 0; i < n; ++i) {
        const RowPosition pos = n == 1 ? kRowAlone : i == 0 ? kRowFirst : i + 1 == n ? kRowLast : kRowMiddle;
        LW_TRY_VOID(encode_equation_mathml(ctx, run[i], pos));
      }
    } else {
      LW_TRY_VOID(encode_equation_mathml(ctx, item, kRowAlone));
    }
    // Must happen inside the block, as the destructor overwrites ctx.output when it closes.
    children = std::exchange(ctx.output, {});
  }
  Value mtd = mathml_elem("mtd", lib::content_sequence(std::move(children)));
  // For matrices with several columns the alignment is marked on each cell. With a single column,
  // encode_table marks the whole table instead.
  if (segments >= 2 && settings.first_row_cells >= 2 && settings.table.alternation == kMatrixTable) {
    // Segments alternate between right and left alignment, and the second word tells the outer
    // ends from the middle. Three segments give "right-align right-flush", "left-align flushed"
    // and "right-align left-flush".
    std::string tokens = index % 2 == 0 ? "right-align " : "left-align ";
    tokens += index == 0 ? "right-flush" : index + 1 == segments ? "left-flush" : "flushed";
    push_html_attr(mtd, "class", std::move(tokens));
  }
  return mtd;
}

// Cells are flattened, so the `mtd` count is the sum of the segments: cells of two and three
// segments make five. The segment index starts again at 0 in each cell, which restarts the
// alternation.
SourceResult<Value> encode_table_row(MathmlContext& ctx, const std::vector<math::MathItems>& row,
                                     const CellSettings& settings) {
  EcoVec<Value> cells;
  // Every segment of every cell, cell after cell.
  for (const math::MathItems& cell : row)
    for (size_t i = 0; i < cell.size(); ++i) {
      LW_TRY(Value mtd, mathml_aligned_cell(ctx, settings, i, cell.size(), cell[i]));
      cells.push_back(std::move(mtd));
    }
  return mathml_elem("mtr", lib::content_sequence(std::move(cells)));
}

SourceResult<Value> encode_line_row(MathmlContext& ctx, const math::MathItems& line) {
  EcoVec<Value> cells;
  for (const MathIrItem& segment : line) {
    LW_TRY(Value mtd, mathml_cell(ctx, segment));
    cells.push_back(std::move(mtd));
  }
  return mathml_elem("mtr", lib::content_sequence(std::move(cells)));
}

// The segments a line was written with: the rows of a body are filled up
// to one count with empty runs, which a line without alignment points
// does not have of its own.
size_t own_segments(const math::MathItems& line) {
  // Drops trailing segments while they are empty runs with a detached span. A segment with a real
  // span or any content ends the walk. A line filled up from one segment to three yields 1; the
  // loop keeps at least one segment, and an empty line yields 0.
  size_t n = line.size();
  while (n > 1) {
    const math::MathComponent* comp = line[n - 1].as_component();
    if (!comp || comp->kind.kind() != math::MathIrKind::Kind::Run || !comp->kind.run().empty() ||
        comp->span != lib::kDetachedSpan)
      break;
    --n;
  }
  return n;
}

}  // namespace

// Unlike mathml_aligned_cell, this keeps the surrounding style, so the lines of an equation are
// not made compact or cramped.
SourceResult<Value> mathml_cell(MathmlContext& ctx, const MathIrItem& cell) {
  LW_TRY(EcoVec<Value> children, encode_item_children(ctx, cell));
  return mathml_elem("mtd", lib::content_sequence(std::move(children)));
}

SourceResult<Value> encode_lines(MathmlContext& ctx, const math::LinesItem& lines) {
  EcoVec<Value> rows;
  for (const math::MathItems& line : lines.rows) {
    LW_TRY(Value mtr, encode_line_row(ctx, line));
    rows.push_back(std::move(mtr));
  }
  // The first line decides for the whole table, and its padding is not counted. The test for no
  // rows guards the call to front().
  const bool aligned = !lines.rows.empty() && own_segments(lines.rows.front()) >= 2;
  Value table = mathml_elem("mtable", lib::content_sequence(std::move(rows)));
  push_static_attr(table, "class", aligned ? "multiline-equation aligned" : "multiline-equation");
  return table;
}

SourceResult<Value> encode_table(MathmlContext& ctx, const math::TableItem& table) {
  const MathStyleState own = ctx.style;
  const size_t first_cells = table.rows.empty() ? 0 : table.rows.front().size();
  // Cells are compact and cramped, and one level deeper if the table already stands in compact
  // style, the same step as for the parts of a fraction.
  const CellSettings settings{
      MathStyleState{own.compact ? own.script_level + 1 : own.script_level, true, true},
      first_cells, table};
  EcoVec<Value> rows;
  for (const auto& row : table.rows) {
    LW_TRY(Value mtr, encode_table_row(ctx, row, settings));
    rows.push_back(std::move(mtr));
  }
  std::string_view cls;
  // The order matters: a single column with alignment points is "aligned" whatever `align` says.
  // `first_cells == 1` also guards the two front() calls, because it is 0 for a table without
  // rows.
  if (table.alternation == kMatrixTable && first_cells == 1 && table.rows.front().front().size() >= 2)
    cls = "aligned";
  else if (table.alternation == kCasesTable && first_cells == 1)
    cls = "cases";
  else if (table.align == 2)
    cls = "right-align";
  else if (table.align == 0)
    cls = "left-align";
  Value out = mathml_elem("mtable", lib::content_sequence(std::move(rows)));
  // Any other alignment value leaves `cls` empty, and the table gets no class.
  if (!cls.empty()) push_static_attr(out, "class", cls);
  return out;
}

}  // namespace orvel::html
