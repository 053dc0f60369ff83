// The grid layouter's entry steps: the state of one run, the cells'
// locators, one cell's layout with its introspection tags, and the run
// itself (columns, then rows region by region, then the rowspans left,
// fills and lines).
#include <cmath>

#include "../flow/flow.h"
#include "grid_layout.h"
#include "orvel-layout/grid/grid.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/show_rule.h"
#include "orvel-library/layout/engine_locator.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/text/text_dir.h"
#include "support/expect.h"

namespace orvel::layout::grid {

using namespace library;

// ---- Grid model helpers ----

bool is_gutter_track(const CellGrid& grid, size_t track) {
  return grid.has_gutter && track % 2 == 1;
}

size_t effective_colspan(const CellGrid& grid, const Cell& cell) {
  return grid.has_gutter ? 2 * cell.colspan - 1 : cell.colspan;
}

size_t effective_rowspan(const CellGrid& grid, const Cell& cell) {
  return grid.has_gutter ? 2 * cell.rowspan - 1 : cell.rowspan;
}

const Cell& cell_at_parent(const CellGrid& grid, GridPosition parent) {
  const Cell* cell = cell_grid_cell_at(grid, parent.x, parent.y);
  support::expect(cell != nullptr, "a cell at the parent position");
  return *cell;
}

bool footer_repeats(const CellGrid& grid) { return grid.footer && grid.footer->repeated; }

double resolve_track_rel(const Rel& rel, double font_size, double base) {
  double em = rel.len.em == 0 ? 0 : rel.len.em * font_size;
  if (!std::isfinite(em)) em = 0;
  double ratio = rel.ratio.v == 0 ? 0 : rel.ratio.v * base;
  if (!std::isfinite(ratio)) ratio = 0;
  return nan_to_zero(rel.len.abs + em + ratio);
}

namespace {

size_t locator_slot(const CellGrid& grid, size_t x, size_t y) { return y * grid.cols.size() + x; }

bool only_tags(const Frame& frame) {
  for (const FrameEntry& e : frame.entries())
    if (e.item.kind() != FrameItem::Kind::Tag) return false;
  return true;
}

}  // namespace

// ---- Construction ----

GridLayoutState new_grid_layout(CellGridPtr grid, const Regions& regions, const Locator& locator,
                                StyleChain styles, SpanBits span) {
  GridLayoutState s;
  s.grid = std::move(grid);
  const CellGrid& g = *s.grid;
  // Row-major order fixes which occurrence of a repeated span key each
  // cell receives.
  SplitLocator split(locator);
  s.cell_locators.resize(g.rows.size() * g.cols.size());
  for (size_t y = 0; y < g.rows.size(); ++y)
    for (size_t x = 0; x < g.cols.size(); ++x)
      if (const Cell* cell = cell_grid_cell_at(g, x, y))
        s.cell_locators[locator_slot(g, x, y)] =
            locator_next_key(split, span_key(cell->body.span()));
  s.measured_cells.resize(g.cols.size());
  s.column_widths.assign(g.cols.size(), 0.0);
  s.regions = regions;
  s.regions.expand = Axes<bool>{true, false};
  s.styles = styles;
  s.right_to_left = text_dir_in(styles) == Dir::Rtl;
  s.progress.initial = regions.size;
  s.progress.height_after_repeats = regions.size.y;
  s.progress.could_advance_at_top = regions_may_progress(regions);
  s.unplaced_headers = HeaderSlice{0, g.headers.size()};
  s.span = span;
  return s;
}

Locator cell_locator_for(const GridLayoutState& state, GridPosition pos, uint64_t disambiguator) {
  const CellGrid& g = state.g();
  const std::optional<Locator>* found =
      pos.x < g.cols.size() && pos.y < g.rows.size()
          ? &state.cell_locators[locator_slot(g, pos.x, pos.y)]
          : nullptr;
  support::expect(found && found->has_value(), "a locator for every cell of the grid");
  if (disambiguator == 0) return **found;
  // Each repetition of a header or footer cell gets an identity of its own.
  SplitLocator split(**found);
  return locator_next_key(split, Hash128{disambiguator, 0});
}

namespace {

LocatorChild body_place_of(const Cell& cell, const Locator& cell_locator) {
  SplitLocator split(cell_locator);
  return locator_next_child(split, span_key(cell.body.span()));
}

}  // namespace

CellLocators cell_locators_for(GridLayoutState& state, const Cell& cell, GridPosition pos,
                               uint64_t disambiguator) {
  const Locator cell_locator = cell_locator_for(state, pos, disambiguator);
  return {cell_locator, body_place_of(cell, cell_locator), &state,
          locator_slot(state.g(), pos.x, pos.y)};
}

double cell_spanned_width(const GridLayoutState& state, const Cell& cell, size_t x) {
  const size_t end = std::min(x + effective_colspan(state.g(), cell), state.column_widths.size());
  double width = 0;
  for (size_t i = x; i < end; ++i) width += state.column_widths[i];
  return width;
}

// ---- One cell ----

namespace {

bool same_cell_locator(const Locator& a, const Locator& b) {
  return a.local == b.local && a.outer == b.outer;
}

// Inside a measurement the location is asked of the introspector and the
// asking is recorded, at every layout; elsewhere it follows from the
// locator and the hash alone.
bool cell_location_is_fixed(const Locator& cell_locator) {
  return !cell_locator.outer || !cell_locator.outer->resolve().measured;
}

}  // namespace

SourceResult<FrameList> lay_out_grid_cell(const Cell& cell, EngineContext& engine,
                                          RegionChildren& children, const CellLocators& locators,
                                          const Regions& regions, bool repeated,
                                          const Frame* measured) {
  std::optional<Tag> start, end;
  std::vector<CellTagCopy>* copies =
      locators.tags_in ? &locators.tags_in->cell_tag_copies : nullptr;
  CellTagCopy* kept =
      copies && locators.tag_slot < copies->size() ? &(*copies)[locators.tag_slot] : nullptr;
  if (kept && kept->filled && kept->repeated == repeated && cell.body.is(ValueKind::Content) &&
      kept->body == cell.body.as_content().header && same_cell_locator(kept->cell, locators.cell)) {
    start = Tag{Tag::Kind::Start, true, true, kept->copy, {}, {}};
    end = Tag{Tag::Kind::End, true, true, {}, kept->location, kept->key};
  } else if (std::optional<Value> copy = repeated_cell_copy(cell.body, repeated)) {
    // The location is the first child by the copy's hash, another key than
    // the body's span, so the body's locator is the same without it.
    SplitLocator split(locators.cell);
    Hasher h;
    hash_content(h, copy->as_content());
    const Hash128 key = h.finish();
    const Location location = locator_next_location_in(split, engine, key, cell.body.span());
    content_set_location(*copy, location);
    if (copies && cell_location_is_fixed(locators.cell)) {
      // Made at the first cell element: grids of other bodies never need it.
      if (copies->empty()) copies->resize(locators.tags_in->cell_locators.size());
      if (locators.tag_slot < copies->size())
        (*copies)[locators.tag_slot] = CellTagCopy{
            true, repeated, locators.cell, cell.body.as_content().header, *copy, key, location};
    }
    start = Tag{Tag::Kind::Start, true, true, std::move(*copy), {}, {}};
    end = Tag{Tag::Kind::End, true, true, {}, location, key};
  }
  FrameList frames;
  if (measured) {
    frames.push_back(*measured);
  } else {
    LW_TRY(frames, children.lay_out(ContentValue{cell.body}, locators.body, regions));
  }
  if (!start || frames.empty()) return frames;
  auto tag_item = [](Tag t) { return FrameItem::tag(make_rc<TagItem>(std::move(t))); };
  if (frames.size() == 1) {
    prepend_frame_item(frames[0], Point{}, tag_item(std::move(*start)));
    push_frame_item(frames[0], Point{}, tag_item(std::move(*end)));
    return frames;
  }
  // The cell's frames sit in several regions: each names the cell as its
  // parent, and the first carries both tags.
  for (Frame& f : frames) set_frame_parent(f, FrameParent{end->location, false});
  prepend_frame_item(frames[0], Point{}, tag_item(std::move(*end)));
  prepend_frame_item(frames[0], Point{}, tag_item(std::move(*start)));
  return frames;
}

SourceResult<FrameList> measure_grid_cell(const Cell& cell, RegionChildren& children,
                                          const CellLocators& locators, const Regions& regions,
                                          HeightUse* use) {
  HeightUse noted = HeightUse::Read;
  LW_TRY(FrameList frames,
         children.lay_out_noting(ContentValue{cell.body}, locators.body, regions, noted));
  if (use) *use = noted;
  // Over several regions a cell element's frames sit in parent groups,
  // and a group is more than tags to the auto row's skip rule: the measured
  // frames are grouped alike.
  if (frames.size() > 1 && is_tagged_cell(cell.body))
    for (Frame& f : frames) set_frame_parent(f, FrameParent{Location{}, false});
  return frames;
}

// ---- The run ----

SourceResult<FrameList> run_grid_layout(GridLayoutState& s, EngineContext& engine) {
  LW_TRY_VOID(size_columns(s, engine));
  const CellGrid& g = s.g();
  if (footer_repeats(g)) {
    LW_TRY_VOID(reserve_footer(s, engine, 0));
    s.regions.size.y -= s.progress.footer_reserve;
    s.progress.height_after_repeats = s.regions.size.y;
  }

  size_t y = 0, consecutive = 0;
  while (y < g.rows.size()) {
    const size_t next = s.unplaced_headers.begin + consecutive;
    if (next < s.unplaced_headers.end) {
      const Header& h = s.header(next);
      if (h.range.start <= y && y < h.range.end) {
        LW_TRY_VOID(place_headers_at(s, consecutive, engine));
        y = h.range.end;
        continue;
      }
    }
    if (footer_repeats(g) && y >= g.footer->inner.start) {
      if (y == g.footer->inner.start) {
        LW_TRY_VOID(lay_out_footer(s, engine, s.finished_frames.size(), false));
        release_orphans(s);
      }
      y = g.footer->inner.end;
      continue;
    }
    s.row_flags = RowLayoutFlags{};
    LW_TRY_VOID(lay_out_grid_row(s, y, engine, 0));
    release_orphans(s);
    ++y;
  }
  LW_TRY_VOID(close_region(s, engine, true));

  // Rowspans whose last row was never placed (a left-out auto row).
  std::vector<PendingRowspan> left = std::move(s.pending_rowspans);
  s.pending_rowspans.clear();
  for (const PendingRowspan& r : left) {
    LW_TRY_VOID(lay_out_rowspan(s, r, std::nullopt, engine));
  }
  return draw_fills_and_lines(s);
}

// Shared by the measuring steps: whether a cell's first frame holds nothing
// but introspection tags.
bool frame_holds_only_tags(const Frame& frame) { return only_tags(frame); }

}  // namespace orvel::layout::grid

namespace orvel::layout {

SourceResult<FrameList> lay_out_cell_grid(const library::CellGridPtr& grid, EngineContext& engine,
                                          const Locator& locator, StyleChain styles,
                                          const Regions& regions, library::SpanBits span) {
  grid::GridLayoutState state = grid::new_grid_layout(grid, regions, locator, styles, span);
  return grid::run_grid_layout(state, engine);
}

}  // namespace orvel::layout
