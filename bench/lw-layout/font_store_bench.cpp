// The built-in font store: built once per process (every face's tables
// parsed and its character map enumerated), then asked for a face by every
// text run of every compile.
#include <benchmark/benchmark.h>

#include "lw-layout/font_store.h"

namespace {

void BM_build_font_store(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(lw::layout::make_font_store());
}
BENCHMARK(BM_build_font_store)->Unit(benchmark::kMillisecond);

void BM_font_store_font(benchmark::State& state) {
  const lw::layout::FontStore& store = lw::layout::build_font_store();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.font(i));
    i = i == 12 ? 0 : i + 1;
  }
}
BENCHMARK(BM_font_store_font);

}  // namespace
