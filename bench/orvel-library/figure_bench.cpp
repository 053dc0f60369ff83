// Figures and outlines on their hot paths: a figure's field derivation as
// realization runs it in every pass (no counter is displayed there), and
// the per-level prefix widths that every entry of an automatic-indent
// outline asks for once the first entry has computed them.
#include <benchmark/benchmark.h>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/model/figure.h"
#include "orvel-library/model/outline.h"
#include "orvel-library/model/table.h"

using namespace orvel::library;

namespace {

Value captioned_table_figure() {
  TableElem table;
  FigureElem f;
  f.body = ContentValue{make_content(std::move(table))};
  FigureCaption c;
  c.body = ContentValue{text_element_content(Str("Measured values"))};
  f.caption = FigureCaptionSlot{ContentValue{make_content(std::move(c))}};
  return make_content(std::move(f));
}

void BM_FigureDeriveFields(benchmark::State& state) {
  const Value figure = captioned_table_figure();
  EngineContext engine;
  const StyleChain styles;
  for (auto _ : state) {
    Value v = figure;
    auto done = FigureElem::derive_fields(v, engine, styles);
    benchmark::DoNotOptimize(done);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_FigureDeriveFields);

void BM_PrefixMaximaMemoHit(benchmark::State& state) {
  ContentMatches infos;
  for (uint64_t i = 0; i < 40; ++i) {
    PrefixInfo p;
    p.level = 1 + i % 3;
    p.inset = 100.0 + static_cast<double>(i);
    infos.push_back(make_content(std::move(p)));
  }
  // The introspector hashes its answer once, when it first computes it.
  const Hash128 answer = hash_content_matches(infos);
  benchmark::DoNotOptimize(prefix_level_maxima_cached(answer, infos));
  for (auto _ : state) benchmark::DoNotOptimize(prefix_level_maxima_cached(answer, infos));
}
BENCHMARK(BM_PrefixMaximaMemoHit);

}  // namespace
