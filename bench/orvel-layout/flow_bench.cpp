// The flow's inner loop: a long flow over pages, cold and after a one
// paragraph edit, and the two caches a re-layout leans on. Paragraphs are
// laid out by a stand-in that cuts text into 11pt lines of four words, and
// realization by one that flattens sequences, so the figures are the
// flow's own.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "stand_in_engine.h"
#include "orvel-layout/flow/paragraph.h"
#include "orvel-layout/flow/region.h"
#include "../../orvel-layout/src/flow/flow.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/realization.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/frame_item.h"
#include "orvel-library/model/par.h"
#include "orvel-library/text/text_elem.h"

namespace {

using namespace orvel::library;
using namespace orvel::layout;
namespace utils = orvel::utils;

// Lengths here are in layout units, 127 to the point, so an 11pt line is 1397 units high.
constexpr double kLine = 11 * 127.0;
constexpr double kLeading = 0.65 * 11 * 127.0;
constexpr size_t kLinesPerPage = 35;

// The result depends only on the words and the region's width; locator, styles, position and
// settings are ignored, and it never returns an error.
SourceResult<std::vector<Frame>> word_lines(EngineContext&, std::span<const ContentStylePair> children,
                                            const Locator&, const StyleChain&, Size region,
                                            bool, ParagraphPosition, const ParagraphSettings&) {
  size_t words = 0;
  for (const ContentStylePair& c : children) {
    // Comparing element records identifies the type, which makes the cast below valid; children of
    // other types add no words.
    if (c.content->as_content().elem != &element_record<TextElem>()) continue;
    std::istringstream in(static_cast<const TextElem&>(*c.content->as_content().header).text.str());
    for (std::string w; in >> w;) ++words;
  }
  std::vector<Frame> lines;
  // A last group of fewer than four words still gets a line: 12 words give 3 lines, 13 give 4, and
  // none gives an empty list.
  for (size_t i = 0; i < words; i += 4) {
    Frame f(Size{region.x, kLine});
    push_frame_item(f, {}, FrameItem::shape(make_rc<Shape>()));
    lines.push_back(std::move(f));
  }
  return lines;
}

struct Engine : orvel::bench::StandInEngine {
  Engine() : StandInEngine(&word_lines) {}
};

using orvel::bench::paragraph;

// 300 paragraphs of three lines each, `edited` with other words.
Value flow_of(size_t edited, int edit) {
  EcoVec<Value> pars;
  for (size_t i = 0; i < 300; ++i) {
    // The numbered word and eleven letters make 12 words, and the number keeps every paragraph's
    // text distinct, so no paragraph can be answered by another's memo entry.
    std::string words = "w" + std::to_string(i) + " a b c d e f g h i j k";
    // The extra word makes 13, so the edited paragraph grows to four lines and the text after it
    // moves down. An index of 300 or more edits nothing.
    if (i == edited) words += " edit" + std::to_string(edit);
    pars.push_back(paragraph(words));
  }
  return content_sequence(std::move(pars));
}

// The first page is the region's own size and the other `count - 1` are its backlog, so `count`
// must be at least 1: zero would wrap around.
Regions pages(size_t count) {
  double h = kLinesPerPage * kLine + (kLinesPerPage - 1) * kLeading;
  return Regions{{400 * 127, h}, std::vector<double>(count - 1, h), std::nullopt, h, {}};
}

void BM_FlowPagesCold(benchmark::State& state) {
  Engine e;
  Value flow = flow_of(1000, 0);
  // 900 lines at 35 a page need at least 26 pages, so 40 leave room for the spacing between
  // paragraphs.
  Regions regions = pages(40);
  size_t used = 0;
  for (auto _ : state) {
    // Without this, every iteration after the first would be a memo hit. It runs inside the
    // timing, so the figure includes emptying the memo.
    utils::memo_evict(0);
    auto frames = lay_out_into_regions_entry(e.engine, ContentValue{flow}, Locator{}, StyleChain(),
                                             regions);
    used = frames->size();
    benchmark::DoNotOptimize(frames);
  }
  state.counters["pages"] = static_cast<double>(used);
  // The flags multiply the pages by the iterations, divide by the time and invert the result,
  // which yields seconds per page: 30 pages in 3 ms show as 0.1 ms.
  state.counters["per_page"] = benchmark::Counter(
      static_cast<double>(used), benchmark::Counter::kIsIterationInvariantRate |
                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_FlowPagesCold)->Unit(benchmark::kMicrosecond);

void BM_FlowPagesOneParagraphChanged(benchmark::State& state) {
  Engine e;
  Regions regions = pages(40);
  std::vector<Value> versions;
  // The versions differ only in paragraph 150, so laying them out leaves the other 299 in the
  // memo.
  for (int i = 0; i < 64; ++i) versions.push_back(flow_of(150, i));
  utils::memo_evict(0);
  for (const Value& v : versions)
    (void)lay_out_into_regions_entry(e.engine, ContentValue{v}, Locator{}, StyleChain(), regions);
  size_t used = 0;
  int i = 0;
  for (auto _ : state) {
    // Each layout meets one paragraph it has not seen under these inputs:
    // the region layout misses, every other paragraph hits.
    state.PauseTiming();
    // Edit numbers start at 1000, clear of the 0 to 63 used for warming, and rise each time, so no
    // version repeats. Building the flow stays outside the timing.
    Value flow = flow_of(150, 1000 + i++);
    state.ResumeTiming();
    auto frames = lay_out_into_regions_entry(e.engine, ContentValue{flow}, Locator{}, StyleChain(),
                                             regions);
    used = frames->size();
    benchmark::DoNotOptimize(frames);
  }
  state.counters["per_page"] = benchmark::Counter(
      static_cast<double>(used), benchmark::Counter::kIsIterationInvariantRate |
                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_FlowPagesOneParagraphChanged)->Unit(benchmark::kMicrosecond);

void BM_RegionMemoHit(benchmark::State& state) {
  Engine e;
  // Content, styles and region stay the same from the untimed call on, so each timed call repeats
  // a layout already stored.
  Value content = paragraph("a b c d e f");
  LayoutRegion region{{400 * 127, 600 * 127}, {}};
  (void)lay_out_single_frame(e.engine, ContentValue{content}, Locator{}, StyleChain(), region);
  for (auto _ : state) {
    auto frame = lay_out_single_frame(e.engine, ContentValue{content}, Locator{}, StyleChain(),
                                      region);
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_RegionMemoHit);

void BM_ChildSlotHit(benchmark::State& state) {
  Engine e;
  BlockElem block;
  block.body = BlockBody(BlockContents(ContentValue{paragraph("a b c d e f")}));
  Value elem = make_content(std::move(block));
  SingleBlockChild child;
  // The child only borrows the element, which must outlive it. This same child goes into the
  // untimed layout and every timed one, with the region unchanged, so the loop repeats a layout
  // the child has already been through.
  child.elem = &elem;
  LayoutRegion region{{400 * 127, 600 * 127}, {}};
  (void)lay_out_block_child(child, e.engine, region);
  for (auto _ : state) {
    auto frame = lay_out_block_child(child, e.engine, region);
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_ChildSlotHit);

}  // namespace
