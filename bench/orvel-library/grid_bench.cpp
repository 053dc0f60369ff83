// The cell-grid resolver and its lookups: a 10 x 1,000 table of automatic
// cells, the drop-capital grid of every chapter opening, and the gutter
// lookup the layouter asks for each track position.
#include <benchmark/benchmark.h>

#include "orvel-library/foundations/content.h"
#include "orvel-library/layout/grid/grid_resolver.h"

using namespace orvel::library;

namespace {

class BodyFinisher final : public CellFinisher {
 public:
  SourceResult<Cell> finish_cell(Value cell, uint64_t, uint64_t, uint64_t, CellContext) override {
    Cell c;
    c.body = std::move(cell);
    return c;
  }
  Value new_default_cell() override { return empty_content(); }
};

Sizing pt(double v) { return Sizing::of_rel(Rel{Length::pt(v), Ratio{}}); }

ResolverInput automatic_cells(size_t columns, size_t count) {
  ResolverInput in;
  in.columns.assign(columns, Sizing::auto_());
  in.children.reserve(count);
  for (size_t i = 0; i < count; ++i) in.children.push_back(PlaceableCell{{}, {}, 1, 1, empty_content(), 1});
  return in;
}

void BM_ResolveTable10x1000(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    ResolverInput in = automatic_cells(10, 10000);
    state.ResumeTiming();
    BodyFinisher f;
    auto grid = resolve_cell_grid(std::move(in), f);
    benchmark::DoNotOptimize(grid);
  }
}
BENCHMARK(BM_ResolveTable10x1000)->Unit(benchmark::kMillisecond);

void BM_ResolveDropCapital(benchmark::State& state) {
  for (auto _ : state) {
    ResolverInput in;
    in.columns = {pt(24), Sizing::of_fr(Fr{1})};
    in.column_gutter = {pt(2)};
    in.children.push_back(PlaceableCell{{}, {}, 1, 1, empty_content(), 1});
    in.children.push_back(PlaceableCell{{}, {}, 1, 1, empty_content(), 1});
    BodyFinisher f;
    auto grid = resolve_cell_grid(std::move(in), f);
    benchmark::DoNotOptimize(grid);
  }
}
BENCHMARK(BM_ResolveDropCapital)->Unit(benchmark::kMicrosecond);

void BM_CellGridParentOf(benchmark::State& state) {
  ResolverInput in = automatic_cells(4, 400);
  in.column_gutter = {pt(2)};
  in.row_gutter = {pt(2)};
  BodyFinisher f;
  CellGrid grid = *resolve_cell_grid(std::move(in), f);
  uint64_t x = 0, y = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cell_grid_parent_of(grid, x, y));
    if (++x == grid.cols.size()) {
      x = 0;
      if (++y == grid.rows.size()) y = 0;
    }
  }
}
BENCHMARK(BM_CellGridParentOf)->Unit(benchmark::kNanosecond);

}  // namespace
