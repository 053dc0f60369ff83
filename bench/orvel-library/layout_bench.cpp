// Frame assembly, copy-on-write of a large item list, location derivation
// and a folded sides read through a long style chain.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "orvel-library/layout/frame.h"
#include "orvel-library/layout/locator.h"
#include "orvel-library/layout/sides.h"
#include "orvel-library/math/accent.h"

using namespace orvel::library;

namespace {

Frame frame_of(size_t n) {
  Frame f = frame_new({1000, 1000});
  for (size_t i = 0; i < n; ++i) push_frame_item(f, {double(i), 0}, FrameItem::shape(make_rc<Shape>()));
  return f;
}

// A soft child of 5 items dissolved into a parent that already holds one;
// the frames are built outside the timed part, in batches, and the counter
// "push" gives the time of one push.
void BM_PushChildFrameInline5(benchmark::State& state) {
  constexpr size_t kBatch = 256;
  for (auto _ : state) {
    std::vector<Frame> parents, children;
    for (size_t i = 0; i < kBatch; ++i) {
      parents.push_back(frame_of(1));
      children.push_back(frame_of(5));
    }
    auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < kBatch; ++i) push_child_frame(parents[i], {10, 5}, std::move(children[i]));
    auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(parents.data());
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  // The time of one push: the batch's time over its size.
  state.counters["push"] = benchmark::Counter(double(state.iterations() * kBatch),
                                              benchmark::Counter::kIsRate |
                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_PushChildFrameInline5)->UseManualTime();

// Changing a frame whose 10,000-item list another frame also holds.
void BM_CopyOnWrite10k(benchmark::State& state) {
  const Frame original = frame_of(10000);
  for (auto _ : state) {
    Frame copy = original;
    copy.items_mut();
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyOnWrite10k)->Unit(benchmark::kMicrosecond);

void BM_LocatorNextLocation(benchmark::State& state) {
  LocatorLink top(Locator{Hash128{9, 9}, nullptr});
  SplitLocator split(Locator{Hash128{1, 2}, &top});
  uint64_t key = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(locator_next_location(split, nullptr, Hash128{key++ % 64, 0}, 1));
  }
}
BENCHMARK(BM_LocatorNextLocation);

// The folded inset through 20 lists, set in the outermost and innermost.
void BM_FoldedSidesRead20(benchmark::State& state) {
  const ElementRecord* elem = &element_record<AccentElem>();
  auto list_with = [&](uint8_t field, SidesRel s) {
    Property p;
    p.element = elem;
    p.field = field;
    p.value = Rc<PropertyValue>(make_rc<TypedProperty<SidesRel>>(s));
    Styles list;
    list.push_back(Style(std::move(p)));
    return list;
  };
  SidesRel left;
  left.left = OptRel{Rel{Length::pt(1), {}}};
  std::vector<Styles> lists;
  lists.push_back(list_with(2, SidesRel::splat(OptRel{Rel{Length::pt(5), {}}})));
  for (int i = 1; i < 19; ++i) lists.push_back(list_with(3, SidesRel{}));
  lists.push_back(list_with(2, left));
  std::vector<StyleChain> chain;
  chain.reserve(lists.size());
  chain.emplace_back(lists[0]);
  for (size_t i = 1; i < lists.size(); ++i) chain.push_back(chain.back().chain(lists[i]));
  const SidesRel fallback;
  for (auto _ : state) {
    benchmark::DoNotOptimize(style_get_folded_sides_rel(chain.back(), elem, 2, fallback));
  }
}
BENCHMARK(BM_FoldedSidesRead20);

}  // namespace
