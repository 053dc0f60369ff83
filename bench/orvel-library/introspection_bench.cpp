// The introspector's queries over a large document, and the sink's warning.
#include <benchmark/benchmark.h>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/introspection/document_introspector.h"
#include "orvel-library/introspection/metadata.h"
#include "orvel-utils/pico.h"

using namespace orvel::library;

namespace {

constexpr size_t kElements = 100000;

Location loc(uint64_t n) { return Location{Hash128{n, 0x62656e6368ULL}}; }

// Every tenth element a metadata holding its index, the rest text; element
// 500 carries a label; ten pages.
const Rc<DocumentIntrospector>& document() {
  static const Rc<DocumentIntrospector> doc = [] {
    DocumentIntrospector::Builder b;
    uint64_t label = orvel::utils::intern_pico_string("bench").id();
    for (size_t i = 0; i < kElements; ++i) {
      Value c = i % 10 == 0 ? metadata_content(Value::integer(static_cast<int64_t>(i)))
                            : text_element_content(Str("x"));
      ContentHeader* h = make_content_unique(c);
      h->location = loc(i);
      if (i == 500) h->label = label;
      b.start(c, PagedPosition{i / (kElements / 10) + 1, 0, 0});
      b.end(loc(i), Hash128{1, 1});
    }
    for (int p = 0; p < 10; ++p) b.page(std::nullopt, Value::none());
    return b.finish();
  }();
  return doc;
}

Selector metadata() { return Selector::elem(&element_record<MetadataElem>()); }

// A walk over all elements: each round filters by another value, so the
// cache never answers.
void BM_ElementQuery100k(benchmark::State& state) {
  const auto& doc = document();
  static int64_t round = 0;  // repetitions must not meet cached answers
  for (auto _ : state) {
    Selector s = Selector::elem(&element_record<MetadataElem>(),
                                std::vector{FieldFilter{0, Value::integer(round++ * 10)}});
    benchmark::DoNotOptimize(doc->query(s));
  }
}
BENCHMARK(BM_ElementQuery100k)->Unit(benchmark::kMicrosecond);

void BM_QueryCacheHit(benchmark::State& state) {
  const auto& doc = document();
  Selector s = metadata();
  doc->query(s);
  for (auto _ : state) benchmark::DoNotOptimize(doc->query(s));
}
BENCHMARK(BM_QueryCacheHit);

void BM_QueryCountBefore(benchmark::State& state) {
  const auto& doc = document();
  Selector s = metadata();
  doc->query(s);
  uint64_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(doc->query_count_before(s, loc((i++ * 7919) % kElements)));
}
BENCHMARK(BM_QueryCountBefore);

void BM_LabelQuery(benchmark::State& state) {
  const auto& doc = document();
  uint64_t label = orvel::utils::intern_pico_string("bench").id();
  for (auto _ : state) benchmark::DoNotOptimize(doc->query_label(label));
}
BENCHMARK(BM_LabelQuery);

// Warnings at changing spans, so each is new; the sink is renewed before it
// grows large.
void BM_SinkWarn(benchmark::State& state) {
  DiagnosticSink sink;
  Diagnostic d;
  d.severity = Severity::Warning;
  d.message = Str("unknown font family: liberation serif");
  uint64_t span = 0;
  for (auto _ : state) {
    d.span = ++span;
    sink_warn(sink, d);
    if (span % 4096 == 0) {
      state.PauseTiming();
      sink = DiagnosticSink();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_SinkWarn);

}  // namespace
