// A randomised check of the layouter's state machine: random grids (spans,
// gutters, repeated and short-lived headers, footers, fractional, relative
// and auto rows, breakable and unbreakable cells) over random region
// sequences must lay out without a broken invariant, into finite frames,
// with every drawn stroke and fill inside its region frame.
#include <gtest/gtest.h>

#include <random>

#include "grid_fixture.h"

namespace orvel::layout {
namespace {

using namespace testing;

struct Generator {
  std::mt19937 rng;
  explicit Generator(uint32_t seed) : rng(seed) {}
  size_t upto(size_t n) { return std::uniform_int_distribution<size_t>(0, n)(rng); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng); }

  Sizing track() {
    switch (upto(4)) {
      case 0: return pt(static_cast<double>(5 + upto(40)));
      case 1: return fr(static_cast<double>(upto(3)));
      case 2: return ratio(static_cast<double>(upto(4)) / 10);
      default: return auto_();
    }
  }

  Value body() {
    if (chance(0.3)) return breakable_block(static_cast<double>(5 + upto(120)));
    if (chance(0.2)) return empty_content();
    return sized_block(static_cast<double>(5 + upto(60)), static_cast<double>(5 + upto(60)));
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
        Cell cell = cell_of(body(), cs, rs);
        cell.breakable = !chance(0.2);
        if (chance(0.3)) cell = filled(std::move(cell), Paint::black());
        if (chance(0.5)) {
          AbsStroke s;
          s.thickness = Smart<double>::of(static_cast<double>(upto(3)) * kPt);
          cell = stroked(std::move(cell), s, chance(0.3));
        }
        spec.cells.push_back({x, y, std::move(cell)});
      }
    add_groups(spec, c, r);
    return spec;
  }

  // Headers at the top rows, a footer at the bottom; ranges in tracks.
  void add_groups(GridSpec& spec, size_t c, size_t r) {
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
    (void)c;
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

  Regions regions() {
    std::vector<double> heights;
    const size_t n = 1 + upto(4);
    for (size_t i = 0; i < n; ++i) heights.push_back(static_cast<double>(upto(150)));
    std::optional<double> last;
    if (chance(0.4)) last = static_cast<double>(10 + upto(150));
    return regions_of_heights(static_cast<double>(20 + upto(200)), heights, last);
  }
};

bool inside(Point p, Size size) {
  const double slack = 10 * kPt;  // half a thick stroke may stick out
  return p.x >= -slack && p.y >= -slack && p.x <= size.x + slack && p.y <= size.y + slack;
}

TEST(GridModel, RandomGridsLayOutSoundly) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    Generator gen(seed);
    GridSpec spec = gen.grid();
    Regions regions = gen.regions();
    FlowEnv env;
    grid::GridLayoutState s =
        grid::new_grid_layout(make_grid(spec), regions, Locator{}, StyleChain(), 1);
    SourceResult<FrameList> r = support::err(DiagList{});
    ASSERT_NO_THROW(r = grid::run_grid_layout(s, env.engine)) << "seed " << seed;
    ASSERT_TRUE(r.ok()) << "seed " << seed << ": " << r.error()[0].message.str();
    ASSERT_FALSE(r->empty()) << "seed " << seed;
    ASSERT_EQ(s.region_row_pieces.size(), r->size());
    for (size_t i = 0; i < r->size(); ++i) {
      const Frame& f = (*r)[i];
      EXPECT_TRUE(size_is_finite(f.size)) << "seed " << seed;
      // Rows that overflow the region still hold their lines and fills.
      double rows = 0;
      for (const grid::PlacedRow& p : s.region_row_pieces[i]) rows += p.height;
      const Size bound{std::max(f.size.x, s.grid_width), std::max(f.size.y, rows)};
      for (const FrameEntry& e : f.entries()) {
        if (e.item.kind() != FrameItem::Kind::Shape) continue;
        EXPECT_TRUE(inside(e.pos, bound))
            << "seed " << seed << " region " << i << " at " << e.pos.x / kPt << ","
            << e.pos.y / kPt << " bound " << bound.x / kPt << "x" << bound.y / kPt
            << " frame " << f.size.x / kPt << "x" << f.size.y / kPt;
      }
    }
  }
}

}  // namespace
}  // namespace orvel::layout
