// Headings and emphasis on their realization paths: the derived fields of
// an unnumbered heading (supplement, level; no counter shown), and the
// styled body a strong or an emphasis element shows.
#include <benchmark/benchmark.h>

#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/style_chain.h"
#include "orvel-library/model/emph.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/model/strong.h"

using namespace orvel::library;

namespace {

// Runs the record's own constructor with the body as the sole positional argument, so both
// benchmark kinds start from an element made the way a call makes it. A failed construct comes
// back as a default Value instead of an error.
template <class E>
Value make(Value body) {
  EngineContext engine;
  Args args(kDetachedSpan, {});
  args.push_positional(std::move(body));
  auto v = element_record<E>().construct(engine, args);
  return v ? *v : Value();
}

void BM_HeadingDeriveWithoutCounter(benchmark::State& state) {
  const Value heading = make<HeadingElem>(text_element_content(Str("The Salt Road")));
  EngineContext engine;
  const StyleChain styles;
  {
    // derive_fields takes its value by reference and leaves the derived fields in it, so the check
    // works on a copy and the loop below does the same.
    Value once = heading;
    auto r = HeadingElem::derive_fields(once, engine, styles);
    const auto& h = static_cast<const HeadingElem&>(*once.as_content().header);
    // Each optional is tested before it is read, from the outside in. The heading must end with
    // the custom level 1 and without numbers.
    if (!r || !h.level || !h.level->custom || h.level->custom->v != 1 || h.numbers) state.SkipWithError("derivation failed");
  }
  for (auto _ : state) {
    Value elem = heading;
    auto r = HeadingElem::derive_fields(elem, engine, styles);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(elem);
  }
}
BENCHMARK(BM_HeadingDeriveWithoutCounter);

// The rule comes in as a function pointer, so strong and emphasis share one check and one loop.
template <class E>
void style_body(benchmark::State& state, SourceResult<Value> (*rule)(const Value&, EngineContext&, StyleChain)) {
  const Value elem = make<E>(text_element_content(Str("a strongly held view")));
  EngineContext engine;
  const StyleChain styles;
  auto once = rule(elem, engine, styles);
  // A rule that hands back the same kind of element has styled nothing, and timing it would mean
  // little.
  if (!once || once->as_content().elem == elem.as_content().elem) state.SkipWithError("body not styled");
  for (auto _ : state) {
    auto v = rule(elem, engine, styles);
    benchmark::DoNotOptimize(v);
  }
}

void BM_StrongStyleBody(benchmark::State& state) { style_body<StrongElem>(state, strong_paged_rule); }
BENCHMARK(BM_StrongStyleBody);

void BM_EmphStyleBody(benchmark::State& state) { style_body<EmphElem>(state, emph_paged_rule); }
BENCHMARK(BM_EmphStyleBody);

}  // namespace
