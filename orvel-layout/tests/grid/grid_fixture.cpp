/*
 * Builds small grids from a few placed cells, lays them out and reads the resulting frames back in
 * points. Bodies go into cells and cells into a spec, which make_grid turns into a shared constant
 * grid with every slot filled; lay_out then runs it through regions given as plain heights. The
 * finders walk the frames that come back and divide by kPt, so expectations use the same numbers
 * as the input. Tests that lay out grid cell elements point the engine at cell_routines first.
 */
#include "grid_fixture.h"

#include <algorithm>

#include "orvel-layout/grid/grid.h"
#include "orvel-library/layout/grid/grid.h"
#include "orvel-library/layout/grid/resolved_stroke.h"

namespace orvel::layout::testing {

Value sized_block(double w_pt, double h_pt) {
  BlockElem b;
  b.width = Smart<Rel>::of(Rel{Length::pt(w_pt), {}});
  b.height = Sizing::of_rel(Rel{Length::pt(h_pt), {}});
  b.breakable = false;
  // A body makes the block's frame hard, so it stays findable.
  b.body = BlockBody(BlockContents(ContentValue{empty_content()}));
  return make_content(std::move(b));
}

// Sets no width, unlike sized_block, and may be split: 120pt over regions of 50 each ends up in
// three frames.
Value breakable_block(double h_pt) {
  BlockElem b;
  b.height = Sizing::of_rel(Rel{Length::pt(h_pt), {}});
  b.breakable = true;
  b.body = BlockBody(BlockContents(ContentValue{empty_content()}));
  return make_content(std::move(b));
}

Cell cell_of(Value body, uint64_t colspan, uint64_t rowspan) {
  Cell c;
  c.body = std::move(body);
  c.colspan = colspan;
  c.rowspan = rowspan;
  return c;
}

Cell filled(Cell cell, Paint fill) {
  cell.fill = std::move(fill);
  return cell;
}

Cell stroked(Cell cell, AbsStroke stroke, bool overridden) {
  // All four sides get the same resolved stroke and the same overridden flag.
  ResolvedStroke shared = share_abs_stroke(std::move(stroke));
  cell.stroke = Sides<ResolvedStroke>::splat(shared);
  cell.stroke_overridden = Sides<bool>::splat(overridden);
  return cell;
}

// Lines, headers and footer keep their defaults; a test that needs them sets them on the returned
// spec before make_grid.
GridSpec basic(std::vector<Sizing> cols, std::vector<Sizing> rows, std::vector<Sizing> col_gutter,
                std::vector<Sizing> row_gutter, size_t row_count, std::vector<PlacedCell> cells) {
  GridSpec s;
  s.cols = std::move(cols);
  s.rows = std::move(rows);
  s.col_gutter = std::move(col_gutter);
  s.row_gutter = std::move(row_gutter);
  s.row_count = row_count;
  s.cells = std::move(cells);
  return s;
}

// Positions count content columns and rows only, since gutters are handed on separately to
// build_cell_grid. There is at least one column, and rows grow past row_count to fit the lowest
// cell. Columns do not grow, so callers must keep x + colspan within them.
CellGridPtr make_grid(const GridSpec& spec) {
  const size_t c = std::max<size_t>(spec.cols.size(), 1);
  size_t r = spec.row_count;
  for (const PlacedCell& p : spec.cells) r = std::max<size_t>(r, p.y + p.cell.rowspan);
  std::vector<std::optional<GridEntry>> slots(c * r);
  for (const PlacedCell& p : spec.cells) {
    const size_t index = p.y * c + p.x;
    // Marks the whole span as merged into its origin, then puts the cell over the origin's own
    // mark; the other order would lose the cell. With three columns, a cell at (1, 0) with colspan
    // 2 marks slots 1 and 2 with index 1, then takes slot 1.
    for (size_t dy = 0; dy < p.cell.rowspan; ++dy)
      for (size_t dx = 0; dx < p.cell.colspan; ++dx)
        slots[(p.y + dy) * c + p.x + dx] = library::Merged{index};
    slots[index] = p.cell;
  }
  std::vector<GridEntry> entries;
  for (auto& s : slots) entries.push_back(s ? std::move(*s) : GridEntry(cell_of(empty_content())));
  CellGrid g = library::build_cell_grid(std::move(entries), spec.cols, spec.rows, spec.col_gutter,
                                        spec.row_gutter, spec.vlines, spec.hlines, spec.headers,
                                        spec.footer);
  return make_rc<const CellGrid>(std::move(g));
}

Sizing auto_() { return Sizing::auto_(); }
Sizing pt(double v) { return Sizing::of_rel(Rel{Length::pt(v), {}}); }
Sizing fr(double v) { return Sizing::of_fr(Fr{v}); }
Sizing ratio(double v) { return Sizing::of_rel(Rel{{}, Ratio{v}}); }

// The first height is the current region and also the full height; the others become the backlog,
// so {50, 40, 30} gives 50 with a backlog of 40 and 30. The list must not be empty, because
// front() is read unconditionally. Only the width expands.
Regions regions_of_heights(double width_pt, std::vector<double> heights_pt,
                           std::optional<double> last_pt) {
  Regions r;
  r.size = Size{width_pt * kPt, heights_pt.front() * kPt};
  r.full = r.size.y;
  for (size_t i = 1; i < heights_pt.size(); ++i) r.backlog.push_back(heights_pt[i] * kPt);
  if (last_pt) r.last = *last_pt * kPt;
  r.expand = Axes<bool>{true, false};
  return r;
}

namespace {

// Adds up offsets through soft groups and stops at the first hard one, so a block nested in
// another is not listed. A hard frame at (0, 20) in a soft group at (10, 5) is found at (10, 25).
void collect_blocks(const Frame& frame, Point at, std::vector<FoundBlock>& out) {
  for (const FrameEntry& e : frame.entries()) {
    if (e.item.kind() != FrameItem::Kind::Group) continue;
    const GroupItem& g = e.item.as_group();
    const Point p{at.x + e.pos.x, at.y + e.pos.y};
    if (g.frame.kind == FrameKind::Hard)
      out.push_back({p.x / kPt, p.y / kPt, g.frame.size.x / kPt, g.frame.size.y / kPt});
    else
      collect_blocks(g.frame, p, out);
  }
}

}  // namespace

std::vector<FoundBlock> blocks_in(const Frame& frame) {
  std::vector<FoundBlock> out;
  collect_blocks(frame, Point{}, out);
  return out;
}

// Looks at the frame's own entries only, not inside groups. The results point at the shapes
// instead of copying them, so the frame must outlive them.
std::vector<FoundShape> top_shapes(const Frame& frame) {
  std::vector<FoundShape> out;
  for (const FrameEntry& e : frame.entries())
    if (e.item.kind() == FrameItem::Kind::Shape)
      out.push_back({Point{e.pos.x / kPt, e.pos.y / kPt}, &e.item.as_shape()});
  return out;
}

SourceResult<FrameList> lay_out(FlowEnv& env, const CellGridPtr& grid, const Regions& regions,
                                StyleChain styles) {
  return lay_out_cell_grid(grid, env.engine, Locator{}, styles, regions, 99);
}

namespace {

// Replaces a grid cell element by its body before flat realization and passes other content
// through unchanged. The cast relies on the element record check just before it.
SourceResult<std::vector<ContentStylePair>> cell_realize(RealizationKind kind, void* payload,
                                                         EngineContext& engine,
                                                         SplitLocator& locator,
                                                         RealizationArena& arena,
                                                         const ContentValue& content,
                                                         StyleChain styles) {
  const ContentRef c = content.v.as_content();
  if (c.elem == &element_record<library::GridCell>())
    return flat_realize(kind, payload, engine, locator, arena,
                        static_cast<const library::GridCell&>(*c.header).body, styles);
  return flat_realize(kind, payload, engine, locator, arena, content, styles);
}

}  // namespace

const Routines& cell_routines() {
  // Built once and kept for the whole run, so engines can hold its address.
  static const Routines routines = [] {
    Routines r = test_routines();
    r.realize = &cell_realize;
    return r;
  }();
  return routines;
}

// The position stored here does not place the cell; the PlacedCell around it does, so tests that
// care give both the same x and y.
Value grid_cell_elem(Value body, uint64_t x, uint64_t y) {
  library::GridCell cell;
  cell.body = ContentValue{std::move(body)};
  cell.x = library::CellPosition::of(x);
  cell.y = library::CellPosition::of(y);
  cell.is_repeated = false;
  return make_content(std::move(cell));
}

}  // namespace orvel::layout::testing
