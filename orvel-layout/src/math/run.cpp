/*
 * Sets rows of math cells into lines and stacks the lines into an equation. Cells are first laid
 * out into runs, whose widths give the alignment points; the runs are then moved into one frame
 * per line, and the lines get their vertical positions and, in a single column, their horizontal
 * alignment. The builder that results keeps lines and positions apart until they are joined into
 * one frame. Widths and extents have to be read before a run is moved from.
 */
#include "orvel-layout/math/run.h"

#include <algorithm>

#include "flow/flow.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/model/par.h"
#include "orvel-library/math/properties.h"
#include "orvel-library/text/text_dir.h"

namespace orvel::layout::math {

using namespace library;
using namespace library::math;

namespace {

// `None` flips to itself, so a line started with it stays left-bound at all its points.
Alternation flip(Alternation a) {
  switch (a) {
    case Alternation::Left: return Alternation::Right;
    case Alternation::Right: return Alternation::Left;
    case Alternation::None: break;
  }
  return Alternation::None;
}

// The first item of a cell that is not a tag: the cell itself, or for a
// run the first of its items.
const MathIrItem* first_non_tag(const MathIrItem& cell) {
  const MathComponent* c = cell.as_component();
  if (c && c->kind.kind() == MathIrKind::Kind::Run) {
    for (const MathIrItem& item : c->kind.run())
      if (!item.is_tag()) return &item;
    // A run that is empty or holds nothing but tags has no leading item.
    return nullptr;
  }
  return cell.is_tag() ? nullptr : &cell;
}

// The paragraph leading of the chain, absolute part plus em part.
double par_leading(const StyleChain& styles) {
  static const ParElem kUnset{};
  auto leading = field_get_or_style<&ParElem::leading>(kUnset, styles);
  // Without a leading set, 0.65 em applies: 6.5 at font size 10.
  return finite_or_zero(leading ? resolve_abs_em(*leading, styles) : resolve_em(0.65, styles));
}

}  // namespace

double run_width(std::span<const MathFragment> run) {
  double w = 0;
  for (const MathFragment& f : run) w = finite_sum(w, f.width());
  return w;
}

namespace {

// `line_frame` over cells it may move from.
Frame cells_frame(std::span<MathRun> cells, std::span<const double> points, Alternation first,
                  std::optional<RowExtents> extents) {
  // Extents are taken from the cells while their fragments are still whole; a caller that has
  // measured the row already passes them in.
  const RowExtents e = extents ? *extents : max_row_extents(cells);
  Frame frame(Size{0, finite_sum(e.ascent, e.descent)});
  frame.baseline = e.ascent;
  double x = 0, previous = 0;
  Alternation alternation = first;
  size_t fragments = 0, placed = 0;
  for (const MathRun& cell : cells) fragments += cell.size();
  for (size_t k = 0; k < cells.size(); ++k) {
    MathRun& cell = cells[k];
    if (k < points.size()) {
      const double point = points[k];
      // A right-aligned cell ends at its point, the next starts there. With points 30 and 50, a
      // first cell 20 wide starts at 10 and the second at 30. Cells past the last point simply
      // follow the one before.
      x = alternation == Alternation::Right ? finite_sum(point, -run_width(cell)) : previous;
      previous = point;
      alternation = flip(alternation);
    }
    for (MathFragment& f : cell) {
      // Both are read before the fragment is moved away. Lowering it by the difference of the
      // ascents puts its baseline on the line's: ascent 5 in a line of ascent 8 gives y 3.
      const double width = f.width(), ascent = f.ascent();
      push_fragment_frame(frame, Point{x, finite_sum(e.ascent, -ascent)}, std::move(f));
      // Room for one entry per fragment left, once the first child has
      // made the list (one at the origin hands its own list over): growing
      // it child by child moved every entry so far.
      if (++placed == 1 && fragments > 1 && !frame.empty())
        frame.items_mut().reserve(frame.item_count() + fragments - 1);
      x = finite_sum(x, width);
    }
  }
  // The width is where the last cell ends, not the last point, so a short last cell makes a
  // narrower frame.
  frame.size.x = x;
  return frame;
}

}  // namespace

Frame line_frame(RunRow cells, std::span<const double> points, Alternation first,
                 std::optional<RowExtents> extents) {
  return cells_frame(cells, points, first, extents);
}

// A run is a row of one cell, without a row vector to hold it.
Frame run_line_frame(MathRun run) {
  // With no points the run starts at x 0 and the alternation has no effect.
  return cells_frame(std::span(&run, 1), {}, Alternation::Right, std::nullopt);
}

SourceResult<RunRow> layout_row_cells(MathItems& cells, MathContext& ctx,
                                      const StyleChain& styles) {
  RunRow runs;
  runs.reserve(cells.size());
  for (size_t k = 0; k < cells.size(); ++k) {
    LW_TRY(MathRun run, ctx.layout_into_run(cells[k], styles));
    // Even cells are right-aligned, so space added at their end lies left of the point they share
    // with the next cell. A factor of 0.25 at the operator's own font size 12 adds 3.
    if (k % 2 == 0 && k + 1 < cells.size()) {
      // A relation or binary opening the next (odd) cell left its space out;
      // it goes here, before the alignment point.
      const MathIrItem* lead = first_non_tag(cells[k + 1]);
      const MathComponent* c = lead ? lead->as_component() : nullptr;
      if (c && c->lspace && c->suppress_lspace)
        run.push_back(
            MathFragment::spacing(finite_product(*c->lspace, resolve_font_size(c->styles))));
    }
    runs.push_back(std::move(run));
  }
  return runs;
}

// Works in two passes, because a point depends on the widest cell of its column over all rows. The
// cells in `rows` are handed over for layout, and the first failure ends the whole call.
SourceResult<EquationBuilder> layout_lines(std::vector<MathItems>& rows, MathContext& ctx,
                                           const StyleChain& styles) {
  EquationBuilder builder;
  if (rows.empty() || rows[0].empty()) return builder;
  // The first row fixes the number of columns. Further cells in a longer row are still laid out,
  // but add no width and no point.
  const size_t columns = rows[0].size();
  std::vector<double> widths(columns, 0.0);
  std::vector<RunRow> laid;
  laid.reserve(rows.size());
  for (MathItems& row : rows) {
    LW_TRY(RunRow cells, layout_row_cells(row, ctx, styles));
    for (size_t j = 0; j < cells.size() && j < columns; ++j)
      widths[j] = std::max(widths[j], run_width(cells[j]));
    laid.push_back(std::move(cells));
  }

  const MathSize size = math_size_or_text(styles);
  // Script sizes are set tighter: a quarter of the font size, 2 at size 8, in place of the
  // paragraph leading.
  const double gap = size == MathSize::Script || size == MathSize::ScriptScript
                         ? finite_product(0.25, resolve_font_size(styles))
                         : par_leading(styles);
  const Alignment align = style_get_alignment(styles, element_record<AlignElem>(), 0,
                                              AlignElem::default_alignment());
  const FixedAlignment h =
      fix_halign(align.x().value_or(HorizontalAlignment::Start), text_dir_in(styles));

  std::vector<double> points;
  double total = widths[0];
  if (columns > 1) {
    double sum = 0;
    // Points are the right edges of the columns: widths 20, 30 and 10 give 20, 50 and 60.
    for (double w : widths) points.push_back(sum = finite_sum(sum, w));
    total = points.back();
  }

  double y = 0, width = 0;
  for (size_t i = 0; i < laid.size(); ++i) {
    // Measured before the row is moved into its frame, and used again below for the height of the
    // line.
    const RowExtents e = max_row_extents(laid[i]);
    Frame frame = line_frame(std::move(laid[i]), points, Alternation::Right, e);
    double x = 0;
    if (points.empty() && h != FixedAlignment::Start)
      x = finite_product(finite_sum(total, -frame.size.x), h == FixedAlignment::Center ? 0.5 : 1);
    if (i > 0) y = finite_sum(y, gap);
    const Point pos{x, y};
    y = finite_sum(y, finite_sum(e.ascent, e.descent));
    width = std::max(width, frame.size.x);
    builder.rows.emplace_back(std::move(frame), pos);
  }
  builder.size = Size{width, y};
  return builder;
}

// The baseline of the first row can be taken over unchanged because `layout_lines` puts that row
// at y 0.
Frame build_rows_frame(EquationBuilder builder, bool take_first_baseline) {
  Frame frame = frame_new(builder.size);
  if (take_first_baseline && !builder.rows.empty() && builder.rows[0].first.baseline)
    frame.baseline = builder.rows[0].first.baseline;
  for (auto& [row, pos] : builder.rows) push_child_frame(frame, pos, std::move(row));
  return frame;
}

}  // namespace orvel::layout::math
