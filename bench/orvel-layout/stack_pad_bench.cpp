// Lists, stacks and pads over the region layout: a 100-item tight list of
// one-line items cold and with every body a memo hit, a 100-child vertical
// stack, and a pad around a body of ten frames. Paragraphs are laid out by
// a stand-in (one 11pt line each) and realization flattens sequences, so
// the figures are the stacking's own plus the memoized region layout.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "stand_in_engine.h"
#include "orvel-layout/flow/paragraph.h"
#include "orvel-layout/flow/region.h"
#include "orvel-layout/lists/lists.h"
#include "orvel-layout/pad/pad.h"
#include "orvel-layout/stack/stack.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/realization.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/layout/frame_item.h"
#include "orvel-library/layout/pad.h"
#include "orvel-library/layout/stack.h"
#include "orvel-library/model/par.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-utils/memo.h"

namespace {

using namespace orvel::library;
using namespace orvel::layout;
namespace utils = orvel::utils;

constexpr double kPt = 127;
constexpr double kLine = 11 * kPt;

struct StackBenchEngine : orvel::bench::StandInEngine {
  StackBenchEngine() : StandInEngine(&orvel::bench::one_line_paragraph<100>) {}
};

using orvel::bench::paragraph;

Regions page(double height = 700 * kPt) {
  return Regions{{400 * kPt, height}, {}, height, height, {true, false}};
}

std::vector<ListItemPair> list_items(size_t n) {
  std::vector<ListItemPair> items;
  for (size_t i = 0; i < n; ++i)
    items.push_back({paragraph("•"), paragraph("item " + std::to_string(i))});
  return items;
}

SourceResult<FrameList> tight_list(StackBenchEngine& e, const std::vector<ListItemPair>& items) {
  ListItemsConfig config;
  config.gutter = Length::pt(0.65 * 11);
  config.body_indent = 5.5 * kPt;
  return lay_out_list_items(config, items, e.engine, Locator{}, StyleChain(), page(1e9));
}

void BM_TightListCold(benchmark::State& state) {
  StackBenchEngine e;
  const std::vector<ListItemPair> items = list_items(100);
  for (auto _ : state) {
    // The last iteration's layouts are dropped untimed: a cold layout
    // finds an empty store, and emptying it is no part of laying out.
    state.PauseTiming();
    utils::memo_evict(0);
    state.ResumeTiming();
    auto frames = tight_list(e, items);
    benchmark::DoNotOptimize(frames);
  }
}
BENCHMARK(BM_TightListCold)->Unit(benchmark::kMicrosecond);

void BM_TightListBodiesHit(benchmark::State& state) {
  StackBenchEngine e;
  const std::vector<ListItemPair> items = list_items(100);
  (void)tight_list(e, items);
  for (auto _ : state) {
    auto frames = tight_list(e, items);
    benchmark::DoNotOptimize(frames);
  }
}
BENCHMARK(BM_TightListBodiesHit)->Unit(benchmark::kMicrosecond);

void BM_VerticalStack100(benchmark::State& state) {
  StackBenchEngine e;
  StackElem stack;
  for (int i = 0; i < 100; ++i)
    stack.children.push_back({std::nullopt, ContentValue{paragraph("child " + std::to_string(i))}});
  const Value elem = make_content(std::move(stack));
  const Regions regions = page(1e9);
  (void)lay_out_stack(ContentValue{elem}, e.engine, Locator{}, StyleChain(), regions);
  for (auto _ : state) {
    auto frames = lay_out_stack(ContentValue{elem}, e.engine, Locator{}, StyleChain(), regions);
    benchmark::DoNotOptimize(frames);
  }
}
BENCHMARK(BM_VerticalStack100)->Unit(benchmark::kMicrosecond);

void BM_PadTenFrames(benchmark::State& state) {
  StackBenchEngine e;
  // Ten regions of one line each, one paragraph in each.
  EcoVec<Value> pars;
  for (int i = 0; i < 10; ++i) pars.push_back(paragraph("line " + std::to_string(i)));
  PadElem pad;
  pad.left = Rel{Length::pt(10), {}};
  pad.top = Rel{Length::pt(5), {}};
  pad.body = ContentValue{content_sequence(std::move(pars))};
  const Value elem = make_content(std::move(pad));
  const double h = kLine + 5 * kPt;
  const Regions regions{{400 * kPt, h}, std::vector<double>(9, h), h, h, {true, false}};
  auto first = lay_out_pad(ContentValue{elem}, e.engine, Locator{}, StyleChain(), regions);
  state.counters["frames"] = first ? static_cast<double>(first->size()) : 0;
  for (auto _ : state) {
    auto frames = lay_out_pad(ContentValue{elem}, e.engine, Locator{}, StyleChain(), regions);
    benchmark::DoNotOptimize(frames);
  }
}
BENCHMARK(BM_PadTenFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
