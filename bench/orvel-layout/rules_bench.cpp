// The paged show rules on their hot paths: strong emphasis over a styled
// body, the list rule (block and tight spacing), a web link with the text
// that reads it aloud, and a numbered heading whose number is displayed
// and measured; and the rule pass of a layout attempt over the benchmark
// novel.
// The heading's measuring goes to a stand-in layout routine that returns a
// fixed frame, so its figure is the rule's own work without the number's
// text layout.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "orvel-layout/rules/building_blocks.h"
#include "orvel-layout/rules/paged_show_rules.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/model/emph.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/list.h"
#include "orvel-library/model/numbering_pattern.h"
#include "orvel-library/model/strong.h"
#include "orvel-library/text/text_elem.h"
#include "support/test_paths.h"

namespace {

namespace lib = orvel::library;
using orvel::layout::paged_show_rule_heading;
using orvel::layout::paged_show_rule_link;
using orvel::layout::paged_show_rule_list;
using orvel::layout::paged_show_rule_strong;

lib::SourceResult<lib::Frame> fixed_frame(lib::EngineContext&, const lib::ContentValue&,
                                          const lib::Locator&, lib::StyleChain,
                                          const lib::LayoutRegion&) {
  return lib::Frame(lib::Size{1000, 1400});
}

void BM_StrongOnStyledBody(benchmark::State& state) {
  lib::EngineContext engine;
  lib::Styles none;
  lib::StyleChain chain(none);
  lib::StrongElem strong;
  strong.body = lib::ContentValue{lib::content_styled(
      lib::text_element_content(lib::Str("word")),
      lib::text_property(lib::text_field::kItalicToggle, lib::ItalicToggle{true}))};
  lib::Value elem = lib::make_content(std::move(strong));
  // The element keeps its body, so each call styles a copy of it.
  for (auto _ : state) benchmark::DoNotOptimize(paged_show_rule_strong(elem, engine, chain));
}
BENCHMARK(BM_StrongOnStyledBody);

// The strong rule's styling where the styled body is held once, as when a
// rule's result is styled again: the element and its list change in place.
// Bodies are made and dropped in batches outside the timing; the figure is
// per body ("per_body").
void BM_StrongStylingOfUniqueStyledBody(benchmark::State& state) {
  constexpr size_t kBatch = 512;
  std::vector<lib::Value> bodies(kBatch);
  std::vector<lib::Value> styled(kBatch);
  for (auto _ : state) {
    state.PauseTiming();
    styled.assign(kBatch, lib::Value());
    for (lib::Value& b : bodies)
      b = lib::content_styled(
          lib::text_element_content(lib::Str("word")),
          lib::text_property(lib::text_field::kItalicToggle, lib::ItalicToggle{true}));
    state.ResumeTiming();
    for (size_t i = 0; i < kBatch; ++i)
      styled[i] = orvel::layout::style_weight_delta(std::move(bodies[i]), 300);
    benchmark::DoNotOptimize(styled.data());
  }
  state.counters["per_body"] = benchmark::Counter(
      static_cast<double>(kBatch), benchmark::Counter::kIsIterationInvariantRate |
                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_StrongStylingOfUniqueStyledBody);

void BM_ListRule(benchmark::State& state) {
  lib::EngineContext engine;
  lib::Styles none;
  lib::StyleChain chain(none);
  lib::Value list = lib::make_content(lib::ListElem());
  for (auto _ : state) benchmark::DoNotOptimize(paged_show_rule_list(list, engine, chain));
}
BENCHMARK(BM_ListRule);

void BM_UrlLinkRule(benchmark::State& state) {
  lib::EngineContext engine;
  lib::Styles none;
  lib::StyleChain chain(none);
  lib::Destination dest;
  dest.kind = lib::Destination::Kind::Url;
  dest.url = lib::Str("https://example.org/the-salt-road/chapter-3");
  lib::LinkElem link;
  link.dest = lib::LinkTarget{std::move(dest), 0};
  link.body = lib::ContentValue{lib::text_element_content(lib::Str("the third chapter"))};
  lib::Value elem = lib::make_content(std::move(link));
  for (auto _ : state) benchmark::DoNotOptimize(paged_show_rule_link(elem, engine, chain));
}
BENCHMARK(BM_UrlLinkRule);

lib::Value numbered_heading(uint64_t n) {
  lib::HeadingElem heading;
  heading.body = lib::ContentValue{lib::text_element_content(lib::Str("The Salt Road"))};
  heading.numbering =
      std::optional<lib::Numbering>(lib::Numbering::pattern(*lib::parse_numbering_pattern("1.")));
  heading.location = lib::Location{{n, 9}};
  return lib::make_content(std::move(heading));
}

void BM_NumberedHeadingRule(benchmark::State& state) {
  lib::Routines routines;
  routines.layout_frame = &fixed_frame;
  lib::EngineContext engine;
  engine.routines = &routines;
  lib::Value elem = numbered_heading(7);
  lib::Styles none;
  lib::StyleChain chain(none);
  for (auto _ : state) benchmark::DoNotOptimize(paged_show_rule_heading(elem, engine, chain));
}
BENCHMARK(BM_NumberedHeadingRule);

// The rules of one layout attempt over the benchmark novel (100,000 words
// in 30 chapters): a numbered heading per chapter and an emphasis wherever
// the sample book's prose has one, at its rate per word. The novel's
// paragraphs and page breaks have no paged rule. Counted: "rules".
size_t prose_emphases_per_100k_words() {
  size_t words = 0, emphases = 0;
  for (const auto& e : std::filesystem::directory_iterator(
           support::source_dir("/examples/the-salt-road/chapters"))) {
    std::ifstream in(e.path());
    for (std::string w; in >> w;) {
      ++words;
      // A one-word emphasis or the first word of a longer one.
      if (w.size() > 1 && w[0] == '*' && w[1] != '*') ++emphases;
    }
  }
  return words ? emphases * 100000 / words : 0;
}

void BM_NovelRulePass(benchmark::State& state) {
  lib::Routines routines;
  routines.layout_frame = &fixed_frame;
  lib::EngineContext engine;
  engine.routines = &routines;
  lib::Styles none;
  lib::StyleChain chain(none);
  std::vector<lib::Value> headings;
  for (uint64_t chapter = 1; chapter <= 30; ++chapter) headings.push_back(numbered_heading(chapter));
  std::vector<lib::Value> emphases(prose_emphases_per_100k_words());
  for (lib::Value& e : emphases) {
    lib::EmphElem emph;
    emph.body = lib::ContentValue{lib::text_element_content(lib::Str("word"))};
    e = lib::make_content(std::move(emph));
  }
  for (auto _ : state) {
    for (const lib::Value& h : headings)
      benchmark::DoNotOptimize(paged_show_rule_heading(h, engine, chain));
    for (const lib::Value& e : emphases)
      benchmark::DoNotOptimize(orvel::layout::paged_show_rule_emph(e, engine, chain));
  }
  state.counters["rules"] = static_cast<double>(headings.size() + emphases.size());
}
BENCHMARK(BM_NovelRulePass)->Unit(benchmark::kMicrosecond);

}  // namespace
