// A page of a root flow with three footnotes and two floats (one at the top,
// one at the bottom), composed cold: every insertion sends the column back
// to its start with less room, so the time includes those relayouts, whose
// number per page is printed beside it. Text goes through the flow tests'
// stand-in lines (four words, 11pt); footnote bodies and floats are filled
// blocks of fixed size.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../../orvel-layout/tests/flow/flow_fixture.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/introspection/tag.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/place.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/model/footnote.h"
#include "orvel-library/model/par.h"
#include "orvel-library/visualize/paint.h"

namespace {

using namespace orvel::library;
using namespace orvel::layout;
using namespace orvel::layout::testing;

constexpr double kPt = 127;

Value located(Value content, uint64_t n) {
  make_content_unique(content)->location = Location{orvel::utils::Hash128{n, 0x666e}};
  return content;
}

Value footnote_marker(uint64_t n, double height_pt) {
  FootnoteElem f;
  f.body.content = ContentValue{filled(height_pt)};
  Tag t;
  t.kind = Tag::Kind::Start;
  t.introspectable = true;
  t.content = located(make_content(std::move(f)), n);
  return tag_content(std::move(t));
}

Value floating(uint64_t n, double height_pt, VerticalAlignment side) {
  PlaceElem p;
  p.alignment = SmartAlignment::of(Alignment::vertical(side));
  p.float_ = true;
  p.clearance = Length::pt(12);
  p.body = ContentValue{filled(height_pt, 200)};
  return located(make_content(std::move(p)), 100 + n);
}

struct FootnotePage {
  FlowEnv env;
  Styles settings;
  std::vector<Value> items;

  FootnotePage() {
    // A 0.5pt separator 12pt below the text, 6pt above each entry.
    const ElementRecord& entry = element_record<FootnoteEntry>();
    settings.push_back(make_property(entry, 1, ContentValue{filled(0.5, 100)}, kDetachedSpan));
    settings.push_back(make_property(entry, 2, Length::pt(12), kDetachedSpan));
    settings.push_back(make_property(entry, 3, Length::pt(6), kDetachedSpan));
    // Eight paragraphs of three lines; a top float before the first, a
    // bottom float after the fourth, footnotes before the third, fifth and
    // seventh.
    items.push_back(floating(1, 80, VerticalAlignment::Top));
    for (size_t i = 0; i < 8; ++i) {
      if (i == 2 || i == 4 || i == 6) items.push_back(footnote_marker(i, 18));
      items.push_back(par("w" + std::to_string(i) + " a b c d e f g h i j"));
      if (i == 3) items.push_back(floating(2, 60, VerticalAlignment::Bottom));
    }
  }
  SourceResult<FrameList> lay_out() {
    Regions regions;
    regions.size = {300 * kPt, 760 * kPt};
    regions.full = regions.size.y;
    std::vector<ContentStylePair> pairs;
    StyleChain shared(settings);
    for (const Value& v : items) pairs.push_back({&v, shared});
    SplitLocator locator(Locator{});
    return gather_flow_items(env.engine, pairs, locator, shared, regions, 1,
                             Rel{Length::pt(10), {}}, FlowMode::Root);
  }
};

void BM_PageThreeFootnotesTwoFloats(benchmark::State& state) {
  FootnotePage page;
  size_t pages = 0, laid = 0;
  double height = 0;
  const size_t relayouts_before = flow_relayouts();
  for (auto _ : state) {
    state.PauseTiming();
    orvel::utils::memo_evict(0);
    state.ResumeTiming();
    auto frames = page.lay_out();
    pages = frames.ok() ? frames->size() : 0;
    if (pages) height = (*frames)[0].size.y;
    laid += pages;
    benchmark::DoNotOptimize(frames);
  }
  if (pages != 1) state.SkipWithError("the page does not hold its flow");
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["height_pt"] = height / kPt;
  state.counters["relayouts_per_page"] =
      laid ? static_cast<double>(flow_relayouts() - relayouts_before) / static_cast<double>(laid) : 0;
}
BENCHMARK(BM_PageThreeFootnotesTwoFloats)->Unit(benchmark::kMicrosecond);

}  // namespace
