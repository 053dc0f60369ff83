// Finishing a page of 2,000 items: the page frame assembled around the
// laid-out body and every page-counter update on it applied, the updates
// found among start tags of other elements (as a page of short paragraphs
// carries them).
#include <benchmark/benchmark.h>

#include <vector>

#include "orvel-layout/pages/finalize.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/introspection/metadata.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/layout/frame_item.h"

using namespace orvel;
using namespace orvel::library;

namespace {

FrameItem start_tag(Value content) {
  Tag t;
  t.kind = Tag::Kind::Start;
  t.content = std::move(content);
  return FrameItem::tag(make_rc<TagItem>(std::move(t)));
}

// 2,000 start tags, every 400th a page-counter step.
void BM_FinalizePage2000Items(benchmark::State& state) {
  layout::LaidOutPage page;
  page.inner = frame_new(Size{400 * kUnitsPerPt, 600 * kUnitsPerPt});
  const Value marker = metadata_content(Value::none());
  for (int i = 0; i < 2000; ++i) {
    Value content = i % 400 == 399 ? counter_update_content(CounterKey::page(), CounterUpdate::of_step(1), kDetachedSpan)
                                   : marker;
    push_frame_item(page.inner, Point{0, static_cast<double>(i)}, start_tag(std::move(content)));
  }
  EngineContext engine;
  auto finish = [&] {
    layout::PageCounter counter;
    std::vector<Tag> pending;
    return layout::finalize_page(engine, counter, pending, page, kDetachedSpan);
  };
  auto once = finish();
  // Five steps from 1.
  if (!once || once->number != 6) state.SkipWithError("page counter updates not applied");
  for (auto _ : state) {
    auto p = finish();
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_FinalizePage2000Items)->Unit(benchmark::kMicrosecond);

}  // namespace
