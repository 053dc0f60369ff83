// References, outlines and term lists on their hot paths: a reference to a
// numbered heading realized against a warm introspector (as every layout
// pass after the first does), the outline's walk over its matched headings
// (the query itself excluded), and a `terms` call with ten items.
#include <benchmark/benchmark.h>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/introspection/document_introspector.h"
#include "orvel-library/introspection/introspector.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/model/outline.h"
#include "orvel-library/model/reference.h"
#include "orvel-library/model/terms.h"
#include "orvel-utils/pico.h"

using namespace orvel::library;

namespace {

// A heading as the introspector holds it: realized, so its level is set.
Value located_heading(uint64_t n, std::optional<uint64_t> label) {
  HeadingElem h;
  h.body.v = empty_content();
  h.level = Smart<PositiveInt>::of(PositiveInt{static_cast<int64_t>(1 + n % 3)});
  auto numbering = parse_numbering_pattern("1.");
  h.numbering = std::optional<Numbering>(Numbering::pattern(std::move(*numbering)));
  h.supplement = SmartSupplement{text_element_content(Str("Section"))};
  Value v = make_content(std::move(h));
  ContentHeader* header = make_content_unique(v);
  header->location = Location{Hash128{n, 0x6c6f63ULL}};
  header->label = label;
  return v;
}

void BM_RealizeReferenceWarm(benchmark::State& state) {
  const uint64_t label = orvel::utils::intern_pico_string("intro").id();
  DocumentIntrospector::Builder b;
  Value heading = located_heading(1, label);
  b.start(heading, PagedPosition{1, 0, 0});
  b.end(Location{Hash128{1, 0x6c6f63ULL}}, Hash128{1, 1});
  b.page(std::nullopt, Value::none());
  Rc<DocumentIntrospector> doc = b.finish();
  // Answers remembered across calls, as within one layout pass.
  orvel::utils::AnswerCache answers;
  const TrackedIntrospector tracked(*doc, &answers);
  EngineContext engine;
  engine.introspector = &tracked;
  RefElem ref;
  ref.target = LabelKey{label};
  const Value reference = make_content(std::move(ref));
  const StyleChain styles;
  benchmark::DoNotOptimize(realize_reference(reference, 1, engine, styles));
  for (auto _ : state) benchmark::DoNotOptimize(realize_reference(reference, 1, engine, styles));
}
BENCHMARK(BM_RealizeReferenceWarm);

void BM_OutlineWalk1000Headings(benchmark::State& state) {
  OutlineCollection matched;
  for (uint64_t i = 0; i < 1000; ++i) matched.elements.push_back(located_heading(i + 1, std::nullopt));
  matched.count = matched.elements.size();
  matched.depth = 2;
  matched.owned = false;
  for (auto _ : state) {
    OutlineCollection walk = matched;
    std::optional<DiagList> error;
    size_t included = 0;
    while (auto step = next_outline_entry(walk, error)) included += step->included;
    benchmark::DoNotOptimize(included);
  }
}
BENCHMARK(BM_OutlineWalk1000Headings);

void BM_TermsCallTenItems(benchmark::State& state) {
  EcoVec<Value> items;
  for (int i = 0; i < 10; ++i) {
    TermItem item;
    item.term = ContentValue{text_element_content(Str("Term"))};
    item.description = ContentValue{text_element_content(Str("Its description"))};
    items.push_back(make_content(std::move(item)));
  }
  EngineContext engine;
  for (auto _ : state) {
    Args args(1, {});
    for (const Value& item : items) args.push_positional(item, 1);
    benchmark::DoNotOptimize(element_record<TermsElem>().construct(engine, args));
  }
}
BENCHMARK(BM_TermsCallTenItems);

}  // namespace
