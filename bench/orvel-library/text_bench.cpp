// The text properties on layout's hot paths: a set rule of six properties,
// the size read through a deep chain, the features of a default run and
// the families to try.
#include <benchmark/benchmark.h>

#include <vector>

#include "orvel-library/foundations/func.h"
#include "orvel-library/text/shaping.h"

using namespace orvel::library;

namespace {

Args six_properties() {
  Args args;
  args.push_named(Str("font"), Value::str(Str("Libertinus Serif")));
  args.push_named(Str("size"), Value::length(Length::pt(11)));
  args.push_named(Str("weight"), Value::str(Str("bold")));
  args.push_named(Str("tracking"), Value::length(Length::pt(0.5)));
  args.push_named(Str("lang"), Value::str(Str("de")));
  args.push_named(Str("hyphenate"), Value::boolean(true));
  return args;
}

void BM_TextSetSixProperties(benchmark::State& state) {
  EngineContext engine;
  const ElementRecord& text = element_record<TextElem>();
  Args prepared = six_properties();
  for (auto _ : state) {
    Args args = prepared;
    auto styles = text.set(engine, args);
    benchmark::DoNotOptimize(styles);
  }
}
BENCHMARK(BM_TextSetSixProperties);

// 32 lists, each of two unrelated properties and a size in em.
std::vector<Styles> em_size_lists() {
  std::vector<Styles> lists(32);
  for (Styles& s : lists) {
    s.push_back(Style(text_property(text_field::kKerning, false)));
    s.push_back(Style(text_property(text_field::kTracking, Length{})));
    s.push_back(Style(text_property(text_field::kSize, TextSize{Length{0, 1.01}})));
  }
  return lists;
}

// Links over the lists, the first outermost; `chains` has room for all.
void link_lists(const std::vector<Styles>& lists, std::vector<StyleChain>& chains) {
  chains.clear();
  for (size_t i = 0; i < lists.size(); ++i)
    chains.push_back(StyleChain(lists[i], i ? &chains[i - 1] : nullptr));
}

// Read again and again through the innermost of the 32 links.
void BM_TextSizeIn32Links(benchmark::State& state) {
  const std::vector<Styles> lists = em_size_lists();
  std::vector<StyleChain> chains;
  chains.reserve(lists.size());
  link_lists(lists, chains);
  const StyleChain& innermost = chains.back();
  for (auto _ : state) benchmark::DoNotOptimize(text_size_in(innermost));
}
BENCHMARK(BM_TextSizeIn32Links);

// Links remember the size read through them; these time what is not yet
// remembered. A fresh inner link without a size over the 32 links, read
// after them: a scan of its own list, then the outer link's size.
void BM_TextSizeInFreshLinkOver32(benchmark::State& state) {
  const std::vector<Styles> lists = em_size_lists();
  Styles inner;
  inner.push_back(Style(text_property(text_field::kKerning, true)));
  inner.push_back(Style(text_property(text_field::kTracking, Length{})));
  std::vector<StyleChain> chains;
  chains.reserve(lists.size());
  link_lists(lists, chains);
  benchmark::DoNotOptimize(text_size_in(chains.back()));
  for (auto _ : state) {
    StyleChain fresh = chains.back().chain(inner);
    benchmark::DoNotOptimize(text_size_in(fresh));
  }
}
BENCHMARK(BM_TextSizeInFreshLinkOver32);

// The 32 links made anew for every read: the whole walk, remembering the
// size on each link, and making the links.
void BM_TextSizeIn32FreshLinks(benchmark::State& state) {
  const std::vector<Styles> lists = em_size_lists();
  std::vector<StyleChain> chains;
  chains.reserve(lists.size());
  for (auto _ : state) {
    link_lists(lists, chains);
    benchmark::DoNotOptimize(text_size_in(chains.back()));
  }
}
BENCHMARK(BM_TextSizeIn32FreshLinks);

// With defaults the list stays empty: "allocations" counts the runs whose
// list took storage (the only thing the reads on an empty chain could
// allocate), and must read 0.
void BM_CollectFontFeaturesDefaults(benchmark::State& state) {
  StyleChain empty;
  int64_t allocated = 0;
  for (auto _ : state) {
    auto features = collect_font_features(empty);
    allocated += features.capacity() != 0;
    benchmark::DoNotOptimize(features);
  }
  state.counters["allocations"] = static_cast<double>(allocated);
}
BENCHMARK(BM_CollectFontFeaturesDefaults);

void BM_ResolveFontList(benchmark::State& state) {
  Styles s;
  s.push_back(Style(text_property(text_field::kLang, Lang{})));
  StyleChain chain(s);
  for (auto _ : state) benchmark::DoNotOptimize(resolve_font_list(chain));
}
BENCHMARK(BM_ResolveFontList);

}  // namespace
