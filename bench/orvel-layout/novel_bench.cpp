// Document layout of a generated novel of 100,000 words: 30 chapters, each
// opened by a page break to an odd page, 11pt on 5.5 × 8.5 in pages, the
// words taken in turn from the sample book's prose. Cold on the worker pool
// and on the calling thread alone, re-laid after one paragraph changed, and
// unchanged. Paragraphs are cut into lines by a stand-in (12 words a line,
// 11pt tall, about what real lines hold on this measure), so the figures
// are those of realization, page runs, the flow and the memo, not of
// shaping.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "orvel-layout/flow/paragraph.h"
#include "orvel-layout/flow/region.h"
#include "orvel-layout/pages/document.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/layout/frame_item.h"
#include "orvel-library/layout/page.h"
#include "orvel-library/layout/pagebreak.h"
#include "orvel-library/model/par.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-realize/realize.h"
#include "orvel-utils/parallel.h"
#include "stand_in_engine.h"
#include "support/test_paths.h"

namespace {

using namespace orvel::library;
using namespace orvel::layout;
namespace utils = orvel::utils;

// Layout units in a point; an inch is therefore 72 × 127 = 9144 units.
constexpr double kPt = 127;
// Divided by the chapter count in whole numbers: 100,000 / 30 gives 3333 words a chapter, 99,990
// in all.
constexpr size_t kWords = 100000;
constexpr size_t kChapters = 30;
// A chapter of 3333 words makes 37 full paragraphs and a last one of 3 words, so 38 a chapter and
// 1140 in the novel.
constexpr size_t kWordsPerParagraph = 90;
constexpr size_t kWordsPerLine = 12;

// Counted by a plain scan: a string stream per paragraph would make every
// worker take the process's one locale, which the figures are not about.
size_t words_in(std::span<const ContentStylePair> children) {
  size_t words = 0;
  for (const ContentStylePair& c : children) {
    // Elements are told apart by the address of their record. The cast below is valid only past
    // this check, and children that are not text add no words.
    if (c.content->as_content().elem != &element_record<TextElem>()) continue;
    std::string_view text = static_cast<const TextElem&>(*c.content->as_content().header).text.view();
    // Starts afresh for each child, so a word split over two text children counts twice.
    bool in_word = false;
    for (char ch : text) {
      const bool space = ch == ' ' || ch == '\n' || ch == '\t' || ch == '\r';
      // Counts a word at its first character, so runs of spaces and spaces at either end add
      // nothing.
      if (!space && !in_word) ++words;
      in_word = !space;
    }
  }
  return words;
}

SourceResult<std::vector<Frame>> stand_in_lines(EngineContext&,
                                                std::span<const ContentStylePair> children,
                                                const Locator&, const StyleChain&, Size region,
                                                bool, ParagraphPosition, const ParagraphSettings&) {
  std::vector<Frame> lines;
  // A started line counts as a line: 90 words give 8 frames, the last standing for 6 words. No
  // words give no frames.
  for (size_t i = 0, n = words_in(children); i < n; i += kWordsPerLine) {
    Frame f(Size{region.x, 11 * kPt});
    // An empty shape, so that the line's frame holds an item as a real line would.
    push_frame_item(f, {}, FrameItem::shape(make_rc<Shape>()));
    lines.push_back(std::move(f));
  }
  return lines;
}

// Built once and kept for the whole process, so the pointer each Engine takes to it stays valid.
const Routines& routines() {
  static const Routines r = [] {
    Routines out;
    out.realize = &orvel::realize::realize;
    install_layout_routines(out);
    return out;
  }();
  return r;
}

// The sample book's words, in order, over and over.
std::vector<std::string> prose_words() {
  std::vector<std::filesystem::path> files;
  for (const auto& e :
       std::filesystem::directory_iterator(support::source_dir("/examples/the-salt-road/chapters")))
    files.push_back(e.path());
  // Directory order is unspecified; sorting keeps the novel's text the same from run to run.
  std::sort(files.begin(), files.end());
  std::vector<std::string> words;
  for (const auto& f : files) {
    std::ifstream in(f);
    std::string line;
    while (std::getline(in, line)) {
      // Lines that start with one of these marks are left out whole, and the rest are split at
      // white space.
      if (line.empty() || line[0] == '>' || line[0] == '#' || line[0] == '[') continue;
      std::istringstream ws(line);
      for (std::string w; ws >> w;) {
        // Removes emphasis marks inside words as well; a word made of asterisks alone ends up
        // empty and is dropped.
        std::erase(w, '*');
        if (!w.empty()) words.push_back(w);
      }
    }
  }
  // The list must not be empty, as novel() takes its indexes modulo the size.
  return words;
}

// The body is the text element itself, with nothing wrapped around it. The edited benchmark relies
// on this when it casts the body back to text.
Value paragraph(const std::string& text) {
  ParElem p;
  p.body = ContentValue{text_element_content(Str(text))};
  return make_content(std::move(p));
}

Value odd_page_break() {
  PagebreakElem b;
  b.to = OptionalParity(PageParity::Odd);
  return make_content(std::move(b));
}

// The novel's top-level items; every paragraph's index into them.
struct Novel {
  std::vector<Value> items;
  std::vector<size_t> paragraphs;
};

// Built on the first call and then shared. The benchmarks first call it before their timing loops,
// so reading the files is not timed.
const Novel& novel() {
  static const Novel n = [] {
    std::vector<std::string> words = prose_words();
    Novel out;
    // Runs on across chapters, so each one continues the prose where the last stopped, and wraps
    // to the first word at the end.
    size_t w = 0;
    for (size_t chapter = 0; chapter < kChapters; ++chapter) {
      out.items.push_back(odd_page_break());
      for (size_t left = kWords / kChapters; left > 0;) {
        size_t take = std::min(left, kWordsPerParagraph);
        std::string text;
        for (size_t i = 0; i < take; ++i) text += (i ? " " : "") + words[w++ % words.size()];
        // Recorded before the push, so it is the place the paragraph is about to take. Item 0 is
        // the first break, 1 to 38 are its paragraphs, and 39 is the next break.
        out.paragraphs.push_back(out.items.size());
        out.items.push_back(paragraph(text));
        left -= take;
      }
    }
    return out;
  }();
  return n;
}

Value content_of(const std::vector<Value>& items) {
  EcoVec<Value> v;
  for (const Value& i : items) v.push_back(i);
  return content_sequence(std::move(v));
}

// The value's type must be the one the named field holds, here a smart length. A width of 5.5 in
// becomes 5.5 × 9144 = 50,292 units.
Property page_property(const char* field, double inches) {
  Property p;
  p.element = &element_record<PageElem>();
  p.field = field_index<PageElem>(field);
  p.value = Rc<PropertyValue>(
      make_rc<TypedProperty<SmartLength>>(SmartLength::of(Length{inches * 9144, 0})));
  return p;
}

Property text_size(double pt) {
  Property p;
  p.element = &element_record<TextElem>();
  p.field = field_index<TextElem>("size");
  p.value = Rc<PropertyValue>(make_rc<TypedProperty<TextSize>>(TextSize{Length{pt * kPt, 0}}));
  return p;
}

struct Engine {
  Engine() : tracked_world(world), tracked_route(route) {
    base.push_back(Style(page_property("width", 5.5)));
    base.push_back(Style(page_property("height", 8.5)));
    base.push_back(Style(text_size(11)));
    engine.routines = &routines();
    engine.world = &tracked_world;
    engine.route = &tracked_route;
    previous = set_paragraph_layouter(&stand_in_lines);
    new_sink();
  }
  ~Engine() { set_paragraph_layouter(previous); }
  // Gives the next layout an empty sink, so diagnostics do not gather over the runs. The wrapper
  // refers to the sink it was made from and the engine to the wrapper, so all three are renewed
  // together, and only between layouts.
  void new_sink() {
    sink = std::make_unique<DiagnosticSink>();
    tracked_sink = std::make_unique<utils::TrackedMut<DiagnosticSink>>(*sink);
    engine.sink = tracked_sink.get();
  }
  size_t lay_out(const Value& content) {
    auto doc = lay_out_page_runs(engine, ContentValue{content}, StyleChain(base));
    // Zero pages stands for a failed layout; cold() reports it as an error. The document is freed
    // on return, so its release is part of the timing.
    if (!doc) return 0;
    return doc->page_count();
  }

  orvel::bench::NoFilesWorld world;
  NestingRoute route;
  utils::Tracked<World> tracked_world;
  utils::Tracked<NestingRoute> tracked_route;
  std::unique_ptr<DiagnosticSink> sink;
  std::unique_ptr<utils::TrackedMut<DiagnosticSink>> tracked_sink;
  Styles base;
  EngineContext engine;
  ParagraphLayouter previous = nullptr;
};

void cold(benchmark::State& state, bool one_worker) {
  Engine e;
  Value content = content_of(novel().items);
  std::optional<utils::SerialJobs> serial;
  // Held until the function returns, so it covers the whole timing loop.
  if (one_worker) serial.emplace();
  size_t pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Empties the memo, without which the second run would find the results of the first.
    utils::memo_evict(0);
    e.new_sink();
    state.ResumeTiming();
    pages = e.lay_out(content);
  }
  state.counters["pages"] = static_cast<double>(pages);
  if (pages == 0) state.SkipWithError("layout failed");
}

void BM_NovelCold(benchmark::State& state) { cold(state, false); }
void BM_NovelColdOneWorker(benchmark::State& state) { cold(state, true); }

// One paragraph in the middle of chapter 15 gets another word each time.
void BM_NovelOneParagraphEdited(benchmark::State& state) {
  Engine e;
  // A copy, so the edits do not reach the novel the other benchmarks share.
  std::vector<Value> items = novel().items;
  // Entry 570 of 1140. At 38 paragraphs a chapter this is the first paragraph after the sixteenth
  // break, item 586, with 90 words.
  size_t target = novel().paragraphs[novel().paragraphs.size() / 2];
  utils::memo_evict(0);
  // Fills the memo with the unedited novel, so the loop measures what one change costs.
  e.lay_out(content_of(items));
  size_t pages = 0;
  int edit = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Read from the shared novel, not from the edited copy, so the added words do not pile up.
    const auto& par = static_cast<const ParElem&>(*novel().items[target].as_content().header);
    std::string text = static_cast<const TextElem&>(*par.body.v.as_content().header).text.str();
    // The number makes each text new to the memo. The paragraph goes from 90 to 91 words and keeps
    // its 8 lines, so the edit does not change its height.
    items[target] = paragraph(text + " edit" + std::to_string(edit++));
    Value content = content_of(items);
    e.new_sink();
    state.ResumeTiming();
    pages = e.lay_out(content);
  }
  state.counters["pages"] = static_cast<double>(pages);
}

void BM_NovelUnchanged(benchmark::State& state) {
  Engine e;
  Value content = content_of(novel().items);
  utils::memo_evict(0);
  // Fills the memo; the loop then lays out the same content value without evicting anything.
  e.lay_out(content);
  size_t pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    e.new_sink();
    state.ResumeTiming();
    pages = e.lay_out(content);
  }
  state.counters["pages"] = static_cast<double>(pages);
}

// Wall time is used because work done on the pool's threads does not show in the calling thread's
// CPU time.
BENCHMARK(BM_NovelCold)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NovelColdOneWorker)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NovelOneParagraphEdited)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NovelUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
