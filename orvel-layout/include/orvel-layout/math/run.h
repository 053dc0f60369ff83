// Math runs, rows and alignment: the fragments of horizontal stretches of
// math turned into line frames, a row of cells aligned at alignment points,
// and several rows stacked into a block with aligned columns.
//
//   LW_TRY(RunRow cells, layout_row_cells(row, ctx, styles));
//   Frame line = line_frame(std::move(cells), points, Alternation::Right, std::nullopt);
//   LW_TRY(EquationBuilder b, layout_lines(lines.rows, ctx, styles));
//   Frame block = build_rows_frame(std::move(b), true);
//
// Contract: alignment points are the right edges of the alignment columns,
// x positions from the line's left edge; a cell aligned `Right` ends at
// its point, one aligned `Left` (or with `None`) starts at the previous
// point, and the alternation flips after each cell that has a point. Cells
// past the last point follow each other. Line frames are soft, their
// baseline at the ascent. Every sum is finite (`finite_sum`).
#pragma once

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "orvel-layout/math/context.h"
#include "orvel-library/math/ir/item.h"

namespace orvel::layout::math {

// The fragments of one horizontal stretch, and a row of them, one per cell.
using MathRun = std::vector<MathFragment>;
using RunRow = std::vector<MathRun>;

// Which edge the next cell aligns at its point; the values are the table
// item's `alternation` codes.
enum class Alternation : uint8_t { None = 0, Left = 1, Right = 2 };

// The rows of a block with their positions (y from the top) and the size of
// the whole.
struct EquationBuilder {
  std::vector<std::pair<library::Frame, library::Point>> rows;
  library::Size size;
};

// The sum of the fragments' widths.
double run_width(std::span<const MathFragment> run);

// One line: the cells side by side, aligned at the points; the extents are
// the given pair, else the cells' own largest ascent and descent.
library::Frame line_frame(RunRow cells, std::span<const double> points, Alternation first,
                          std::optional<RowExtents> extents);
// The line frame of a single run: no points, its own extents.
library::Frame run_line_frame(MathRun run);

// Each cell laid out as a run. The space that a leading relation or binary
// of an odd cell suppressed is appended to the even cell before it, so it
// stays left of the alignment point.
library::SourceResult<RunRow> layout_row_cells(library::math::MathItems& cells, MathContext& ctx,
                                               const library::StyleChain& styles);

// The rows stacked with the paragraph leading between them (0.25 em in
// script sizes), columns aligned, single-column lines placed by the
// chain's horizontal alignment.
library::SourceResult<EquationBuilder> layout_lines(std::vector<library::math::MathItems>& rows,
                                                    MathContext& ctx,
                                                    const library::StyleChain& styles);

// The rows in one soft frame of the builder's size; with
// `take_first_baseline`, the first row's baseline becomes the frame's.
library::Frame build_rows_frame(EquationBuilder builder, bool take_first_baseline);

}  // namespace orvel::layout::math
