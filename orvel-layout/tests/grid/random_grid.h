// Random grids over random region sequences for the layouter's model
// check and its fuzzer: spans, gutters, repeated and short-lived headers,
// footers, fractional, relative and auto rows, breakable and unbreakable
// cells, some of them cell elements that carry introspection tags. Every
// choice comes from `pick`, so a seed or the fuzzer's bytes decide the
// whole case. `check_grid_layout` lays the case out and names the first
// broken property.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "grid_fixture.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/layout/grid/grid.h"

namespace orvel::layout::testing {

class RandomGrids {
 public:
  // A number in 0 … n.
  using Pick = std::function<size_t(size_t)>;
  explicit RandomGrids(Pick pick) : pick_(std::move(pick)) {}
  // Some bodies become text: lines alone, lines around relative or
  // fractional spacing, an inline run, or lines aligned to the bottom or
  // centred across. Off, the picks are those of a generator without it.
  void with_text(bool on) { with_text_ = on; }

  size_t upto(size_t n) { return pick_(n); }
  bool chance(double p) { return static_cast<double>(pick_(99)) < p * 100; }

  Sizing track() {
    switch (upto(4)) {
      case 0: return pt(static_cast<double>(5 + upto(40)));
      case 1: return fr(static_cast<double>(upto(3)));
      case 2: return ratio(static_cast<double>(upto(4)) / 10);
      default: return auto_();
    }
  }

  // Half of the bodies are cell elements, which carry tags naming their
  // position.
  Value text_body() {
    std::string words = "w";
    for (size_t i = upto(14); i > 0; --i) words += " w";
    auto aligned = [&](library::Alignment a) {
      Styles styles;
      styles.push_back(library::make_property(element_record<library::AlignElem>(), 0, a,
                                              library::kDetachedSpan));
      return style_content(par(words), std::move(styles));
    };
    using H = library::HorizontalAlignment;
    using V = library::VerticalAlignment;
    switch (upto(5)) {
      case 0: return par(words);
      case 4: return aligned(library::Alignment::both(H::Start, V::Bottom));
      case 5: return aligned(library::Alignment::both(H::Center, V::Top));
      case 1:
        return seq({par(words), v_spacing(Spacing::of_rel(Rel{Length::pt(2), Ratio{0.1}})),
                    par("a b")});
      case 2: return seq({par("a b"), v_spacing(Spacing::of_fr(Fr{1})), par(words)});
      default: return text(words);
    }
  }

  Value body(size_t x, size_t y) {
    if (with_text_ && chance(0.5)) {
      Value inner = text_body();
      return chance(0.5) ? grid_cell_elem(std::move(inner), x, y) : inner;
    }
    Value inner = chance(0.3)   ? breakable_block(static_cast<double>(5 + upto(120)))
                  : chance(0.2) ? empty_content()
                                : sized_block(static_cast<double>(5 + upto(60)),
                                              static_cast<double>(5 + upto(60)));
    return chance(0.5) ? grid_cell_elem(std::move(inner), x, y) : inner;
  }

  GridSpec grid() {
    const size_t c = 1 + upto(3), r = upto(7);
    GridSpec spec;
    for (size_t i = 0; i < c; ++i) spec.cols.push_back(chance(0.5) ? auto_() : track());
    for (size_t i = 0; i < r; ++i) spec.rows.push_back(track());
    if (chance(0.4)) spec.col_gutter.push_back(pt(static_cast<double>(upto(6))));
    if (chance(0.4)) spec.row_gutter.push_back(pt(static_cast<double>(upto(6))));
    spec.row_count = r;
    std::vector<bool> taken(c * r, false);
    for (size_t y = 0; y < r; ++y)
      for (size_t x = 0; x < c; ++x) {
        if (taken[y * c + x]) continue;
        size_t cs = chance(0.25) ? 1 + upto(c - x - 1) : 1;
        size_t rs = chance(0.25) ? 1 + upto(r - y - 1) : 1;
        for (size_t dx = 1; dx < cs; ++dx)
          if (taken[y * c + x + dx]) cs = dx;
        for (size_t dy = 1; dy < rs; ++dy)
          for (size_t dx = 0; dx < cs; ++dx)
            if (taken[(y + dy) * c + x + dx]) rs = std::min(rs, dy);
        for (size_t dy = 0; dy < rs; ++dy)
          for (size_t dx = 0; dx < cs; ++dx) taken[(y + dy) * c + x + dx] = true;
        Cell cell = cell_of(body(x, y), cs, rs);
        cell.breakable = !chance(0.2);
        if (chance(0.3)) cell = filled(std::move(cell), Paint::black());
        if (chance(0.5)) {
          AbsStroke s;
          s.thickness = Smart<double>::of(static_cast<double>(upto(3)) * kPt);
          cell = stroked(std::move(cell), s, chance(0.3));
        }
        spec.cells.push_back({x, y, std::move(cell)});
      }
    add_groups(spec, r);
    return spec;
  }

  Regions regions() {
    std::vector<double> heights;
    const size_t n = 1 + upto(4);
    for (size_t i = 0; i < n; ++i) heights.push_back(static_cast<double>(upto(150)));
    std::optional<double> last;
    if (chance(0.4)) last = static_cast<double>(10 + upto(150));
    return regions_of_heights(static_cast<double>(20 + upto(200)), heights, last);
  }

 private:
  // Headers at the top rows, a footer at the bottom; ranges in tracks.
  void add_groups(GridSpec& spec, size_t r) {
    const bool gutter = !spec.col_gutter.empty() || !spec.row_gutter.empty();
    auto track = [&](size_t row) { return gutter ? 2 * row : row; };
    const size_t tracks = gutter && r > 0 ? 2 * r - 1 : r;
    size_t row = 0;
    // Spans must not cross a group's edge.
    auto crosses = [&](size_t edge) {
      for (const PlacedCell& p : spec.cells)
        if (p.y < edge && p.y + p.cell.rowspan > edge) return true;
      return false;
    };
    const size_t footer_rows = r > 1 && chance(0.4) ? 1 : 0;
    while (row + 1 + footer_rows < r && chance(0.5) && !crosses(row + 1)) {
      const uint32_t level = static_cast<uint32_t>(1 + upto(2));
      size_t end = track(row + 1);
      if (gutter) end = std::min(end, tracks);
      spec.headers.push_back(Repeatable<Header>{
          Header{library::TrackRange{track(row), end}, level, false}, chance(0.8)});
      ++row;
    }
    for (size_t i = 0; i < spec.headers.size(); ++i) {
      const bool next_lower = i + 1 < spec.headers.size() &&
                              spec.headers[i + 1].inner.level <= spec.headers[i].inner.level;
      const bool last_before_end = i + 1 == spec.headers.size() && row + footer_rows >= r;
      spec.headers[i].inner.short_lived = next_lower || last_before_end;
    }
    if (footer_rows && !crosses(r - 1)) {
      size_t start = track(r - 1);
      if (gutter && start > 0) --start;
      if (!spec.headers.empty() && spec.headers.back().inner.range.end > start)
        start = spec.headers.back().inner.range.end;
      if (start < tracks)
        spec.footer = Repeatable<Footer>{Footer{start, tracks, 1}, chance(0.7)};
    }
  }

  Pick pick_;
  bool with_text_ = false;
};

namespace grid_check {

// More regions than any case can need: past them the run did not end.
inline constexpr size_t kMaxRegions = 4096;

inline bool inside(Point p, Size size) {
  const double slack = 10 * kPt;  // half a thick stroke may stick out
  return p.x >= -slack && p.y >= -slack && p.x <= size.x + slack && p.y <= size.y + slack;
}

inline bool frame_is_finite(const Frame& f) {
  if (!size_is_finite(f.size)) return false;
  for (const FrameEntry& e : f.entries()) {
    if (!std::isfinite(e.pos.x) || !std::isfinite(e.pos.y)) return false;
    if (e.item.kind() == FrameItem::Kind::Group && !frame_is_finite(e.item.as_group().frame))
      return false;
  }
  return true;
}

// Where the tagged cells show: by position, the regions of their parent
// groups and end tags, and the end tags by location. A start tag carries
// the cell (with its position), the end tag after it in the same list its
// location.
struct CellSightings {
  std::map<Location, std::pair<uint64_t, uint64_t>> positions;
  std::map<Location, std::set<size_t>> regions;
  std::map<Location, size_t> end_tags;
};

inline void sight_cells(const Frame& f, size_t region, CellSightings& out) {
  std::optional<std::pair<uint64_t, uint64_t>> started;
  for (const FrameEntry& e : f.entries()) {
    if (e.item.kind() == FrameItem::Kind::Tag) {
      const Tag& tag = e.item.as_tag();
      if (tag.kind == Tag::Kind::Start) {
        const auto& cell = static_cast<const library::GridCell&>(*tag.content.as_content().header);
        started = std::pair{cell.x->custom.value_or(0), cell.y->custom.value_or(0)};
      } else {
        if (started) out.positions[tag.location] = *started;
        out.regions[tag.location].insert(region);
        ++out.end_tags[tag.location];
      }
    }
    if (e.item.kind() != FrameItem::Kind::Group) continue;
    const GroupItem& g = e.item.as_group();
    if (g.parent) out.regions[g.parent->location].insert(region);
    sight_cells(g.frame, region, out);
  }
}

}  // namespace grid_check

// Lays the grid out over the regions; the first broken property, or
// nothing. An invariant failure of the layouter escapes.
inline std::optional<std::string> check_grid_layout(const GridSpec& spec, const Regions& regions) {
  FlowEnv env;
  env.engine.routines = &cell_routines();
  grid::GridLayoutState s =
      grid::new_grid_layout(make_grid(spec), regions, Locator{}, StyleChain(), 1);
  SourceResult<FrameList> r = grid::run_grid_layout(s, env.engine);
  if (!r.ok()) return "layout failed: " + r.error()[0].message.str();
  if (r->empty()) return std::string("no frame");
  if (r->size() > grid_check::kMaxRegions) return std::string("the run did not end");
  if (s.region_row_pieces.size() != r->size()) return std::string("placed rows and frames differ");
  grid_check::CellSightings cells;
  for (size_t i = 0; i < r->size(); ++i) {
    const Frame& f = (*r)[i];
    const std::string where = "region " + std::to_string(i) + ": ";
    if (!grid_check::frame_is_finite(f)) return where + "a frame is not finite";
    // Rows that overflow the region still hold their lines and fills.
    double rows = 0;
    for (const grid::PlacedRow& p : s.region_row_pieces[i]) rows += p.height;
    const Size bound{std::max(f.size.x, s.grid_width), std::max(f.size.y, rows)};
    for (const FrameEntry& e : f.entries())
      if (e.item.kind() == FrameItem::Kind::Shape && !grid_check::inside(e.pos, bound))
        return where + "a shape at " + std::to_string(e.pos.x / kPt) + "," +
               std::to_string(e.pos.y / kPt) + " lies outside";
    grid_check::sight_cells(f, i, cells);
  }
  // A cell's frames go to the regions from the one its first row is placed
  // in on; one left empty there shows nothing, so a cell may skip a region,
  // but none may stand outside the regions its rows are placed in.
  const bool gutter = !spec.col_gutter.empty() || !spec.row_gutter.empty();
  for (const auto& [location, seen] : cells.regions) {
    auto at = cells.positions.find(location);
    if (at == cells.positions.end()) return std::string("a cell's frames carry no start tag");
    const auto [x, y] = at->second;
    size_t rows = 1;
    for (const PlacedCell& p : spec.cells)
      if (p.x == x && p.y == y) rows = p.cell.rowspan;
    const size_t first = gutter ? 2 * y : y, last = gutter ? 2 * (y + rows - 1) : y + rows - 1;
    std::optional<size_t> lo, hi;
    for (size_t i = 0; i < s.region_row_pieces.size(); ++i)
      for (const grid::PlacedRow& p : s.region_row_pieces[i])
        if (p.y >= first && p.y <= last) {
          if (!lo) lo = i;
          hi = i;
        }
    if (!lo || *seen.begin() < *lo || *seen.rbegin() > *hi)
      return "the cell at " + std::to_string(x) + "," + std::to_string(y) +
             " has frames outside the regions of its rows";
  }
  for (const auto& [location, count] : cells.end_tags)
    if (count != 1) return std::string("a cell was drawn more than once");
  return std::nullopt;
}

}  // namespace orvel::layout::testing
