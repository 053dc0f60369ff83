// Multiline alignment: rows cut at line breaks, columns cut at alignment
// points, and the cells of math grids.
//
// Contract: the cutting rule reads processed entries of one row (items and
// alignment points, never line breaks) and gives one item per column: a
// column of exactly one item is that item, any other a `Run`. The first
// binary or relation operator that opens an even column (the second,
// fourth, ...) loses its left space, since the column before it ends at the
// alignment point. Rows of a body and cells of a grid column are filled up
// with empty runs to one column count. Grid cells drop line breaks, with
// one warning per cell.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "orvel-library/math/ir/process.h"
#include "orvel-library/math/ir/resolve.h"

namespace orvel::library::math {

// The column items of one row.
MathItems split_at_align_points(std::span<MathIrEntry> row, const StyleChain& styles);

// The entries from `pos` up to the next line break (consumed, `pos` moves
// past it) or the end; none once `pos` reached the end.
std::optional<std::span<MathIrEntry>> next_math_row(std::span<MathIrEntry> entries, size_t& pos);

// Appends empty runs over `styles` to every row shorter than the longest.
void fill_rows(std::vector<MathItems>& rows, const StyleChain& styles);

// The `Lines` component of a processed body that kept line breaks.
MathIrItem build_math_lines(InlineEntries& processed, const StyleChain& styles);

// What a grid resolver hands the cell builder besides its cells.
struct GridSettings {
  std::shared_ptr<const ResolvedAugment> augment;
  ResolvedRel column_gap;
  ResolvedRel row_gap;
  uint8_t align = 1;        // start 0, center 1, end 2
  uint8_t alternation = 0;  // none 0, left 1, right 2
  // "cells", "elements" or "branches", for the line-break warning.
  std::string_view cell_name = "cells";
};

// The `Table` component of a grid: every cell resolved in the denominator
// style (one size smaller, cramped), its columns cut at alignment points,
// and every column of the grid filled to one count.
SourceResult<MathIrItem> resolve_cells(MathResolveContext& ctx, const StyleChain& styles,
                                       const std::vector<std::vector<const Value*>>& grid,
                                       SpanBits span, GridSettings settings);

}  // namespace orvel::library::math
