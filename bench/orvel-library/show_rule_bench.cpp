// Show-rule content changes, style-chain queries and the numbering function.
#include <benchmark/benchmark.h>

#include <vector>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/numbering_function.h"
#include "orvel-library/foundations/show_rule.h"
#include "orvel-library/foundations/style_chain.h"
#include "orvel-library/foundations/target.h"

using namespace orvel::library;

namespace {

Style target_entry(uint8_t field) {
  Property p;
  p.element = &element_record<TargetElem>();
  p.field = field;
  p.value = Rc<PropertyValue>(make_rc<TypedProperty<Target>>(Target::Paged));
  return Style(std::move(p));
}

// Styling a uniquely held styled element in place: its list gains one entry
// at the front, nothing is wrapped. The elements are made ahead, a batch at
// a time, so only the styling is timed.
void BM_StyleContentInPlaceUnshared(benchmark::State& state) {
  Styles one;
  one.push_back(target_entry(0));
  constexpr size_t kBatch = 1 << 14;
  std::vector<Value> batch;
  auto refill = [&] {
    batch.clear();
    for (size_t i = 0; i < kBatch; ++i) {
      Value c = text_element_content(Str("word"));
      style_content_in_place(c, one);
      batch.push_back(std::move(c));
    }
  };
  refill();
  size_t next = 0;
  for (auto _ : state) {
    if (next == kBatch) {
      state.PauseTiming();
      refill();
      next = 0;
      state.ResumeTiming();
    }
    style_content_in_place(batch[next++], one);
  }
}
BENCHMARK(BM_StyleContentInPlaceUnshared);

// The trunk of 10,000 items whose chains share a 6-link trunk, each with an
// inner link of its own.
void BM_CommonStyleChain10k(benchmark::State& state) {
  std::vector<Styles> trunk_lists(6);
  for (auto& l : trunk_lists) l.push_back(target_entry(0));
  std::vector<StyleChain> trunk;
  trunk.reserve(6);
  trunk.emplace_back(trunk_lists[0]);
  for (int i = 1; i < 6; ++i) trunk.push_back(trunk.back().chain(trunk_lists[i]));
  std::vector<Styles> own(10000);
  std::vector<ContentStylePair> items;
  Value text = text_element_content(Str("x"));
  for (auto& l : own) {
    l.push_back(target_entry(0));
    items.push_back(ContentStylePair{&text, trunk.back().chain(l)});
  }
  for (auto _ : state) {
    auto t = common_style_chain(items);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_CommonStyleChain10k);

// The one setting of a property 32 links out.
void BM_FindStyleProperty32(benchmark::State& state) {
  std::vector<Styles> lists(32);
  lists[0].push_back(target_entry(0));
  for (int i = 1; i < 32; ++i) lists[i].push_back(target_entry(1));
  std::vector<StyleChain> links;
  links.reserve(32);
  links.emplace_back(lists[0]);
  for (int i = 1; i < 32; ++i) links.push_back(links.back().chain(lists[i]));
  const ElementRecord& target = element_record<TargetElem>();
  for (auto _ : state) {
    const Style* s = find_style_property(links.back(), target, 0);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_FindStyleProperty32);

// numbering("i", 14) through the function's call wrapper.
void BM_NumberingRoman14(benchmark::State& state) {
  Value f = Value::func_native(&numbering_function());
  EngineContext engine;
  CallContext context;
  for (auto _ : state) {
    Args args(0, {});
    args.push_positional(Value::str(Str("i")));
    args.push_positional(Value::integer(14));
    auto r = call_func(f, engine, context, std::move(args));
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_NumberingRoman14);

}  // namespace
