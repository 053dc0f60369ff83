// Headers and footers: placing headers when the row loop reaches them,
// deciding which repeat (a later header replaces those of its level and
// below), keeping headers from ending a region alone, laying the repeating
// ones out again at the top of every new region, and keeping space for the
// repeating footer at the bottom of each.
#include <algorithm>

#include "grid_layout.h"
#include "support/expect.h"

namespace orvel::layout::grid {

using namespace library;

namespace {

size_t header_rows(const GridLayoutState& s, size_t i) {
  const Header& h = s.header(i);
  return h.range.end - h.range.start;
}

// The height is read back from the flags each row returns. The accumulator starts at 0.0 to ask
// for it, where lay_out_footer passes an empty one because it uses no sum.
SourceResult<double> lay_out_header_rows(GridLayoutState& s, size_t header, EngineContext& engine,
                                         uint64_t disambiguator, bool repeated_instance) {
  double height = 0;
  const Header& h = s.header(header);
  for (size_t y = h.range.start; y < h.range.end; ++y) {
    LW_TRY(RowLayoutFlags flags,
           lay_out_row_with_flags(s, y, engine, disambiguator,
                                  RowLayoutFlags{0.0, true, repeated_instance}));
    height += flags.accumulated_height.value_or(0);
  }
  return height;
}

// Lays out a run of headers reached by the row loop; returns whether an
// orphan snapshot was taken for them.
SourceResult<bool> lay_out_new_headers(GridLayoutState& s, HeaderSlice run, bool short_lived,
                                       EngineContext& engine) {
  RegionProgress& p = s.progress;
  std::vector<size_t> list;
  for (size_t i = run.begin; i < run.end; ++i) list.push_back(i);
  LW_TRY(double height, simulate_headers_height(s, list, s.regions.full, engine, 0));
  // The whole run moves on together until it fits. Inside an unbreakable group the region may not
  // be closed, and without a further region that helps the headers are placed here even if they
  // overflow.
  while (s.unbreakable_rows_remaining == 0 && !height_fits(height, s.regions.size.y) &&
         may_advance_with_repeats(s)) {
    LW_TRY_VOID(close_region(s, engine, false));
  }

  bool snapshot = false;
  // The snapshot is the row count before these headers, which marks where they begin. One already
  // held is kept, because it points further up.
  if (!short_lived && !p.orphan_snapshot && may_advance_with_repeats(s)) {
    p.orphan_snapshot = p.region_rows.size();
    snapshot = true;
  }
  // The headers are laid out as one unbreakable group.
  for (size_t i : list) s.unbreakable_rows_remaining += header_rows(s, i);

  // Equal heights mean that nothing but repeats has been placed in this region yet. While that
  // holds, each repeating header moves height_after_repeats along with it; the first header that
  // does not repeat counts as content and ends this for the rest of the run.
  bool at_top = s.regions.size.y == p.height_after_repeats;
  for (size_t i : list) {
    LW_TRY(double h, lay_out_header_rows(s, i, engine, 0, false));
    if (!short_lived && s.header_repeats(i)) {
      p.repeating_headers_height += h;
      p.header_heights.push_back(h);
      if (at_top) p.height_after_repeats = s.regions.size.y;
    } else {
      at_top = false;
    }
  }
  return snapshot;
}

}  // namespace

SourceResult<double> simulate_headers_height(GridLayoutState& s,
                                             const std::vector<size_t>& headers, double full,
                                             EngineContext& engine, uint64_t disambiguator) {
  double height = 0;
  for (size_t i : headers) {
    const Header& h = s.header(i);
    LW_TRY(UnbreakableGroup group,
           simulate_unbreakable_group(s, h.range.start, h.range.end - h.range.start, full,
                                      engine, disambiguator));
    height += group.height;
  }
  return height;
}

// The grid must have a footer: the optional is read unchecked, and callers test footer_repeats
// first.
SourceResult<double> simulate_footer_height(GridLayoutState& s, double full,
                                            EngineContext& engine, uint64_t disambiguator) {
  const Footer& f = s.g().footer->inner;
  LW_TRY(UnbreakableGroup group,
         simulate_unbreakable_group(s, f.start, f.end - f.start, full, engine, disambiguator));
  return group.height;
}

// `consecutive` belongs to the row loop, which adds it to unplaced_headers.begin to find the next
// header. With headers on rows 0..1 and 1..2, neither short-lived, the first call only raises it
// to 1 and the second lays out both as the run {0, 2} and resets it.
SourceResult<void> place_headers_at(GridLayoutState& s, size_t& consecutive,
                                    EngineContext& engine) {
  ++consecutive;
  const size_t latest = s.unplaced_headers.begin + consecutive - 1;
  const size_t upcoming = latest + 1;
  // A run of consecutive headers grows while the next one follows at once.
  if (upcoming < s.unplaced_headers.end && !s.header(latest).short_lived &&
      s.header(upcoming).range.start == s.header(latest).range.end &&
      !s.header(upcoming).short_lived)
    return {};

  const HeaderSlice run{s.unplaced_headers.begin, upcoming};
  s.unplaced_headers.begin = upcoming;
  consecutive = 0;

  // A new header replaces the repeating headers of its level and below.
  const uint32_t level = s.header(run.begin).level;
  // The binary search needs active_headers in ascending order of level. With levels 1, 2, 3 active
  // and a new header of level 2, the cut falls before the second entry and `keep` is 1.
  auto cut = std::lower_bound(s.active_headers.begin(), s.active_headers.end(), level,
                              [&](size_t i, uint32_t l) { return s.header(i).level < l; });
  const size_t keep = static_cast<size_t>(cut - s.active_headers.begin());
  s.active_headers.erase(cut, s.active_headers.end());
  RegionProgress& p = s.progress;
  // header_heights runs parallel to the repeating headers, so it is shortened from the back to the
  // same count. Heights 10, 8, 6 with `keep` 1 take the sum from 24 down to 10.
  while (p.header_heights.size() > keep) {
    p.repeating_headers_height -= p.header_heights.back();
    p.header_heights.pop_back();
  }

  // A short-lived header forms a run of its own, since the growth test above rejects it on either
  // side. It never becomes pending, so it is not repeated, and the headers before it are settled
  // first.
  if (s.header(run.end - 1).short_lived) {
    release_orphans(s);
    LW_TRY(bool ignored, lay_out_new_headers(s, run, true, engine));
    (void)ignored;
    return {};
  }
  LW_TRY(bool snapshot, lay_out_new_headers(s, run, false, engine));
  // Set only after the layout, so that repeat_headers does not see these headers before they were
  // placed once. It must still precede release_orphans, which reads it.
  s.pending_headers = run;
  // Placing them again later would not help.
  if (!snapshot) release_orphans(s);
  return {};
}

// Settles the pending headers: the repeating ones become active and the others are forgotten. With
// nothing pending, only the snapshot is cleared.
void release_orphans(GridLayoutState& s) {
  s.progress.orphan_snapshot.reset();
  for (size_t i = s.pending_headers.begin; i < s.pending_headers.end; ++i)
    if (s.header_repeats(i)) s.active_headers.push_back(i);
  s.pending_headers = HeaderSlice{};
}

SourceResult<void> repeat_headers(GridLayoutState& s, EngineContext& engine) {
  RegionProgress& p = s.progress;
  const CellGrid& g = s.g();
  // The count of finished regions tells the repetitions apart: after two finished regions the
  // cells get locators for 2, while 0 stands for the first instance.
  const uint64_t disambiguator = s.finished_frames.size();
  std::vector<size_t> all = s.active_headers;
  for (size_t i = s.pending_headers.begin; i < s.pending_headers.end; ++i) all.push_back(i);
  LW_TRY(double height, simulate_headers_height(s, all, s.regions.full, engine, disambiguator));

  bool skipped = false;
  while (s.unbreakable_rows_remaining == 0 && !height_fits(height, s.regions.size.y) &&
         may_advance_with_repeats(s)) {
    // A region too small for the headers is passed over with an empty frame. The footer's space
    // must come off each new region again.
    store_region(s, frame_new(Size{}), {}, RegionHeaderInfo{});
    s.regions.size.y -= p.footer_reserve;
    p.height_after_repeats = s.regions.size.y;
    skipped = true;
  }
  // The footer was measured against an earlier region's full height, so its reserve is given back
  // and taken anew. With 500 left and 40 reserved, a new height of 50 leaves 490.
  if (skipped && footer_repeats(g)) {
    s.regions.size.y += p.footer_reserve;
    LW_TRY(p.footer_reserve, simulate_footer_height(s, s.regions.full, engine, disambiguator));
    s.regions.size.y -= p.footer_reserve;
  }

  for (size_t i : all) s.unbreakable_rows_remaining += header_rows(s, i);
  p.repeated_header_end_row =
      s.active_headers.empty() ? 0 : s.header(s.active_headers.back()).range.end;
  p.repeating_headers_height = 0;
  p.header_heights.clear();

  // Asked before any row is placed, since the layout changes the remaining height the answer may
  // depend on.
  const bool may = may_advance_with_repeats(s);
  if (may) p.orphan_snapshot = p.region_rows.size();
  for (size_t i : s.active_headers) {
    LW_TRY(double h, lay_out_header_rows(s, i, engine, disambiguator, true));
    p.repeating_headers_height += h;
    p.header_heights.push_back(h);
  }
  // Taken between the two loops: only the active headers count as repeated rows. The pending ones
  // below are laid out as first instances.
  p.repeated_header_row_count = p.region_rows.size();
  p.height_after_repeats = s.regions.size.y;

  // A pending header that does not repeat is the region's content: the
  // space after the repeats is taken before the first of them.
  bool met_content = false;
  for (size_t i = s.pending_headers.begin; i < s.pending_headers.end; ++i) {
    if (!s.header_repeats(i) && !met_content) {
      p.height_after_repeats = s.regions.size.y;
      met_content = true;
    }
    LW_TRY(double h, lay_out_header_rows(s, i, engine, disambiguator, false));
    if (s.header_repeats(i)) {
      p.repeating_headers_height += h;
      p.header_heights.push_back(h);
    }
  }
  if (!met_content) p.height_after_repeats = s.regions.size.y;
  if (!may) release_orphans(s);
  return {};
}

// Only sets the reserve; the caller takes it off the region. The height is measured again after
// skipping, as relative rows may resolve differently there.
SourceResult<void> reserve_footer(GridLayoutState& s, EngineContext& engine,
                                  uint64_t disambiguator) {
  LW_TRY(double height, simulate_footer_height(s, s.regions.full, engine, disambiguator));
  bool skipped = false;
  while (s.unbreakable_rows_remaining == 0 && !height_fits(height, s.regions.size.y) &&
         regions_may_progress(s.regions)) {
    store_region(s, frame_new(Size{}), {}, RegionHeaderInfo{});
    skipped = true;
  }
  if (skipped) {
    LW_TRY(height, simulate_footer_height(s, s.regions.full, engine, disambiguator));
  }
  s.progress.footer_reserve = height;
  return {};
}

SourceResult<void> lay_out_footer(GridLayoutState& s, EngineContext& engine,
                                  uint64_t disambiguator, bool repeated_instance) {
  const CellGrid& g = s.g();
  const Footer& f = g.footer->inner;
  // The footer fills the space kept for it.
  s.regions.size.y += s.progress.footer_reserve;
  // Counted before the first row is laid out, so that the footer stays in one piece.
  s.unbreakable_rows_remaining += g.rows.size() - f.start;
  for (size_t y = f.start; y < g.rows.size(); ++y) {
    LW_TRY_VOID(lay_out_row_with_flags(s, y, engine, disambiguator,
                                       RowLayoutFlags{std::nullopt, true, repeated_instance}));
  }
  return {};
}

}  // namespace orvel::layout::grid
