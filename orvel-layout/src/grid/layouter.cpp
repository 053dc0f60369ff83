// Rows over regions: each row is sized (relative rows resolved, auto rows
// measured by laying their cells out, fractional rows sized when their
// region closes), kept together with the rows it must not be split from,
// and pushed into the current region; a region that is full is closed into
// one frame and the next begins.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "grid_layout.h"
#include "orvel-library/foundations/diag.h"
#include "orvel-library/layout/length_resolve.h"
#include "support/expect.h"

namespace orvel::layout::grid {

using namespace library;

namespace {

// `full` is the base of the ratio part: a row of 50% plus 10 units is 210 tall when `full` is 400.
// Callers pass the region's full height, not what remains of it, so the result does not depend on
// the rows already placed.
double row_rel_height(const GridLayoutState& s, size_t y, double full) {
  return resolve_track_rel(s.g().rows[y].rel, resolve_font_size(s.styles), full);
}

library::DiagList grid_error(SpanBits span, const char* message) {
  return library::error_at(span, Str(message));
}

// Pending headers count as well as active ones, because both make `close_region` repeat headers in
// the next region.
bool has_repeats(const GridLayoutState& s) {
  return !s.active_headers.empty() || !s.pending_headers.empty() || footer_repeats(s.g());
}

// The grid's later regions less the space the repeated headers and the
// footer take there.
void repeat_reduced_backlog(const GridLayoutState& s, std::vector<double>& backlog,
                            std::optional<double>& last) {
  // The current region's reserve stands in for that of the later ones. With headers of 40 and a
  // footer of 20, a backlog of 500 and 300 becomes 440 and 240. The current height is left alone
  // here, as `regions.size.y` has already been reduced. Results may be negative when the repeats
  // are taller than a region.
  const double reserved = s.progress.repeating_headers_height + s.progress.footer_reserve;
  backlog.clear();
  for (double h : s.regions.backlog) backlog.push_back(h - reserved);
  last = s.regions.last ? std::optional<double>(*s.regions.last - reserved) : std::nullopt;
}

// An unbreakable row is measured at infinite height, which yields its natural height in a single
// region. The backlog is filled in either case, but `measure_regions` drops it for an unbreakable
// row because `frames_before` is 0 here.
CellMeasureSetup single_row_setup(const GridLayoutState& s, double width, bool breakable) {
  CellMeasureSetup setup;
  setup.width = width;
  setup.height = breakable ? s.regions.size.y : kInf;
  setup.full = breakable ? s.regions.full : kInf;
  if (breakable && has_repeats(s)) {
    repeat_reduced_backlog(s, setup.backlog, setup.last);
  } else {
    setup.backlog = s.regions.backlog;
    setup.last = s.regions.last;
  }
  return setup;
}

// The grid's own `expand` is kept, unlike in the placing functions, which expand both ways.
// `note_measured_cell` looks at this flag to decide whether a measured frame can be reused.
Regions measure_regions(const GridLayoutState& s, const CellMeasureSetup& setup, bool breakable) {
  Regions r;
  r.size = Size{setup.width, setup.height};
  r.full = setup.full;
  r.expand = s.regions.expand;
  if (!breakable) {
    // Measured in one region; a rowspan that began earlier still sees the
    // regions it already occupies.
    if (setup.frames_before > 0) r.backlog = setup.backlog;
    return r;
  }
  r.backlog = setup.backlog;
  r.last = setup.last;
  return r;
}

// resolved[i] = max(resolved[i], height(i)) on the common indices; the
// rest of the heights are appended.
template <class Height>
void merge_heights(std::vector<double>& resolved, size_t count, Height&& height) {
  // Merging 80, 50, 30 into 100, 20 gives 100, 50, 30. When there are fewer heights than resolved
  // entries, the tail of `resolved` stays as it was.
  for (size_t i = 0; i < count; ++i) {
    if (i < resolved.size())
      resolved[i] = std::max(resolved[i], height(i));
    else
      resolved.push_back(height(i));
  }
}

// Measures the row first and places it second. One height gives one frame in the current region;
// several heights make the row run on through as many regions, with a region closed after each
// piece but the last.
SourceResult<void> lay_out_auto_row(GridLayoutState& s, EngineContext& engine,
                                    uint64_t disambiguator, size_t y) {
  LW_TRY(std::optional<std::vector<double>> heights,
         measure_auto_row_heights(s, engine, disambiguator, y, true,
                                  s.unbreakable_rows_remaining, nullptr));
  if (!heights) {
    // The row would leave only an empty first frame here: it starts in
    // the next region, and is laid out there whatever happens.
    LW_TRY_VOID(close_region(s, engine, false));
    // The first measurement cannot be kept, since `close_region` has changed the current height
    // and the backlog. Passing false for skipping guarantees a result, so the row cannot be put
    // off again and again.
    LW_TRY(heights, measure_auto_row_heights(s, engine, disambiguator, y, false,
                                             s.unbreakable_rows_remaining, nullptr));
    support::expect(heights.has_value(), "an auto row measured without skipping has heights");
  }
  std::vector<double>& hs = *heights;
  if (hs.empty()) return {};  // every position belongs to cells measured elsewhere
  if (hs.size() == 1) {
    LW_TRY(Frame frame, lay_out_row_frame(s, engine, disambiguator, hs[0], y));
    push_region_row(s, std::move(frame), y, true);
    // The sum goes back to the caller of `lay_out_row_with_flags` through the flags it returns.
    if (s.row_flags.accumulated_height) *s.row_flags.accumulated_height += hs[0];
    return {};
  }

  // Every frame but the last fills its region.
  bool has_fr = std::any_of(s.progress.region_rows.begin(), s.progress.region_rows.end(),
                            [](const RegionRow& r) { return r.kind == RegionRow::Kind::Fractional; });
  // Later regions are still at their raw height, so the repeats must be taken off here. The first
  // piece uses `regions.size.y`, from which they are already gone.
  const double reserved = s.progress.repeating_headers_height + s.progress.footer_reserve;
  // Index 0 is the current region, index 1 is `backlog[0]`, and past the backlog `last` stands for
  // each further region. The final height stays as measured, so that following rows can use the
  // rest of its region.
  for (size_t i = 0; i + 1 < hs.size(); ++i) {
    std::optional<double> region;
    if (i == 0) {
      // A fractional row in this region gets its height from the space left at close. Stretching
      // the first piece over that space would leave it nothing, so the piece keeps its measured
      // height.
      if (!has_fr) region = s.regions.size.y;
    } else if (i - 1 < s.regions.backlog.size()) {
      region = s.regions.backlog[i - 1] - reserved;
    } else if (s.regions.last) {
      region = *s.regions.last - reserved;
    }
    if (region) hs[i] = std::max(hs[i], *region);
    // A region of infinite height would have stretched the piece to infinity. The final height is
    // not covered by this loop; `lay_out_row_frames` checks it with the others.
    if (!std::isfinite(hs[i]))
      return support::err(grid_error(s.span, "cannot create grid with infinite height"));
  }
  LW_TRY(FrameList frames, lay_out_row_frames(s, engine, disambiguator, hs, y));
  // Each piece is pushed before its region closes, so `close_region` finds it as the region's last
  // row. Closing also lays out the repeated headers of the next region, which therefore stand
  // above the next piece.
  for (size_t i = 0; i < frames.size(); ++i) {
    const bool last = i + 1 == frames.size();
    push_region_row(s, std::move(frames[i]), y, last);
    if (!last) {
      LW_TRY_VOID(close_region(s, engine, false));
    }
  }
  return {};
}

// The height is resolved once, against the region current on entry. The finished frame is carried
// over unchanged when the row moves on, even if the next region has another full height.
SourceResult<void> lay_out_rel_row(GridLayoutState& s, EngineContext& engine,
                                   uint64_t disambiguator, size_t y) {
  const double height = row_rel_height(s, y, s.regions.full);
  LW_TRY(Frame frame, lay_out_row_frame(s, engine, disambiguator, height, y));
  if (s.row_flags.accumulated_height) *s.row_flags.accumulated_height += height;
  // A relative row is not split: regions are closed until it fits or until another region would
  // not help, and then it is placed even if it overflows. Within an unbreakable group the loop is
  // skipped, as `start_unbreakable_group` has already looked for room.
  while (s.unbreakable_rows_remaining == 0 && !height_fits(frame.size.y, s.regions.size.y) &&
         may_advance_with_repeats(s)) {
    LW_TRY_VOID(close_region(s, engine, false));
    // No gutter at the top of a region.
    if (is_gutter_track(s.g(), y)) return {};
  }
  push_region_row(s, std::move(frame), y, true);
  return {};
}

// The simulation runs at the first row of a group. The rows after it find the counter above zero
// and go straight to the rowspan marking.
SourceResult<void> start_unbreakable_group(GridLayoutState& s, size_t y, EngineContext& engine) {
  const CellGrid& g = s.g();
  if (s.unbreakable_rows_remaining == 0) {
    std::optional<size_t> count;
    // A footer that does not repeat stays together.
    if (g.footer && !g.footer->repeated && y >= g.footer->inner.start)
      count = g.rows.size() - g.footer->inner.start;
    // Without a count, the group is found from the unbreakable cells. A row that has none gives an
    // empty group, so the counter stays at 0 and the row may break.
    LW_TRY(UnbreakableGroup group,
           simulate_unbreakable_group(s, y, count, s.regions.full, engine, 0));
    while (!height_fits(group.height, s.regions.size.y) && may_advance_with_repeats(s)) {
      LW_TRY_VOID(close_region(s, engine, false));
    }
    // Gutter tracks are part of this count, which `lay_out_grid_row` lowers by one for every track
    // it handles.
    s.unbreakable_rows_remaining = group.rows.size();
  }
  // A rowspan beginning here is marked when the group holds all its tracks: with 5 rows remaining,
  // a span of 3 is marked and a span of 6 is not. The entries must already be collected for this
  // row.
  if (s.unbreakable_rows_remaining >= 2)
    for (PendingRowspan& r : s.pending_rowspans)
      if (r.y == y && s.unbreakable_rows_remaining >= r.rowspan) r.effectively_unbreakable = true;
  return {};
}

}  // namespace

// The tolerance keeps rounding in summed heights from forcing a break: 100.00005 fits into 100,
// while 100.001 does not.
bool height_fits(double height, double remaining) { return height <= remaining + kGridEpsilon; }

// A used-up region from which no progress is possible does not count as full, since closing it
// would bring no more room.
bool region_is_full(const GridLayoutState& s) {
  return s.regions.size.y <= kGridEpsilon && regions_may_progress(s.regions);
}

// The second case covers a last region that repeats. Going on helps there only while something
// besides the repeats has used height, because the next region would start out with the same room.
// This is what ends the loops that close regions until a row fits.
bool may_advance_with_repeats(const GridLayoutState& s) {
  return s.progress.could_advance_at_top ||
         (s.regions.last && s.regions.size.y != s.progress.height_after_repeats);
}

// The order matters: a full region is closed first, then the rowspans starting here are collected,
// then the group is opened, and only then is the row sized, because sizing depends on whether the
// row may break.
SourceResult<void> lay_out_grid_row(GridLayoutState& s, size_t y, EngineContext& engine,
                                    uint64_t disambiguator) {
  const CellGrid& g = s.g();
  const bool gutter = is_gutter_track(g, y);
  // A gutter does not trigger the close of a full region. If the next row closes it,
  // `close_region` removes the gutter left at the end.
  if (!gutter) {
    if (s.unbreakable_rows_remaining == 0 && region_is_full(s)) {
      LW_TRY_VOID(close_region(s, engine, false));
    }
    // Must run before `start_unbreakable_group`, which sets a flag on the entries added here.
    collect_rowspans_at(s, disambiguator, y);
    LW_TRY_VOID(start_unbreakable_group(s, y, engine));
  }
  // No gutter at the top of a region (repeated header rows count as rows).
  if (!(gutter && s.progress.region_rows.empty())) {
    const Sizing& row = g.rows[y];
    switch (row.kind) {
      case Sizing::Kind::Auto: {
        LW_TRY_VOID(lay_out_auto_row(s, engine, disambiguator, y));
        break;
      }
      case Sizing::Kind::Rel: {
        LW_TRY_VOID(lay_out_rel_row(s, engine, disambiguator, y));
        break;
      }
      case Sizing::Kind::Fr: {
        // The row is only noted down, with no frame and without lowering the remaining height;
        // `close_region` sizes it once the other rows' total is known. As it bypasses
        // `push_region_row`, it has to release the orphans itself.
        if (!s.row_flags.in_repeatable) release_orphans(s);
        RegionRow r;
        r.kind = RegionRow::Kind::Fractional;
        r.fr = row.fr;
        r.y = y;
        r.disambiguator = disambiguator;
        s.progress.region_rows.push_back(std::move(r));
        break;
      }
    }
  }
  // A gutter skipped at the top of a region is counted too, since the group included it. Otherwise
  // the counter would outlast the group and keep later rows from breaking.
  if (s.unbreakable_rows_remaining > 0) --s.unbreakable_rows_remaining;
  return {};
}

SourceResult<RowLayoutFlags> lay_out_row_with_flags(GridLayoutState& s, size_t y,
                                                    EngineContext& engine,
                                                    uint64_t disambiguator, RowLayoutFlags flags) {
  // Saved around the row: a region break inside it may lay out repeated
  // headers with flags of their own.
  RowLayoutFlags saved = s.row_flags;
  s.row_flags = flags;
  // The outcome is held back until the saved flags are in place again, so a failing row does not
  // leave its own flags behind. The flags are read before that, as they carry the accumulated
  // height.
  auto done = lay_out_grid_row(s, y, engine, disambiguator);
  RowLayoutFlags result = s.row_flags;
  s.row_flags = saved;
  LW_TRY_VOID(std::move(done));
  return result;
}

// Sizes rows without placing them. With `row_count` the group is that many rows, or fewer at the
// grid's end; without it, each row may extend the group. If row 3 has an unbreakable cell spanning
// 3 tracks and row 4 one spanning 4, then 2 tracks remain at row 4, this is raised to 4, and the
// group runs from row 3 to row 7.
SourceResult<UnbreakableGroup> simulate_unbreakable_group(GridLayoutState& s, size_t first_row,
                                                          std::optional<size_t> row_count,
                                                          double full, EngineContext& engine,
                                                          uint64_t disambiguator) {
  const CellGrid& g = s.g();
  UnbreakableGroup group;
  size_t remaining = row_count.value_or(0);
  for (size_t y = first_row; y < g.rows.size(); ++y) {
    if (!row_count) {
      size_t widest = 0;
      for (size_t x = 0; x < g.cols.size(); ++x)
        if (const Cell* cell = cell_grid_cell_at(g, x, y); cell && !cell->breakable)
          widest = std::max(widest, effective_rowspan(g, *cell));
      remaining = std::max(remaining, widest);
    }
    if (remaining == 0) break;
    double height = 0;
    switch (g.rows[y].kind) {
      case Sizing::Kind::Rel:
        height = row_rel_height(s, y, full);
        break;
      case Sizing::Kind::Auto: {
        // `remaining` is above zero here, so the row is measured as unbreakable and its first
        // height is taken. The group so far is passed along for rowspans that began in it. A row
        // in which no cell is measured counts as 0.
        LW_TRY(std::optional<std::vector<double>> hs,
               measure_auto_row_heights(s, engine, disambiguator, y, false, remaining, &group));
        height = hs && !hs->empty() ? hs->front() : 0;
        break;
      }
      // Fractional rows add no height, as their share is not known before the region closes.
      case Sizing::Kind::Fr:
        break;
    }
    group.rows.emplace_back(y, height);
    group.height += height;
    if (--remaining == 0) break;
  }
  return group;
}

namespace {

// There is one slot per column, so a later row overwrites an earlier one. Setting `use` to `Read`
// is enough to retire the old entry: the other fields may then be stale, but `measured_layout`
// does not look at them.
void note_measured_cell(GridLayoutState& s, size_t x, size_t y, uint64_t disambiguator,
                        const Regions& regions, HeightUse use, const FrameList& frames) {
  if (x >= s.measured_cells.size()) return;
  MeasuredCell& m = s.measured_cells[x];
  // A row's cells are placed with expansion on, so a frame measured without horizontal expansion
  // could have another width and is not kept. A cell that broke into several frames is not kept
  // either.
  m.use = frames.size() == 1 && regions.expand.x ? use : HeightUse::Read;
  if (m.use == HeightUse::Read) return;
  m.y = y;
  m.disambiguator = disambiguator;
  m.width = regions.size.x;
  m.full = regions.full;
  m.frame = frames.front();
}

// Reuse asks for identical input, not nearly equal input, so no tolerance applies. Comparing bits
// also tells 0.0 from -0.0.
bool same_bits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// The cell's measured frame when it is the cell's layout into `r`, a
// region of the row alone that expands both ways.
std::optional<Frame> measured_layout(const GridLayoutState& s, size_t x, size_t y,
                                     uint64_t disambiguator, const Regions& r) {
  // The list may be shorter than the columns; a column without a slot is simply laid out again.
  if (x >= s.measured_cells.size()) return std::nullopt;
  const MeasuredCell& m = s.measured_cells[x];
  if (m.use == HeightUse::Read || m.y != y || m.disambiguator != disambiguator ||
      !same_bits(m.width, r.size.x) || !same_bits(m.full, r.full))
    return std::nullopt;
  if (same_bits(m.frame.size.y, r.size.y)) return m.frame;
  // The heights differ from here on. A cell measured 30 tall in a row of 50 is reused only if its
  // layout made no use of the height; its copy is then made 50 tall with the content unmoved.
  if (m.use != HeightUse::None) return std::nullopt;
  Frame frame = m.frame;
  frame.size.y = r.size.y;
  return frame;
}

}  // namespace

// No value means that the row should start in the next region, which can happen only with
// `may_skip`. An empty list means that no cell is measured at this row. Otherwise there is one
// height per region, counted from the current one, each the largest that any cell needs there.
SourceResult<std::optional<std::vector<double>>> measure_auto_row_heights(
    GridLayoutState& s, EngineContext& engine, uint64_t disambiguator, size_t y, bool may_skip,
    size_t unbreakable_rows_remaining, const UnbreakableGroup* group) {
  const CellGrid& g = s.g();
  const bool breakable = unbreakable_rows_remaining == 0;
  std::vector<double> resolved;
  std::vector<QueuedRowspan> queued;
  std::optional<Regions> single_row;
  std::vector<double> sizes;  // a rowspan's, reused
  RegionChildren children(engine, s.styles);
  for (size_t x = 0; x < g.cols.size(); ++x) {
    std::optional<GridPosition> parent = cell_grid_parent_of(g, x, y);
    // A colspan is measured once, at its first column.
    if (!parent || parent->x != x) continue;
    const Cell& cell = cell_at_parent(g, *parent);
    const size_t rowspan = effective_rowspan(g, cell);
    if (rowspan > 1) {
      // A rowspan only affects the height of its last auto row.
      size_t last_auto = SIZE_MAX;
      // The scan runs from the span's end. For a span over an auto, an auto and a fixed row, the
      // cell is measured at the second. If it covers no auto row, `last_auto` stays `SIZE_MAX` and
      // the cell is not measured at all.
      for (size_t r = std::min<size_t>(parent->y + rowspan, g.rows.size()); r-- > parent->y;)
        if (g.rows[r].kind == Sizing::Kind::Auto) {
          last_auto = r;
          break;
        }
      if (last_auto != y) continue;
    }
    const double width = cell_spanned_width(s, cell, x);
    CellMeasureSetup setup;
    const Regions* regions = nullptr;
    std::optional<Regions> own;
    if (rowspan > 1) {
      setup = rowspan_measure_setup(s, cell, *parent, y, breakable, group);
      setup.width = width;
      regions = &own.emplace(measure_regions(s, setup, breakable));
    } else {
      // The row's cells of one row are measured in the same regions but for
      // their width: made once per row, not once per cell.
      if (!single_row) single_row = measure_regions(s, single_row_setup(s, width, breakable), breakable);
      single_row->size.x = width;
      regions = &*single_row;
    }
    HeightUse use = HeightUse::Read;
    LW_TRY(FrameList frames,
           measure_grid_cell(cell, children, cell_locators_for(s, cell, *parent, disambiguator),
                             *regions, rowspan == 1 ? &use : nullptr));
    if (rowspan == 1) note_measured_cell(s, x, y, disambiguator, *regions, use, frames);
    // The first `frames_before` frames lie in regions the rowspan has already been through and say
    // nothing about this row. With 5 frames and 2 before, the heights come from the last 3. The
    // minimum covers a cell that returned fewer frames than that.
    const size_t from = std::min(setup.frames_before, frames.size());
    // One such cell is enough, and the heights merged so far are dropped with it. A cell whose
    // frames all hold nothing but tags does not cause a skip, since moving it would gain nothing.
    if (may_skip && breakable && frames.size() - from >= 2 && frame_holds_only_tags(frames[from]) &&
        std::any_of(frames.begin() + from + 1, frames.end(),
                    [](const Frame& f) { return !frame_holds_only_tags(f); }))
      return std::optional<std::vector<double>>();
    // A region already overflowed leaves a negative height, which a cell
    // may give back; a row is never shorter than nothing.
    auto height_of = [&](size_t i) { return std::max(frames[from + i].size.y, 0.0); };
    const size_t count = frames.size() - from;
    if (rowspan > 1) {
      sizes.clear();
      for (size_t i = 0; i < count; ++i) sizes.push_back(height_of(i));
      // Queued sizes are not merged here, as they depend on rows further down that are not laid
      // out yet.
      if (trim_rowspan_sizes(s, y, sizes, cell, parent->y, rowspan, unbreakable_rows_remaining,
                             setup, queued))
        continue;
      merge_heights(resolved, sizes.size(), [&](size_t i) { return sizes[i]; });
    } else {
      merge_heights(resolved, count, height_of);
    }
  }
  // Runs after the column loop, so that the growth starts from the heights the other cells already
  // give the row.
  if (!queued.empty()) {
    LW_TRY_VOID(grow_row_for_rowspans(s, y, resolved, queued, unbreakable_rows_remaining, group,
                                      disambiguator, engine));
  }
  return std::optional<std::vector<double>>(std::move(resolved));
}

namespace {

// Takes effect before a frame is made, so no frame gets an infinite size. Width is tested first
// and is the one reported when both are infinite.
SourceResult<void> check_row_size(const GridLayoutState& s, double height) {
  if (!std::isfinite(s.grid_width))
    return support::err(grid_error(s.span, "cannot create grid with infinite width"));
  if (!std::isfinite(height))
    return support::err(grid_error(s.span, "cannot create grid with infinite height"));
  return {};
}

// In right-to-left grids the offset is mirrored by the cell's far edge: with a grid width of 300,
// a cell 100 wide at 50 goes to 150.
double cell_x(const GridLayoutState& s, double dx, double width) {
  return s.right_to_left ? s.grid_width - (dx + width) : dx;
}

}  // namespace

SourceResult<Frame> lay_out_row_frame(GridLayoutState& s, EngineContext& engine,
                                      uint64_t disambiguator, double height, size_t y) {
  LW_TRY_VOID(check_row_size(s, height));
  const CellGrid& g = s.g();
  Frame out = frame_new(Size{s.grid_width, height});
  // Cells of breakable auto rows see the whole region as their 100%.
  const bool region_full =
      g.rows[y].kind == Sizing::Kind::Auto && s.unbreakable_rows_remaining == 0;
  RegionChildren children(engine, s.styles);
  double dx = 0;
  for (size_t x = 0; x < g.cols.size(); ++x) {
    const Cell* cell = cell_grid_cell_at(g, x, y);
    // Rowspans are laid out on their own once their rows are placed.
    if (cell && cell->rowspan == 1) {
      const double width = cell_spanned_width(s, *cell, x);
      Regions r;
      r.size = Size{width, height};
      // For an auto row that may break, this equals the full height it was measured with, as
      // `measured_layout` requires. Within an unbreakable group the cell was measured with an
      // infinite full height, so its frame does not match and it is laid out again.
      r.full = region_full ? s.regions.full : height;
      r.expand = Axes<bool>{true, true};
      const std::optional<Frame> measured = measured_layout(s, x, y, disambiguator, r);
      // A reused frame still passes through this call, because measuring leaves out the tags that
      // are added here.
      LW_TRY(FrameList frames,
             lay_out_grid_cell(*cell, engine, children,
                               cell_locators_for(s, *cell, GridPosition{x, y}, disambiguator), r,
                               s.row_flags.repeated_instance, measured ? &*measured : nullptr));
      support::expect(frames.size() == 1, "expected exactly one frame");
      push_child_frame(out, Point{cell_x(s, dx, width), 0}, std::move(frames[0]));
    }
    // Advances for each column, also those covered by a colspan or left to a rowspan, so the
    // offset stays the column's left edge.
    dx += s.column_widths[x];
  }
  return out;
}

// `heights` must not be empty. All the frames are made first, then each cell is laid out once
// across them and its pieces are handed out by index.
SourceResult<FrameList> lay_out_row_frames(GridLayoutState& s, EngineContext& engine,
                                           uint64_t disambiguator,
                                           const std::vector<double>& heights, size_t y) {
  const CellGrid& g = s.g();
  FrameList out;
  for (double h : heights) {
    LW_TRY_VOID(check_row_size(s, h));
    out.push_back(frame_new(Size{s.grid_width, h}));
  }
  RegionChildren children(engine, s.styles);
  double dx = 0;
  for (size_t x = 0; x < g.cols.size(); ++x) {
    const Cell* cell = cell_grid_cell_at(g, x, y);
    if (cell && cell->rowspan == 1) {
      const double width = cell_spanned_width(s, *cell, x);
      Regions r;
      r.size = Size{width, heights.front()};
      // The row's heights become the cell's regions: 200, 300, 80 gives a first region of 200 and
      // a backlog of 300 and 80. `last` is not set, so no region follows these.
      r.backlog.assign(heights.begin() + 1, heights.end());
      r.full = s.regions.full;
      r.expand = Axes<bool>{true, true};
      LW_TRY(FrameList frames,
             lay_out_grid_cell(*cell, engine, children,
                               cell_locators_for(s, *cell, GridPosition{x, y}, disambiguator), r,
                               s.row_flags.repeated_instance));
      // A cell with fewer frames than the row leaves the later pieces without content at its
      // place.
      for (size_t i = 0; i < std::min(frames.size(), out.size()); ++i)
        push_child_frame(out[i], Point{cell_x(s, dx, width), 0}, std::move(frames[i]));
    }
    dx += s.column_widths[x];
  }
  return out;
}

// A row outside headers and footers means that the headers above it no longer stand alone, so the
// orphan mark is released. The remaining height may drop below zero when a row that cannot move is
// too tall.
void push_region_row(GridLayoutState& s, Frame frame, size_t y, bool is_last) {
  if (!s.row_flags.in_repeatable) release_orphans(s);
  s.regions.size.y -= frame.size.y;
  RegionRow row;
  row.frame = std::move(frame);
  row.y = y;
  row.is_last = is_last;
  s.progress.region_rows.push_back(std::move(row));
}

// Works in a fixed order: drop rows that must not end the region, add the footer, size the
// fractional rows, place everything, store the frame, then prepare the next region. With `last`,
// header orphans stay where they are and no further region is prepared.
SourceResult<void> close_region(GridLayoutState& s, EngineContext& engine, bool last) {
  const CellGrid& g = s.g();
  RegionProgress& p = s.progress;
  // Headers that would end the region alone move to the next one.
  std::optional<size_t> snapshot = std::exchange(p.orphan_snapshot, std::nullopt);
  if (snapshot && !last) {
    // The snapshot is the row count before those headers: with 5 rows and a snapshot of 3, rows 3
    // and 4 are removed. The repeated-header count is capped so that it does not refer to removed
    // rows.
    p.region_rows.resize(std::min(*snapshot, p.region_rows.size()));
    p.repeated_header_row_count = std::min(p.repeated_header_row_count, *snapshot);
    if (*snapshot == 0) p.repeated_header_end_row = 0;
  }
  // Comes after the orphan step, which can leave a gutter as the new last row.
  if (g.has_gutter && !p.region_rows.empty() && is_gutter_track(g, p.region_rows.back().y)) {
    p.region_rows.pop_back();
    p.repeated_header_row_count = std::min(p.repeated_header_row_count, p.region_rows.size());
  }

  std::optional<size_t> footer_start;
  // An empty region that could be left at once gets no footer. Nor does one that already holds
  // rows at or past the footer's start, where the footer would appear twice.
  if (footer_repeats(g) && !(p.region_rows.empty() && p.could_advance_at_top) &&
      std::all_of(p.region_rows.begin(), p.region_rows.end(),
                  [&](const RegionRow& r) { return r.y < g.footer->inner.start; })) {
    LW_TRY_VOID(lay_out_footer(s, engine, s.finished_frames.size(), true));
    footer_start = g.footer->inner.start;
  }

  double used = 0, fr = 0;
  for (const RegionRow& r : p.region_rows) {
    if (r.kind == RegionRow::Kind::Frame)
      used += r.frame.size.y;
    else
      fr += r.fr.v;
  }
  // With rows of 120 and 80 in a region of 500 the frame is 200 tall, but 500 as soon as there is
  // a fractional row to fill it. An overflowing region is cut to its initial height.
  const double height = fr > 0 && std::isfinite(p.initial.y) ? p.initial.y
                                                              : std::min(used, p.initial.y);
  Frame frame = frame_new(Size{std::min(s.grid_width, p.initial.x), height});

  // The rows are taken out of the shared state before the loop, and the list is cleared because a
  // moved-from vector has no specified content. The next region's rows can then be pushed into it.
  std::vector<RegionRow> rows = std::move(p.region_rows);
  p.region_rows.clear();
  std::vector<PlacedRow> placed;
  const size_t region_index = s.finished_frames.size();
  double pos = 0, repeated_height = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    RegionRow& row = rows[i];
    if (row.kind == RegionRow::Kind::Fractional) {
      // With a full height of 500 and 200 used, rows of 1fr and 2fr get 100 and 200. If the
      // fractions sum to 0 or the region is infinite, the guard below turns the share into 0.
      const double rest = s.regions.full - used;
      const double ratio = row.fr.v / fr;
      const double share =
          std::isfinite(ratio) && std::isfinite(rest) ? std::max(ratio * rest, 0.0) : 0.0;
      LW_TRY(row.frame, lay_out_row_frame(s, engine, row.disambiguator, share, row.y));
      row.is_last = true;
    }
    const double h = row.frame.size.y;
    if (i < p.repeated_header_row_count) repeated_height += h;
    // `pos` is still this row's top edge here and moves on at the end of the step. The repeated
    // height already includes this row if it belongs to a repeated header.
    LW_TRY_VOID(account_rowspans(s, engine, row.y, h, row.is_last, region_index, pos,
                                 footer_start, OpenRegion{&frame, repeated_height}));
    push_child_frame(frame, Point{0, pos}, std::move(row.frame));
    placed.push_back(PlacedRow{h, row.y});
    pos += h;
  }
  // From here on `s.regions` is the next region, and the number of finished frames is one higher
  // than `region_index`.
  store_region(s, std::move(frame), std::move(placed),
               RegionHeaderInfo{p.repeated_header_row_count, p.repeated_header_end_row,
                                repeated_height});

  if (!last) {
    // These figures described the region just stored. They are cleared before the footer and
    // headers are measured anew for the next one.
    p.header_heights.clear();
    p.repeated_header_row_count = 0;
    p.repeated_header_end_row = 0;
    p.repeating_headers_height = 0;
    if (footer_repeats(g)) {
      // The footer's space is taken off before the headers repeat, so the headers see only the
      // height that is really theirs. The disambiguator is the new region's index, the same number
      // the footer is laid out with when that region closes.
      LW_TRY_VOID(reserve_footer(s, engine, s.finished_frames.size()));
      s.regions.size.y -= p.footer_reserve;
      p.height_after_repeats = s.regions.size.y;
    }
    if (!s.active_headers.empty() || !s.pending_headers.empty()) {
      LW_TRY_VOID(repeat_headers(s, engine));
    }
  }
  return {};
}

// The fields set after `regions.next()` describe the region that has just begun, so the order must
// stay. Frames and row pieces grow in step and share an index, while the header info is filled
// only for grids with headers and must not be indexed otherwise.
void store_region(GridLayoutState& s, Frame frame, std::vector<PlacedRow> rows,
                  RegionHeaderInfo info) {
  s.finished_frames.push_back(std::move(frame));
  s.region_row_pieces.push_back(std::move(rows));
  s.regions.next();
  s.progress.initial = s.regions.size;
  s.progress.height_after_repeats = s.regions.size.y;
  s.progress.could_advance_at_top = regions_may_progress(s.regions);
  if (!s.g().headers.empty()) s.finished_header_info.push_back(info);
}

}  // namespace orvel::layout::grid
