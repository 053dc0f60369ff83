// The grid layouter over resolved cell grids whose cells hold stand-in
// text (one 11pt line per paragraph) laid out through the memoized region
// layout: a 4 × 200 table with a repeated header over eight regions, cold;
// the column sizing of 10 auto columns × 200 rows; the lines and fills of
// one region of 10 × 100 stroked cells; and a contents table of 40 entries
// on one page, cold.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../../orvel-layout/src/grid/grid_layout.h"
#include "orvel-layout/grid/grid.h"
#include "orvel-library/layout/frame_item.h"
#include "orvel-library/layout/grid/resolved_stroke.h"
#include "orvel-utils/memo.h"
#include "stand_in_engine.h"

namespace {

using namespace orvel::library;
using namespace orvel::layout;
namespace utils = orvel::utils;

constexpr double kPt = 127;

struct GridBenchEngine : orvel::bench::StandInEngine {
  GridBenchEngine() : StandInEngine(&orvel::bench::one_line_paragraph<60>) {}
};

struct GridShape {
  std::vector<Sizing> cols;
  size_t rows = 0;
  bool stroked = false;
  bool header = false;
};

CellGridPtr make_grid(const GridShape& shape) {
  ResolvedStroke stroke;
  if (shape.stroked) {
    AbsStroke s;
    s.thickness = Smart<double>::of(kPt);
    stroke = share_abs_stroke(s);
  }
  std::vector<GridEntry> entries;
  for (size_t y = 0; y < shape.rows; ++y)
    for (size_t x = 0; x < shape.cols.size(); ++x) {
      Cell cell;
      cell.body = orvel::bench::paragraph("cell " + std::to_string(x) + " " + std::to_string(y));
      if (shape.stroked) cell.stroke = Sides<ResolvedStroke>::splat(stroke);
      if (y % 2 == 1) cell.fill = Paint::black();
      entries.emplace_back(std::move(cell));
    }
  std::vector<Repeatable<Header>> headers;
  if (shape.header) headers.push_back(Repeatable<Header>{Header{TrackRange{0, 1}, 1, false}, true});
  CellGrid g = build_cell_grid(std::move(entries), shape.cols, {Sizing::auto_()}, {}, {}, {}, {},
                               std::move(headers), std::nullopt);
  return make_rc<const CellGrid>(std::move(g));
}

Regions pages(double height_pt, size_t count) {
  const double h = height_pt * kPt;
  return Regions{{400 * kPt, h}, std::vector<double>(count - 1, h), h, h, {true, false}};
}

std::vector<Sizing> columns(size_t n, Sizing s) { return std::vector<Sizing>(n, s); }

void BM_Table4x200EightRegionsCold(benchmark::State& state) {
  GridBenchEngine e;
  const CellGridPtr grid = make_grid({columns(4, Sizing::of_fr(Fr{1})), 200, true, true});
  // 200 rows of 11pt and a repeated header fill eight regions of 300pt.
  const Regions regions = pages(300, 8);
  auto first = lay_out_cell_grid(grid, e.engine, Locator{}, StyleChain(), regions, 1);
  state.counters["regions"] = first ? static_cast<double>(first->size()) : 0;
  for (auto _ : state) {
    // The last iteration's layouts are dropped untimed: a cold layout
    // finds an empty store, and emptying it is no part of laying out.
    state.PauseTiming();
    utils::memo_evict(0);
    state.ResumeTiming();
    auto frames = lay_out_cell_grid(grid, e.engine, Locator{}, StyleChain(), regions, 1);
    benchmark::DoNotOptimize(frames);
  }
}
BENCHMARK(BM_Table4x200EightRegionsCold)->Unit(benchmark::kMicrosecond);

void BM_SizeTenAutoColumns200Rows(benchmark::State& state) {
  GridBenchEngine e;
  const CellGridPtr grid = make_grid({columns(10, Sizing::auto_()), 200, false, false});
  const Regions regions = pages(1e6, 1);
  for (auto _ : state) {
    grid::GridLayoutState s = grid::new_grid_layout(grid, regions, Locator{}, StyleChain(), 1);
    auto sized = grid::size_columns(s, e.engine);
    benchmark::DoNotOptimize(sized);
    benchmark::DoNotOptimize(s.column_widths);
  }
}
BENCHMARK(BM_SizeTenAutoColumns200Rows)->Unit(benchmark::kMicrosecond);

void BM_LinesAndFills10x100OneRegion(benchmark::State& state) {
  GridBenchEngine e;
  const CellGridPtr grid = make_grid({columns(10, Sizing::of_fr(Fr{1})), 100, true, false});
  grid::GridLayoutState laid =
      grid::new_grid_layout(grid, pages(2000, 1), Locator{}, StyleChain(), 1);
  auto frames = grid::run_grid_layout(laid, e.engine);
  if (!frames || frames->size() != 1) {
    state.SkipWithError("the grid did not lay out in one region");
    return;
  }
  // Drawing took the region frames; handed back, they are drawn again
  // (over the lines drawn once already, which only lengthens the list the
  // new ones are put in front of).
  laid.finished_frames = std::move(*frames);
  for (auto _ : state) {
    state.PauseTiming();
    grid::GridLayoutState s = laid;
    state.ResumeTiming();
    FrameList frames = grid::draw_fills_and_lines(s);
    benchmark::DoNotOptimize(frames);
  }
}
BENCHMARK(BM_LinesAndFills10x100OneRegion)->Unit(benchmark::kMicrosecond);

void BM_ContentsTable40EntriesCold(benchmark::State& state) {
  GridBenchEngine e;
  // A title column sharing the width and an automatic page-number column.
  const CellGridPtr grid = make_grid({{Sizing::of_fr(Fr{1}), Sizing::auto_()}, 40, false, false});
  const Regions regions = pages(700, 1);
  for (auto _ : state) {
    // The last iteration's layouts are dropped untimed: a cold layout
    // finds an empty store, and emptying it is no part of laying out.
    state.PauseTiming();
    utils::memo_evict(0);
    state.ResumeTiming();
    auto frames = lay_out_cell_grid(grid, e.engine, Locator{}, StyleChain(), regions, 1);
    benchmark::DoNotOptimize(frames);
  }
}
BENCHMARK(BM_ContentsTable40EntriesCold)->Unit(benchmark::kMicrosecond);

}  // namespace
