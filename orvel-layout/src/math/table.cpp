// Math tables: the grid of a matrix, vector or case distinction, its cells
// aligned in columns (at their alignment points, or by the table's
// alignment), augmentation lines drawn between them, the whole centred on
// the math axis.
#include <algorithm>
#include <vector>

#include "orvel-layout/inline/emit.h"
#include "orvel-layout/math/constructs.h"
#include "orvel-layout/math/content.h"
#include "orvel-layout/math/finite.h"
#include "orvel-layout/math/rule.h"
#include "orvel-layout/math/run.h"
#include "orvel-layout/math/scaled_constants.h"
#include "orvel-layout/math/shape.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/math/ir/grid.h"
#include "orvel-library/text/text_elem.h"
#include "support/expect.h"

namespace orvel::layout::math {

using namespace library;
using namespace library::math;

namespace {

// A frame without a baseline stands on its bottom edge, so its whole height counts as ascent.
double ascent_of(const Frame& f) { return f.baseline ? *f.baseline : f.size.y; }

double resolved_gap(const ResolvedRel& gap, double region) {
  return finite_sum(gap.abs, finite_product(gap.ratio, region));
}

// Stroke of the augmentation lines: the text's paint at a twentieth of the font size, so 0.5 at
// size 10. A custom stroke is resolved with these values as its fallback.
FixedStroke line_stroke(const TableItem& p, const StyleChain& styles) {
  FixedStroke fallback;
  fallback.paint = decoration_paint(text_fill_in(styles));
  fallback.thickness = finite_product(0.05, resolve_font_size(styles));
  fallback.cap = LineCap::Square;
  fallback.join = LineJoin::Miter;
  fallback.dash = std::nullopt;
  fallback.miter_limit = 4.0;
  if (!p.augment || p.augment->stroke.is_auto()) return fallback;
  return fix_stroke(*p.augment->stroke.custom, std::move(fallback));
}

// Negative offsets count from the end.
std::vector<int64_t> normalized(const AugmentOffsets* offsets, size_t count) {
  // With a count of 3, an offset of -1 becomes 2. Order and duplicates are kept.
  std::vector<int64_t> out;
  if (!offsets) return out;
  out.reserve(offsets->size());
  for (int64_t o : *offsets) out.push_back(o < 0 ? o + static_cast<int64_t>(count) : o);
  return out;
}

// Offsets may repeat: each repetition of a vertical offset draws one more line at the same place,
// while the room made for an outer line is added once.
size_t occurrences(const std::vector<int64_t>& offsets, size_t k) {
  return static_cast<size_t>(
      std::count(offsets.begin(), offsets.end(), static_cast<int64_t>(k)));
}

// Every row is at least as tall as a parenthesis one size smaller.
RowExtents strut(MathContext& ctx, const StyleChain& styles, SpanBits span) {
  Styles smaller;
  smaller.push_back(smaller_math_size_style(styles));
  const StyleChain chain = styles.chain(smaller);
  std::optional<GlyphFragment> g = shape_math_char(ctx.engine, chain, U'(', span);
  // Glyph 0 means the font lacks the parenthesis; the rows then get no minimum height.
  if (!g || g->glyphs.empty() || g->glyphs.front().id == 0) return {};
  return RowExtents{g->ascent(), g->descent()};
}

// A cell's runs wait here until the whole column is laid out, because its alignment points depend
// on the widest run of every row.
struct LaidCell {
  RunRow runs;
  RowExtents extents;
};

}  // namespace

// Works in two passes: the first lays out all cells and finds the row heights, the second goes
// column by column, finding widths and placing frames. Vertical lines need the total height and
// horizontal ones the total width, which fixes the order of the steps. An error in a cell returns
// before anything is pushed for the table.
SourceResult<void> layout_table(TableItem& p, MathContext& ctx, const StyleChain& styles,
                                const MathHeader& header) {
  auto push = [&](Frame frame) {
    ctx.push_fragment(
        MathFragment::frame(make_frame_fragment(std::move(frame), header.size, header.cls, styles)));
  };
  // An empty table still pushes a frame of size zero, and the code below may rely on a first row
  // and column.
  if (p.rows.empty() || p.rows.front().empty()) {
    push(frame_new(Size{0, 0}));
    return {};
  }
  const size_t nrows = p.rows.size();
  const size_t ncols = p.rows.front().size();
  const double gap_x = resolved_gap(p.column_gap, ctx.region.x);
  const double gap_y = resolved_gap(p.row_gap, ctx.region.y);
  // Lines are drawn in the middle of a gap, so half of it lies on either side.
  const double half_x = finite_or_zero(gap_x / 2), half_y = finite_or_zero(gap_y / 2);
  const FixedStroke stroke = line_stroke(p, styles);
  const std::vector<int64_t> hline = normalized(p.augment ? &p.augment->hline : nullptr, nrows);
  const std::vector<int64_t> vline = normalized(p.augment ? &p.augment->vline : nullptr, ncols);
  const RowExtents min_row = strut(ctx, styles, header.span);

  std::vector<RowExtents> heights(nrows);
  std::vector<std::vector<LaidCell>> columns(ncols);
  for (size_t i = 0; i < nrows; ++i) {
    support::expect(p.rows[i].size() == ncols, "every row of a math table as long as the first");
    for (size_t j = 0; j < ncols; ++j) {
      LW_TRY(RunRow runs, layout_row_cells(p.rows[i][j], ctx, styles));
      const RowExtents e = max_row_extents(runs);
      heights[i].ascent = std::max({heights[i].ascent, e.ascent, min_row.ascent});
      heights[i].descent = std::max({heights[i].descent, e.descent, min_row.descent});
      columns[j].push_back(LaidCell{std::move(runs), e});
    }
  }

  double total = finite_product(static_cast<double>(nrows - 1), gap_y);
  for (const RowExtents& h : heights) total = finite_sum(total, finite_sum(h.ascent, h.descent));
  double top = 0;
  // A line above the first row needs a gap of its own, which moves all rows down. One below the
  // last row only adds to the height.
  if (occurrences(hline, 0) > 0) {
    top = gap_y;
    total = finite_sum(total, gap_y);
  }
  if (occurrences(hline, nrows) > 0) total = finite_sum(total, gap_y);
  // The width is not known yet; it is set once the last column is placed.
  Frame frame = frame_new(Size{0, total});

  auto vertical_lines = [&](size_t k, double x) {
    for (size_t n = occurrences(vline, k); n > 0; --n)
      push_line(frame, Point{x, 0}, Point{x, total}, stroke);
  };
  double x = 0;
  // As with the top line, a line before the first column gets a whole gap and sits in its middle.
  if (occurrences(vline, 0) > 0) {
    vertical_lines(0, half_x);
    x = gap_x;
  }

  // Larger values are capped at 2 before the cast.
  const auto alternation = static_cast<Alternation>(std::min<uint8_t>(p.alternation, 2));
  for (size_t j = 0; j < ncols; ++j) {
    std::vector<LaidCell>& column = columns[j];
    // Holds the widest run at each position across the column's cells; cells with fewer runs leave
    // the later positions untouched.
    std::vector<double> widths;
    for (const LaidCell& cell : column) {
      if (cell.runs.size() > widths.size()) widths.resize(cell.runs.size(), 0.0);
      for (size_t s = 0; s < cell.runs.size(); ++s)
        widths[s] = std::max(widths[s], run_width(cell.runs[s]));
    }
    std::vector<double> points;
    double w = widths.empty() ? 0 : widths.front();
    if (widths.size() >= 2) {
      double sum = 0;
      // Alignment points are running sums: run widths of 3, 5 and 2 give points at 3, 8 and 10.
      for (double width : widths) points.push_back(sum = finite_sum(sum, width));
      w = points.back();
    }

    double advance = 0, y = top;
    for (size_t i = 0; i < column.size(); ++i) {
      Frame cell = line_frame(std::move(column[i].runs), points, alternation, column[i].extents);
      double offset = 0;
      // The table's alignment applies only to columns without alignment points. For a cell 6 wide
      // in a column of 10, centring shifts by 2 and end alignment by 4.
      if (points.empty() && p.align == 1) offset = finite_or_zero((w - cell.size.x) / 2);
      if (points.empty() && p.align == 2) offset = finite_or_zero(w - cell.size.x);
      // Puts the cell's baseline at the row's ascent, so all cells of a row share one baseline.
      const double cell_y = finite_or_zero(y + heights[i].ascent - ascent_of(cell));
      advance = std::max(advance, cell.size.x);
      push_child_frame(frame, Point{finite_sum(x, offset), cell_y}, std::move(cell));
      y = finite_sum(y, finite_sum(finite_sum(heights[i].ascent, heights[i].descent), gap_y));
    }
    const double x_end = finite_sum(x, advance);
    vertical_lines(j + 1, finite_sum(x_end, half_x));
    x = finite_sum(x_end, gap_x);
  }
  // Every column adds a gap after itself. The last one is taken back unless a line stands behind
  // the last column and needs it.
  if (occurrences(vline, ncols) == 0) x = finite_or_zero(x - gap_x);
  frame.size.x = x;

  // Drawn last because the lines span the final width. With rows 10 tall, a gap of 4 and no top
  // line, offset 2 lies at 20 for the rows, plus 4 for the gap between them, plus 2, so at 26.
  for (int64_t k : hline) {
    double y = half_y;
    if (k >= 1) {
      y = top;
      for (size_t r = 0; r < static_cast<size_t>(k) && r < nrows; ++r)
        y = finite_sum(y, finite_sum(heights[r].ascent, heights[r].descent));
      y = finite_sum(y, finite_sum(finite_product(static_cast<double>(k - 1), gap_y), half_y));
    }
    push_line(frame, Point{0, y}, Point{frame.size.x, y}, stroke);
  }

  // The table's middle lies on the math axis.
  const ScaledConstants m = constants_of_chain(ctx, styles, false);
  // A total of 40 and an axis height of 2.5 put the baseline 22.5 below the top, which leaves the
  // middle 2.5 above it.
  frame.baseline = finite_sum(total / 2, m(&MathConstants::axis_height));
  push(std::move(frame));
  return {};
}

}  // namespace orvel::layout::math
