// The grid elements and the cell-grid resolver: the drop-capital grid of
// every chapter opening constructed through its element, a table call with
// 1,000 string children, one cell's setting of a single value; then the
// resolver over a 10 x 1,000 table of automatic cells and over the
// drop-capital grid, and the gutter lookup the layouter asks for each track
// position.
#include <benchmark/benchmark.h>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/layout/grid/celled.h"
#include "orvel-library/layout/grid/grid.h"
#include "orvel-library/layout/grid/grid_resolver.h"
#include "orvel-library/model/table.h"

using namespace orvel::library;

namespace {

// The least finishing the resolver can be given: the content becomes the cell's body, the other
// fields keep their defaults, and position and context are ignored. The timings thus show the
// resolver's own work and not that of styling cells.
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

// Takes the arguments by value. The benchmarks pass their prepared list without moving it, so each
// call copies the list and leaves the original ready for the next pass. The copy, a new engine and
// a new context all count towards the time.
SourceResult<Value> call_element(const ElementRecord& record, Args args) {
  EngineContext engine;
  CallContext context;
  return call_func(Value::func_element(&record), engine, context, std::move(args));
}

// grid(columns: (24pt, 1fr), column-gutter: 2pt, [A], [text])
void BM_ConstructDropCapitalGrid(benchmark::State& state) {
  Args prepared;
  prepared.push_named(Str("columns"), Value::array(EcoVec<Value>{Value::length(Length::pt(24)),
                                                                 Value::fraction(Fr{1})}));
  prepared.push_named(Str("column-gutter"), Value::length(Length::pt(2)));
  prepared.push_positional(text_element_content(Str("A")));
  prepared.push_positional(text_element_content(Str("text")));
  for (auto _ : state) {
    auto grid = call_element(element_record<GridElem>(), prepared);
    benchmark::DoNotOptimize(grid);
  }
}
BENCHMARK(BM_ConstructDropCapitalGrid)->Unit(benchmark::kMicrosecond);

void BM_TableCallThousandStrings(benchmark::State& state) {
  Args prepared;
  // Four columns and 1,000 cells make 250 full rows.
  prepared.push_named(Str("columns"), Value::integer(4));
  for (int i = 0; i < 1000; ++i) prepared.push_positional(Value::str(Str("cell")));
  for (auto _ : state) {
    auto table = call_element(element_record<TableElem>(), prepared);
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(BM_TableCallThousandStrings)->Unit(benchmark::kMicrosecond);

void BM_ResolveCelledSingleValue(benchmark::State& state) {
  const CelledFill& fill = default_celled_fill();
  EngineContext engine;
  const StyleChain chain;
  uint64_t x = 0;
  for (auto _ : state) {
    // The mask keeps the column between 0 and 7 while x counts on freely: 7 is followed by 8 & 7 =
    // 0. The row stays at 3.
    auto resolved = resolve_celled(fill, engine, chain, x++ & 7, 3);
    benchmark::DoNotOptimize(resolved);
  }
}
BENCHMARK(BM_ResolveCelledSingleValue)->Unit(benchmark::kNanosecond);

// Makes an input of equal, automatically sized columns and count empty cells, each one track wide
// and high. Space for the cells is reserved up front, so the list does not regrow while it is
// filled.
ResolverInput automatic_cells(size_t columns, size_t count) {
  ResolverInput in;
  in.columns.assign(columns, Sizing::auto_());
  in.children.reserve(count);
  for (size_t i = 0; i < count; ++i) in.children.push_back(PlaceableCell{{}, {}, 1, 1, empty_content(), 1});
  return in;
}

void BM_ResolveTable10x1000(benchmark::State& state) {
  for (auto _ : state) {
    // The resolver consumes its input through the move, so a new one is needed each round; 10,000
    // cells over 10 columns give the 1,000 rows. Building them is kept out of the timing, but
    // destroying the grid at the end of the round is not.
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
    // Here the input is built with the clock running, unlike in the large table. It has only two
    // cells, and pausing the timer around so short a piece of work would disturb the result more
    // than the work itself.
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
  // Both gutters are set so that the lookup also meets positions that belong to no cell's own
  // track, beside those of the 4 by 100 cells.
  in.column_gutter = {pt(2)};
  in.row_gutter = {pt(2)};
  BodyFinisher f;
  CellGrid grid = *resolve_cell_grid(std::move(in), f);
  uint64_t x = 0, y = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cell_grid_parent_of(grid, x, y));
    // Walks the grid row by row and starts again at (0, 0) after the last position. The limits
    // come from the resolved grid and not from the 4 columns and 100 rows asked for, so x and y
    // stay valid however many tracks the resolver made.
    if (++x == grid.cols.size()) {
      x = 0;
      if (++y == grid.rows.size()) y = 0;
    }
  }
}
BENCHMARK(BM_CellGridParentOf)->Unit(benchmark::kNanosecond);

}  // namespace
