// Column sizing: relative columns first, then the auto columns measured by
// laying their cells out, then the fractional columns share what is left;
// auto columns that do not fit are shrunk towards a fair share.
#include <algorithm>
#include <cmath>
#include <limits>

#include "grid_layout.h"
#include "orvel-library/layout/length_resolve.h"
#include "support/expect.h"

namespace orvel::layout::grid {

using namespace library;

namespace {

constexpr double kNegInf = -std::numeric_limits<double>::infinity();

// The height a cell is measured in: its rows' sum while every spanned row
// is relative, the region's full height as soon as one is not.
double measure_height(const GridLayoutState& s, size_t y, size_t rowspan, double font_size) {
  const CellGrid& g = s.g();
  double height = 0;
  for (size_t r = y; r < std::min(y + rowspan, g.rows.size()); ++r) {
    if (g.rows[r].kind != Sizing::Kind::Rel) return s.regions.full;
    height += resolve_track_rel(g.rows[r].rel, font_size, s.regions.full);
  }
  return height;
}

struct AutoTotal {
  double total = 0;
  size_t count = 0;
};

SourceResult<AutoTotal> measure_auto_columns(GridLayoutState& s, EngineContext& engine,
                                             double available, double font_size) {
  const CellGrid& g = s.g();
  std::vector<size_t> fr_columns;
  for (size_t x = 0; x < g.cols.size(); ++x)
    if (g.cols[x].kind == Sizing::Kind::Fr) fr_columns.push_back(x);

  AutoTotal out;
  RegionChildren children(engine, s.styles);
  for (size_t x = 0; x < std::min(g.cols.size(), s.column_widths.size()); ++x) {
    if (g.cols[x].kind != Sizing::Kind::Auto) continue;
    double resolved = 0;
    for (size_t y = 0; y < g.rows.size(); ++y) {
      std::optional<GridPosition> parent = cell_grid_parent_of(g, x, y);
      // A rowspan counts once, at its first row.
      if (!parent || parent->y != y) continue;
      const Cell& cell = cell_at_parent(g, *parent);
      const size_t colspan = effective_colspan(g, cell);
      const size_t span_end = std::min<size_t>(parent->x + colspan, g.cols.size());
      if (colspan > 1) {
        // A spanning cell only ever widens the last auto column it covers.
        size_t last_auto = SIZE_MAX;
        for (size_t c = span_end; c-- > parent->x;)
          if (g.cols[c].kind == Sizing::Kind::Auto) {
            last_auto = c;
            break;
          }
        if (last_auto != x) continue;
        // The fractional columns it spans will give it the rest of a finite
        // width.
        const bool all_fr_inside =
            !fr_columns.empty() && std::all_of(fr_columns.begin(), fr_columns.end(), [&](size_t c) {
              return c >= parent->x && c < span_end;
            });
        if (std::isfinite(s.regions.size.x) && all_fr_inside) continue;
      }
      const double height = measure_height(s, y, effective_rowspan(g, cell), font_size);
      const double covered = cell_spanned_width(s, cell, parent->x);
      Regions region;
      region.size = Size{available, height};
      region.full = height;
      region.expand = Axes<bool>{false, false};
      // Only the width is read: a stored layout's frame is not copied.
      LW_TRY(SharedFrames laid,
             children.lay_out_shared(ContentValue{cell.body},
                                     cell_locators_for(s, cell, *parent, 0).body, region));
      const FrameList& frames = laid.frames();
      support::expect(frames.size() == 1, "expected exactly one frame");
      resolved = std::max(resolved, frames[0].size.x - covered);
    }
    s.column_widths[x] = resolved;
    out.total += resolved;
    ++out.count;
  }
  return out;
}

// Auto columns wider than a fair share of `available` are cut to it; the
// narrower ones keep their width and leave their share to the others.
void shrink_auto_columns(GridLayoutState& s, double available, size_t count) {
  const CellGrid& g = s.g();
  double redistribute = available;
  size_t overlarge = count;
  double fair = kNegInf, last = kNegInf;
  bool changed = true;
  while (changed && overlarge > 0) {
    changed = false;
    last = fair;
    fair = redistribute / static_cast<double>(overlarge);
    for (size_t x = 0; x < std::min(g.cols.size(), s.column_widths.size()); ++x) {
      if (g.cols[x].kind != Sizing::Kind::Auto) continue;
      const double w = s.column_widths[x];
      if (last < w && w <= fair) {
        redistribute -= w;
        --overlarge;
        changed = true;
      }
    }
  }
  for (size_t x = 0; x < std::min(g.cols.size(), s.column_widths.size()); ++x)
    if (g.cols[x].kind == Sizing::Kind::Auto && s.column_widths[x] > fair)
      s.column_widths[x] = fair;
}

}  // namespace

SourceResult<void> size_columns(GridLayoutState& s, EngineContext& engine) {
  const CellGrid& g = s.g();
  const double font_size = resolve_font_size(s.styles);
  double rel = 0, fr = 0;
  for (size_t x = 0; x < std::min(g.cols.size(), s.column_widths.size()); ++x) {
    const Sizing& col = g.cols[x];
    if (col.kind == Sizing::Kind::Rel) {
      s.column_widths[x] = resolve_track_rel(col.rel, font_size, s.regions.size.x);
      rel += s.column_widths[x];
    } else if (col.kind == Sizing::Kind::Fr) {
      fr += col.fr.v;
    }
  }

  const double available = s.regions.size.x - rel;
  // Relative columns wider than the region leave nothing to the others.
  if (available >= 0) {
    LW_TRY(AutoTotal autos, measure_auto_columns(s, engine, available, font_size));
    const double remaining = available - autos.total;
    if (remaining >= 0) {
      if (fr != 0) {
        for (size_t x = 0; x < std::min(g.cols.size(), s.column_widths.size()); ++x) {
          if (g.cols[x].kind != Sizing::Kind::Fr) continue;
          const double ratio = g.cols[x].fr.v / fr;
          s.column_widths[x] = std::isfinite(ratio) && std::isfinite(remaining)
                                   ? std::max(ratio * remaining, 0.0)
                                   : 0.0;
        }
      }
    } else {
      shrink_auto_columns(s, available, autos.count);
    }
  }

  s.grid_width = 0;
  for (double w : s.column_widths) s.grid_width += w;
  return {};
}

}  // namespace orvel::layout::grid
