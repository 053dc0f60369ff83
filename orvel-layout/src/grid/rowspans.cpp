// Cells spanning several rows: recorded at their first row, measured at
// their last auto row (which grows when the cell needs more than its rows
// give, simulated over the regions to come where gutters may vanish),
// given the height of their rows region by region as regions close, and
// laid out into the finished region frames once their last row is placed.
#include <algorithm>
#include <cmath>
#include <limits>

#include "grid_layout.h"
#include "orvel-library/layout/length_resolve.h"
#include "support/expect.h"

namespace orvel::layout::grid {

using namespace library;

namespace {

// More regions than any document has: past them the growth is given up.
constexpr size_t kMaxSimulatedMoves = 1 << 16;

size_t rowspan_last_row(const PendingRowspan& r) { return r.y + r.rowspan - 1; }

// Only relative rows have a height known without layout. Auto and fractional rows count as 0 here.
double rel_row_height(const GridLayoutState& s, size_t r, double full) {
  const Sizing& row = s.g().rows[r];
  if (row.kind != Sizing::Kind::Rel) return 0;
  return resolve_track_rel(row.rel, resolve_font_size(s.styles), full);
}

// The regions the growth of a row is simulated over; like the grid's
// layout they advance with the repeats taken off each new region, and stop
// advancing once a region offers nothing new.
struct SimulatedRegions {
  Regions regions;
  bool could_advance_at_top = false;
  double height_after_repeats = 0;

  // A last height that repeats forever offers something new only once part of the current region
  // is used. A size equal to height_after_repeats means that nothing is used yet.
  bool may_advance() const {
    return could_advance_at_top ||
           (regions.last && regions.size.y != height_after_repeats);
  }
  void next(double reserved) {
    regions.next();
    // Asked before the repeats come off, so that the region is judged by its own size.
    could_advance_at_top = regions_may_progress(regions);
    regions.size.y -= reserved;
    height_after_repeats = regions.size.y;
  }
};

// `total` is the height the simulated rows give so far, and `gutter_height` the part of it that a
// region break would take away again.
struct RowspanSimulator {
  SimulatedRegions sim;
  uint64_t disambiguator = 0;
  double total = 0;
  double gutter_height = 0;
};

// Unlike SimulatedRegions::next, this measures the headers and footer for the region reached
// instead of taking a fixed reserve. Regions too small for them are passed over, and the reserve
// is then measured once more for the region settled on.
SourceResult<void> simulate_rowspan_break(RowspanSimulator& sim, GridLayoutState& s,
                                          EngineContext& engine) {
  // The gutter before the break is removed there.
  sim.total -= sim.gutter_height;
  sim.gutter_height = 0;
  sim.sim.regions.next();
  ++sim.disambiguator;

  // Pending headers that do not repeat are left out, as they take no space in later regions.
  std::vector<size_t> headers = s.active_headers;
  for (size_t i = s.pending_headers.begin; i < s.pending_headers.end; ++i)
    if (s.header_repeats(i)) headers.push_back(i);
  auto repeats_height = [&]() -> SourceResult<double> {
    double h = 0;
    if (!s.active_headers.empty() || !s.pending_headers.empty()) {
      LW_TRY(double hh, simulate_headers_height(s, headers, sim.sim.regions.full, engine,
                                                sim.disambiguator));
      h += hh;
    }
    if (footer_repeats(s.g())) {
      LW_TRY(double fh, simulate_footer_height(s, sim.sim.regions.full, engine,
                                               sim.disambiguator));
      h += fh;
    }
    return h;
  };
  LW_TRY(double reserved, repeats_height());
  bool passed = false;
  while (!height_fits(reserved, sim.sim.regions.size.y) && regions_may_progress(sim.sim.regions)) {
    sim.sim.regions.next();
    ++sim.disambiguator;
    passed = true;
  }
  if (passed) {
    LW_TRY(reserved, repeats_height());
  }
  sim.sim.could_advance_at_top = regions_may_progress(sim.sim.regions);
  sim.sim.regions.size.y -= reserved;
  sim.sim.height_after_repeats = sim.sim.regions.size.y;
  return {};
}

// The height the rows after `y` up to `max_row` give the rowspans, as they
// would be laid out over the simulated regions.
SourceResult<double> simulate_spanned_rows(RowspanSimulator& sim, GridLayoutState& s,
                                           EngineContext& engine, size_t y, size_t max_row,
                                           size_t unbreakable, double grow, double max_growable) {
  const CellGrid& g = s.g();
  // The totals restart with each call, while the regions continue from where the caller's
  // simulation stands.
  sim.total = 0;
  sim.gutter_height = 0;
  for (size_t r = y + 1; r <= max_row && r < g.rows.size(); ++r) {
    // The growth and the rows so far already cover the need, so the remaining rows cannot change
    // the outcome.
    if (sim.total + grow + kGridEpsilon >= max_growable) break;
    // The next unbreakable group starts when the last one is used up, and moves to a new region as
    // a whole. A group of 3 rows sets the counter to 3, and the following group is looked up three
    // rows later.
    if (unbreakable == 0) {
      LW_TRY(UnbreakableGroup group,
             simulate_unbreakable_group(s, r, std::nullopt, sim.sim.regions.full, engine, 0));
      while (!height_fits(group.height, sim.sim.regions.size.y) && sim.sim.may_advance()) {
        LW_TRY_VOID(simulate_rowspan_break(sim, s, engine));
      }
      unbreakable = group.rows.size();
    }
    const bool gutter = is_gutter_track(g, r);
    switch (g.rows[r].kind) {
      case Sizing::Kind::Rel: {
        const double h = rel_row_height(s, r, sim.sim.regions.full);
        // A gutter is added before the break test so that the break can take it back. A gutter of
        // 10 with 6 left raises the total by 10, and the break lowers it by 10.
        sim.total += h;
        if (gutter) sim.gutter_height = h;
        bool broke = false;
        while (unbreakable == 0 && !height_fits(h, sim.sim.regions.size.y) &&
               sim.sim.may_advance()) {
          LW_TRY_VOID(simulate_rowspan_break(sim, s, engine));
          broke = true;
        }
        // No gutter at a region's top.
        if (!(broke && gutter)) sim.sim.regions.size.y -= h;
        break;
      }
      case Sizing::Kind::Fr:
        if (gutter) sim.gutter_height = 0;
        break;
      case Sizing::Kind::Auto:
        // Rowspans are queued at their last auto row, so the rows simulated after it are relative
        // or fractional.
        support::expect(false, "no auto row after the last auto row of a queued rowspan");
        break;
    }
    if (unbreakable > 0) --unbreakable;
  }
  return sim.total;
}

}  // namespace

void collect_rowspans_at(GridLayoutState& s, uint64_t disambiguator, size_t y) {
  const CellGrid& g = s.g();
  // Measured from the left in column order; lay_out_rowspan mirrors it for right-to-left grids.
  double dx = 0;
  for (size_t x = 0; x < g.cols.size(); ++x) {
    const Cell* cell = cell_grid_cell_at(g, x, y);
    const size_t rowspan = cell ? effective_rowspan(g, *cell) : 1;
    if (cell && rowspan > 1) {
      // Rows laid out again (headers moved on before any of their rows was
      // kept) must not leave the earlier record behind to be drawn twice.
      std::erase_if(s.pending_rowspans, [&](const PendingRowspan& r) {
        return r.x == x && r.y == y && r.heights.empty();
      });
      PendingRowspan r;
      r.x = x;
      r.y = y;
      // Keeps the instances of a repeated header or footer cell apart, since their records share
      // the same x and y.
      r.disambiguator = disambiguator;
      r.rowspan = rowspan;
      r.effectively_unbreakable = !cell->breakable;
      r.dx = dx;
      r.repeated_instance = s.row_flags.repeated_instance;
      s.pending_rowspans.push_back(std::move(r));
    }
    dx += s.column_widths[x];
  }
}

// Gives the regions a rowspan is measured in at an auto row, together with the height its other
// rows already take in the current region, which trim_rowspan_sizes later subtracts.
CellMeasureSetup rowspan_measure_setup(const GridLayoutState& s, const Cell& cell,
                                       GridPosition parent, size_t, bool breakable,
                                       const UnbreakableGroup* group) {
  const CellGrid& g = s.g();
  const size_t span_end = parent.y + effective_rowspan(g, cell);
  auto within = [&](size_t r) { return r >= parent.y && r < span_end; };
  CellMeasureSetup setup;
  for (const RegionRow& r : s.progress.region_rows)
    if (r.kind == RegionRow::Kind::Frame && within(r.y)) setup.height_in_region += r.frame.size.y;
  // Rows of the group being simulated are not in region_rows yet, so their heights are added here.
  if (group)
    for (const auto& [row, h] : group->rows)
      if (within(row)) setup.height_in_region += h;

  // The regions to come are taken to lose the same space to repeats as this one.
  const double reserved = s.progress.repeating_headers_height + s.progress.footer_reserve;
  const PendingRowspan* pending = nullptr;
  // The last match wins: a repeated cell can have several records, and the newest belongs to the
  // instance being laid out.
  for (const PendingRowspan& r : s.pending_rowspans)
    if (r.x == parent.x && r.y == parent.y) pending = &r;

  if (pending && !pending->heights.empty()) {
    // It began in an earlier region: measured from there, over the heights
    // it already has, then this region and the ones to come.
    setup.frames_before = pending->heights.size();
    setup.height = pending->heights.front();
    setup.full = pending->region_full;
    setup.backlog.assign(pending->heights.begin() + 1, pending->heights.end());
    // The current region counts with its height below the repeats, not with what is left of it,
    // because the cell continues from there. Earlier heights 30 and 80 and 90 below the repeats
    // give a first height of 30 and a backlog of 80, 90, then the regions to come.
    setup.backlog.push_back(breakable ? s.progress.height_after_repeats : kInf);
    if (breakable)
      for (double h : s.regions.backlog) setup.backlog.push_back(h - reserved);
    if (s.regions.last) setup.last = *s.regions.last - reserved;
    return setup;
  }
  // The cell began in this region, so it has its placed rows and the rest of the region: 40 placed
  // and 60 left make 100.
  setup.height = breakable ? setup.height_in_region + s.regions.size.y : kInf;
  setup.full = breakable ? s.regions.full : kInf;
  const bool repeats = !s.active_headers.empty() || !s.pending_headers.empty() ||
                       footer_repeats(g);
  if (breakable && repeats) {
    for (double h : s.regions.backlog) setup.backlog.push_back(h - reserved);
    if (s.regions.last) setup.last = *s.regions.last - reserved;
  } else {
    setup.backlog = s.regions.backlog;
    setup.last = s.regions.last;
  }
  return setup;
}

// Takes `amount` off the end, dropping sizes it uses up. Sizes 50, 30 less 40 lose the 30 and
// become 40. An amount above the sum leaves the list empty, and no size turns negative.
void trim_end_sizes(std::vector<double>& sizes, double amount) {
  while (amount > 0 && !sizes.empty() && sizes.back() <= amount) {
    amount -= sizes.back();
    sizes.pop_back();
  }
  if (amount > 0 && !sizes.empty()) sizes.back() -= amount;
}

// Reduces a rowspan's measured sizes to what the auto row `y` must supply. A result of true means
// the sizes were moved into the queue for grow_row_for_rowspans; on false they stay in `sizes` for
// direct use, and may be empty.
bool trim_rowspan_sizes(GridLayoutState& s, size_t y, std::vector<double>& sizes,
                        const Cell& cell, size_t parent_y, size_t rowspan,
                        size_t unbreakable_rows_remaining, const CellMeasureSetup& setup,
                        std::vector<QueuedRowspan>& queue) {
  const CellGrid& g = s.g();
  // The rows already laid out cover the cell.
  if (sizes.size() <= 1 && (sizes.empty() || sizes[0] <= setup.height_in_region)) {
    sizes.clear();
    return false;
  }
  // The list cannot be empty past the test above. The first size still includes the rows placed in
  // this region: a need of 70 with 30 placed leaves 40.
  sizes[0] = std::max(sizes[0] - setup.height_in_region, 0.0);
  const size_t last_row = parent_y + rowspan - 1;
  // The remaining unbreakable rows count from `y` itself. With y 4 and 3 remaining, rows 4 to 6
  // stay together, so a last row of 6 is covered since 7 > 6.
  const bool unbreakable = !cell.breakable || y + unbreakable_rows_remaining > last_row;
  if (last_row != y && !unbreakable && g.has_gutter) {
    // Gutter rows may vanish at region breaks: the growth is simulated.
    queue.push_back(QueuedRowspan{parent_y, rowspan, std::move(sizes)});
    return true;
  }
  // Without vanishing gutters the relative rows below give a known height, which the auto row need
  // not supply. It comes off the end, where those rows lie.
  double fixed = 0;
  for (size_t r = y + 1; r <= last_row && r < g.rows.size(); ++r)
    fixed += rel_row_height(s, r, s.regions.full);
  trim_end_sizes(sizes, fixed);
  return false;
}

// Grows an auto row, whose heights per region are in `resolved`, for the queued rowspans. Sizes
// for regions it already reaches are merged directly; the last one and those beyond form
// `simulated`, from which the height of the rows below is taken off before it is appended again.
SourceResult<void> grow_row_for_rowspans(GridLayoutState& s, size_t y,
                                         std::vector<double>& resolved,
                                         std::vector<QueuedRowspan>& queued,
                                         size_t unbreakable_rows_remaining,
                                         const UnbreakableGroup* group, uint64_t disambiguator,
                                         EngineContext& engine) {
  const CellGrid& g = s.g();
  std::vector<double> simulated;
  // Kept from before the merge: it is the height the row needs without the queued rowspans, and
  // the growth is counted from it.
  const std::optional<double> last_resolved =
      resolved.empty() ? std::nullopt : std::optional<double>(resolved.back());
  size_t max_row = y;
  for (const QueuedRowspan& q : queued) {
    size_t i = 0;
    for (; i < q.sizes.size() && i < resolved.size(); ++i)
      resolved[i] = std::max(resolved[i], q.sizes[i]);
    // `i` goes on from the loop above. With resolved 40, 20 and sizes 30, 35, 50, resolved becomes
    // 40, 35 and simulated gets 50.
    for (size_t j = 0; i < q.sizes.size(); ++i, ++j) {
      if (j < simulated.size())
        simulated[j] = std::max(simulated[j], q.sizes[i]);
      else
        simulated.push_back(q.sizes[i]);
    }
    max_row = std::max(max_row, q.parent_y + q.rowspan - 1);
  }
  const std::optional<double> now_last =
      resolved.empty() ? std::nullopt : std::optional<double>(resolved.back());
  // The rows below follow the last region of this row, so a change in earlier regions alone needs
  // no simulation.
  if (simulated.empty() && now_last == last_resolved) return {};
  // The last size can still shrink when the rows below cover part of it, so it joins the simulated
  // ones: 35, 50 in the example, leaving 40 resolved.
  if (!resolved.empty()) {
    simulated.insert(simulated.begin(), resolved.back());
    resolved.pop_back();
  }

  const double reserved = s.progress.repeating_headers_height + s.progress.footer_reserve;
  RowspanSimulator sim;
  sim.sim.regions = s.regions;
  sim.sim.could_advance_at_top = s.progress.could_advance_at_top;
  sim.sim.height_after_repeats = s.progress.height_after_repeats;
  sim.disambiguator = disambiguator;
  if (group) sim.sim.regions.size.y -= group->height;
  // One step for each height left in `resolved` brings the simulation to the region where the row
  // ends, and the row's own height is then taken off there.
  for (size_t i = 0; i < resolved.size(); ++i) {
    sim.sim.next(reserved);
    ++sim.disambiguator;
  }
  if (last_resolved) sim.sim.regions.size.y -= *last_resolved;

  // The most the row could grow if the rows below gave nothing: 35 + 50 - 20 = 65 in the example.
  double max_growable = -last_resolved.value_or(0);
  for (double h : simulated) max_growable += h;
  double grow = 0;
  bool success = false;
  // Growing the row moves the rows below, which may drop a gutter and call for more growth. Say 65
  // is needed and the rows give 25, so the row grows by 40. If they then give only 15, it grows to
  // 50, and the third attempt settles as 15 + 50 = 65.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Each attempt lays the rows out from the end of the grown row; the
    // regions the rows went through are not where the next growth starts.
    RowspanSimulator rows = sim;
    LW_TRY(double total, simulate_spanned_rows(rows, s, engine, y, max_row,
                                               unbreakable_rows_remaining, grow, max_growable));
    if (max_growable <= total + grow + kGridEpsilon) {
      success = true;
      break;
    }
    // Only the part not yet applied to the regions, 10 in the second step of that example. It is
    // positive, because the test above failed.
    double extra = (max_growable - total) - grow;
    grow = max_growable - total;
    // Move on by `extra`, but only while a further region gives height
    // after the repeats: without one the growth cannot settle.
    bool stuck = false;
    for (size_t moves = 0; extra > 0 && sim.sim.regions.size.y < extra; ++moves) {
      const std::optional<double> next = sim.sim.regions.next_height();
      if (!next || *next - reserved <= kGridEpsilon || !regions_may_progress(sim.sim.regions) ||
          moves == kMaxSimulatedMoves) {
        stuck = true;
        break;
      }
      extra -= std::max(sim.sim.regions.size.y, 0.0);
      sim.sim.next(reserved);
      ++sim.disambiguator;
    }
    if (stuck) break;
    sim.sim.regions.size.y -= extra;
  }

  if (success) {
    // What the rows below give comes off the end: 35, 50 less 15 become 35, 35, which is the old
    // 20 plus the growth of 50.
    trim_end_sizes(simulated, max_growable - grow);
    if (last_resolved) {
      // However much is trimmed, the row keeps the height it needed before the rowspans were
      // considered.
      if (simulated.empty())
        simulated.push_back(*last_resolved);
      else
        simulated[0] = std::max(simulated[0], *last_resolved);
    }
  } else {
    // The simulation did not settle: assume every gutter vanishes.
    double fixed = 0;
    // Counting no gutters trims less, so the row may come out taller than needed rather than leave
    // the cell short.
    for (size_t r = y + 1; r <= max_row && r < g.rows.size(); ++r)
      if (!is_gutter_track(g, r)) fixed += rel_row_height(s, r, s.regions.full);
    trim_end_sizes(simulated, fixed);
  }
  resolved.insert(resolved.end(), simulated.begin(), simulated.end());
  return {};
}

// Credits one row's height in one region to the rowspans crossing it, then lays out those that
// have ended. A row broken over regions is passed once per region, with `is_last` on its final
// part.
SourceResult<void> account_rowspans(GridLayoutState& s, EngineContext& engine, size_t row_y,
                                    double height, bool is_last, size_t region_index,
                                    double position, std::optional<size_t> footer_start,
                                    OpenRegion current) {
  for (PendingRowspan& r : s.pending_rowspans) {
    if (row_y < r.y || row_y > rowspan_last_row(r)) continue;
    // A row already counted in full is skipped, so that laying out a header or footer again does
    // not add to the record of an earlier instance.
    if (r.max_resolved_row && *r.max_resolved_row >= row_y) continue;
    // SIZE_MAX marks a record without a region yet. Lowering first_region here also keeps the
    // subtraction below from wrapping around.
    if (r.first_region == SIZE_MAX || region_index < r.first_region) {
      r.first_region = region_index;
      r.dy = position;
      r.region_full = s.regions.full;
    }
    while (r.heights.size() <= region_index - r.first_region) r.heights.push_back(0);
    // The list was padded with zeros up to this region: a first region of 2 and an index of 4 give
    // three entries.
    r.heights.back() += height;
    if (is_last) r.max_resolved_row = row_y;
  }

  // A repeated footer is placed while body rows are still to come. Without this test, a body
  // rowspan over rows 4 to 7 would seem to have ended at footer row 10 and be laid out too early.
  const bool in_footer = footer_start && row_y >= *footer_start;
  for (size_t i = 0; i < s.pending_rowspans.size();) {
    const PendingRowspan& r = s.pending_rowspans[i];
    const size_t end = rowspan_last_row(r);
    // The first case catches rowspans whose last row was left out, so that no call came for that
    // row.
    const bool ends = end < row_y || (end == row_y && is_last);
    if (!ends || (in_footer && r.y < *footer_start)) {
      ++i;
      continue;
    }
    // Taken out of the list before the layout, which receives the whole state. The index stays, as
    // the next record moves into this place.
    PendingRowspan done = std::move(s.pending_rowspans[i]);
    s.pending_rowspans.erase(s.pending_rowspans.begin() + static_cast<ptrdiff_t>(i));
    LW_TRY_VOID(lay_out_rowspan(s, done, current, engine));
  }
  return {};
}

SourceResult<void> lay_out_rowspan(GridLayoutState& s, const PendingRowspan& rowspan,
                                   std::optional<OpenRegion> current, EngineContext& engine) {
  if (rowspan.heights.empty()) return {};  // every row it spans was left out
  const CellGrid& g = s.g();
  const Cell& cell = cell_at_parent(g, GridPosition{rowspan.x, rowspan.y});
  const double width = cell_spanned_width(s, cell, rowspan.x);
  // Mirrored from the right edge: in a grid 300 wide, a cell 100 wide at dx 50 lands at 300 - 150
  // = 150.
  const double x = s.right_to_left ? s.grid_width - (rowspan.dx + width) : rowspan.dx;

  bool spans_auto = false;
  for (size_t r = rowspan.y; r <= rowspan_last_row(rowspan) && r < g.rows.size(); ++r)
    spans_auto |= g.rows[r].kind == Sizing::Kind::Auto;
  Regions regions;
  regions.size = Size{width, rowspan.heights.front()};
  regions.backlog.assign(rowspan.heights.begin() + 1, rowspan.heights.end());
  // Only a breakable cell over an auto row resolves relative heights against the full region.
  // Otherwise its own height in its first region is the base.
  regions.full = !rowspan.effectively_unbreakable && spans_auto ? rowspan.region_full
                                                                : rowspan.heights.front();
  // Expanding both ways asks the cell to fill the height its rows were given, even if its content
  // is shorter.
  regions.expand = Axes<bool>{true, true};
  RegionChildren children(engine, s.styles);
  LW_TRY(FrameList frames,
         lay_out_grid_cell(cell, engine, children,
                           cell_locators_for(s, cell, GridPosition{rowspan.x, rowspan.y},
                                            rowspan.disambiguator),
                           regions, rowspan.repeated_instance));

  // Frame k belongs to the k-th region after the one the rowspan began in. The region being closed
  // is not among the finished frames yet, so it is reached through `current`; the final pass of
  // the run has none.
  for (size_t k = 0; k < frames.size(); ++k) {
    const size_t region = rowspan.first_region + k;
    Frame* target = nullptr;
    double header = 0;
    if (region < s.finished_frames.size()) {
      target = &s.finished_frames[region];
      if (region < s.finished_header_info.size())
        header = s.finished_header_info[region].repeated_rows_height;
    } else if (region == s.finished_frames.size() && current) {
      target = current->frame;
      header = current->repeated_rows_height;
    }
    if (!target) break;  // more frames than regions: the rest is dropped
    // The first frame starts at the rowspan's own row, and later ones start below the headers
    // repeated in their region.
    push_child_frame(*target, Point{x, k == 0 ? rowspan.dy : header}, std::move(frames[k]));
  }
  return {};
}

}  // namespace orvel::layout::grid
