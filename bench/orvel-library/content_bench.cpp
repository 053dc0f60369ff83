// Style-chain reads, joining many contents, hashing a large content tree.
#include <benchmark/benchmark.h>

#include <vector>

#include "orvel-library/foundations/content.h"
#include "orvel-library/math/accent.h"

using namespace orvel::library;

namespace {

Styles size_list(double ratio) {
  Property p;
  p.element = &element_record<AccentElem>();
  p.field = 2;
  p.value = Rc<PropertyValue>(make_rc<TypedProperty<Rel>>(Rel{{}, {ratio}}));
  Styles s;
  // Unrelated entries in front, so the walk passes over some.
  Property other = p;
  other.field = 3;
  other.value = Rc<PropertyValue>(make_rc<TypedProperty<bool>>(false));
  s.push_back(Style(other));
  s.push_back(Style(std::move(p)));
  return s;
}

// Reading a property through a 20-link chain whose only match is outermost.
void BM_StyleChainRead20(benchmark::State& state) {
  std::vector<Styles> lists;
  lists.push_back(size_list(1.5));
  for (int i = 1; i < 20; ++i) {
    Styles s;
    Property p;
    p.element = &element_record<SequenceElem>();
    p.field = 0;
    p.value = Rc<PropertyValue>(make_rc<TypedProperty<bool>>(true));
    s.push_back(Style(std::move(p)));
    lists.push_back(std::move(s));
  }
  std::vector<StyleChain> links;
  links.reserve(20);
  links.emplace_back(lists[0]);
  for (int i = 1; i < 20; ++i) links.push_back(links.back().chain(lists[i]));
  const StyleChain& chain = links.back();
  AccentElem a;
  for (auto _ : state) {
    auto v = field_get_or_style<&AccentElem::size>(a, chain);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_StyleChainRead20);

// Joining 100,000 text contents one by one into a uniquely held sequence.
void BM_Join100kTexts(benchmark::State& state) {
  std::vector<Value> texts;
  for (int i = 0; i < 100000; ++i) texts.push_back(text_element_content(Str("word")));
  for (auto _ : state) {
    Value acc = empty_content();
    for (const Value& t : texts) append_content(acc, t);
    benchmark::DoNotOptimize(acc);
  }
}
BENCHMARK(BM_Join100kTexts)->Unit(benchmark::kMillisecond);

// Hashing a 10,000-element content tree (100 sequences of 100 texts), with
// fresh caches each time.
void BM_HashContentTree10k(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    EcoVec<Value> outer;
    for (int i = 0; i < 100; ++i) {
      EcoVec<Value> inner;
      for (int j = 0; j < 100; ++j) inner.push_back(text_element_content(Str("word")));
      outer.push_back(content_sequence(std::move(inner)));
    }
    Value tree = content_sequence(std::move(outer));
    state.ResumeTiming();
    benchmark::DoNotOptimize(hash128_of(tree));
  }
}
BENCHMARK(BM_HashContentTree10k)->Unit(benchmark::kMicrosecond);

}  // namespace
