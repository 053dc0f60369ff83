// Counter and state reads over a long document: the first read computes the
// sequence, later reads are memo hits plus one counting query.
#include <benchmark/benchmark.h>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/introspection/document_introspector.h"
#include "orvel-library/introspection/state.h"
#include "orvel-library/model/heading.h"

using namespace orvel::library;

namespace {

// The second word is the same for all locations, so two of them differ exactly when n differs. The
// benchmarks rely on this to rebuild an element's location from its number alone.
Location bench_loc(uint64_t n) { return Location{Hash128{n, 0x636f756e74ULL}}; }

// Works on its own handle and asks for unique content before writing, so that setting the location
// does not show through other handles to the same content.
Value located_at(Value c, uint64_t n) {
  make_content_unique(c)->location = bench_loc(n);
  return c;
}

// `count` elements made by `make`, ten to a page, then a marker at the end.
template <class Make>
Rc<DocumentIntrospector> long_document(size_t count, Make make, uint64_t salt) {
  DocumentIntrospector::Builder b;
  for (size_t i = 0; i < count; ++i) {
    // Ten elements share a page and pages count from 1: elements 0 to 9 are on page 1, element 10
    // opens page 2, and element 1999 is on page 200.
    b.start(located_at(make(i), salt + i), PagedPosition{i / 10 + 1, 0, 0});
    b.end(bench_loc(salt + i), Hash128{1, 1});
  }
  // The extra page covers a last page that is only partly filled: 25 elements reach page 3, and 25
  // / 10 + 1 is 3. For 2,000 elements this gives 201 pages, one more than the elements use.
  for (size_t p = 0; p < count / 10 + 1; ++p) b.page(std::nullopt, Value::none());
  return b.finish();
}

Value a_heading(size_t) {
  HeadingElem h;
  h.body.v = empty_content();
  h.numbering = std::optional<Numbering>(shared_numbering_arabic());  // an unnumbered one steps nothing
  return make_content(std::move(h));
}

CounterKey heading_counter() {
  return CounterKey::selector(Selector::elem(&element_record<HeadingElem>()));
}

// Member order matters here, as members are initialized in the order declared: answers comes
// before the introspector that receives its address, and sink before its handle. The engine then
// holds pointers to members of this same object, so a copied or moved Engine would still point
// into the old one.
struct Engine {
  explicit Engine(const Introspector& doc) : introspector(doc, &answers) {
    engine.introspector = &introspector;
    engine.sink = &sink_handle;
  }
  orvel::utils::AnswerCache answers;
  TrackedIntrospector introspector;
  DiagnosticSink sink;
  orvel::utils::TrackedMut<DiagnosticSink> sink_handle{sink};
  EngineContext engine;
};

// A new 2,000-heading document each round, so the memo never answers.
void BM_HeadingCounterFirstRead(benchmark::State& state) {
  uint64_t round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Each round takes its own block of locations: round 1 uses 100000 to 101999, round 2 starts
    // at 200000. The blocks cannot overlap while count stays below 100000.
    auto doc = long_document(2000, a_heading, ++round * 100000);
    Engine e(*doc);
    state.ResumeTiming();
    // Asks at the last heading, number 1999 of the round. The counter key is built here too, so
    // its cost is timed, unlike in the benchmark of further reads.
    benchmark::DoNotOptimize(
        counter_state_at(heading_counter(), e.engine, bench_loc(round * 100000 + 1999), 1));
  }
}
BENCHMARK(BM_HeadingCounterFirstRead)->Unit(benchmark::kMicrosecond);

void BM_HeadingCounterFurtherRead(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles on an
  // iteration count, and the document need only be built once.
  static const auto doc = long_document(2000, a_heading, 0);
  Engine e(*doc);
  CounterKey key = heading_counter();
  (void)counter_state_at(key, e.engine, bench_loc(0), 1);
  uint64_t i = 0;
  for (auto _ : state) {
    // 7 and 2000 share no factor, so the steps 0, 7, 14 and so on visit all 2,000 headings before
    // one repeats; after 1995 comes 2002 % 2000 = 2.
    benchmark::DoNotOptimize(counter_state_at(key, e.engine, bench_loc((i++ * 7) % 2000), 1));
    // One Engine serves the whole loop, so whatever the reads record would add up in its sink. The
    // size is checked after each read.
    if (e.sink.records().size() > 4096) e.sink.take();
  }
}
BENCHMARK(BM_HeadingCounterFurtherRead);

void BM_StateReadAfterUpdates(benchmark::State& state) {
  static const auto doc = long_document(
      1000,
      [](size_t i) {
        // Update i sets the state to i. The key must equal the one given to State below, or the
        // read would not concern these updates.
        return state_update_content(
            Str("k"), StateUpdate{StateUpdate::Kind::Set, Value::integer(static_cast<int64_t>(i))},
            kDetachedSpan);
      },
      500000);
  Engine e(*doc);
  State s{Str("k"), Value::integer(0)};
  (void)state_value_at(s, e.engine, bench_loc(500000));
  uint64_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(state_value_at(s, e.engine, bench_loc(500000 + (i++ * 7) % 1000)));
}
BENCHMARK(BM_StateReadAfterUpdates);

}  // namespace
