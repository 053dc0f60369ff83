// Profiles are parsed afresh on every lookup; these show what that costs the
// commands that call it once per request.
#include <benchmark/benchmark.h>

#include "lw-layout/cover_geometry.h"
#include "lw-layout/format_settings.h"

namespace {

void BM_builtin_profiles(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(lw::layout::builtin_profiles());
}
BENCHMARK(BM_builtin_profiles);

void BM_resolve_settings(benchmark::State& state) {
  for (auto _ : state) {
    lw::layout::FormatSettings s = lw::layout::default_settings();
    benchmark::DoNotOptimize(lw::layout::resolve_settings(s));
  }
}
BENCHMARK(BM_resolve_settings);

void BM_cover_geometry(benchmark::State& state) {
  const lw::layout::CoverInput in{"kdp-paperback", 6, 9, 201, {}, {}};
  for (auto _ : state)
    benchmark::DoNotOptimize(lw::layout::cover_geometry_core(in, lw::layout::UiLanguage::english));
}
BENCHMARK(BM_cover_geometry);

}  // namespace
