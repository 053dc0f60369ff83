// Speed of citation-style values: a built-in style from the memo cache and
// the cast of a style name.
#include <benchmark/benchmark.h>

#include "orvel-library/bib/csl_style.h"

namespace {

using namespace orvel::library;

void BM_CslStyleArchiveHit(benchmark::State& state) {
  benchmark::DoNotOptimize(csl_style_from_archive(0));
  for (auto _ : state) benchmark::DoNotOptimize(csl_style_from_archive(0));
}
BENCHMARK(BM_CslStyleArchiveHit);

void BM_CslStyleNameCast(benchmark::State& state) {
  Value name = Value::str(Str("institute-of-electrical-and-electronics-engineers"));
  benchmark::DoNotOptimize(cast_value_to_style_source(name).ok());
  for (auto _ : state) benchmark::DoNotOptimize(cast_value_to_style_source(name).ok());
}
BENCHMARK(BM_CslStyleNameCast);

}  // namespace
