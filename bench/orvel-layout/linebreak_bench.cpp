// Break opportunities, hyphenation, segmentation and the two line breakers
// over 40-word paragraphs of the sample book, justified English at 11pt on
// a 4.5in measure. The breakers run over a uniform-width stand-in for shaped
// text (each byte half an em wide), so their figures leave out real line
// building; the counter "builds" gives the candidate lines per paragraph.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "orvel-layout/inline/hyph/hyphenate.h"
#include "orvel-layout/inline/linebreak/breakers.h"
#include "support/test_paths.h"
#include "uniform_lines.h"

namespace {

using namespace orvel::layout;

constexpr double kPt = 127;  // internal units per point
constexpr double kSize = 11 * kPt;
constexpr double kMeasure = 4.5 * 9144;

// Prose paragraphs of the sample book, cut to their first 40 words.
const std::vector<std::string>& paragraphs() {
  static const std::vector<std::string> out = [] {
    std::vector<std::string> pars;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(
             support::source_dir("/examples/the-salt-road/chapters")))
      files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      std::ifstream in(f);
      std::string line;
      while (std::getline(in, line)) {
        if (line.empty() || line[0] == '>' || line[0] == '#' || line[0] == '[') continue;
        std::istringstream words(line);
        std::string word, par;
        int n = 0;
        while (words >> word && n < 40) {
          std::erase(word, '*');
          par += (n++ ? " " : "") + word;
        }
        if (n == 40) pars.push_back(par);
      }
    }
    return pars;
  }();
  return out;
}

BreakText english(std::string_view text) {
  BreakText p{text, HyphenateMode::On, true};
  p.lang_at = [](const void*, std::size_t) { return hyph_lang_of("en"); };
  return p;
}

void BM_OpportunitiesWithHyphenation(benchmark::State& state) {
  const auto& pars = paragraphs();
  std::size_t i = 0, count = 0;
  for (auto _ : state) {
    for_each_breakpoint(english(pars[i++ % pars.size()]), [&](std::size_t at, Breakpoint bp) {
      count += at + static_cast<std::size_t>(bp.kind);
    });
  }
  benchmark::DoNotOptimize(count);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));  // paragraphs
}
BENCHMARK(BM_OpportunitiesWithHyphenation);

void BM_LiangPerWord(benchmark::State& state) {
  std::vector<std::string> words;
  for (const auto& p : paragraphs()) {
    std::istringstream in(p);
    std::string w;
    while (in >> w) {
      std::erase_if(w, [](char c) { return !std::isalpha(static_cast<unsigned char>(c)); });
      if (!w.empty()) words.push_back(w);
    }
  }
  const HyphLang en = *hyph_lang_of("en");
  std::vector<uint32_t> breaks;
  std::size_t i = 0;
  for (auto _ : state) {
    hyphenate(words[i++ % words.size()], en, breaks);
    benchmark::DoNotOptimize(breaks.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));  // words
}
BENCHMARK(BM_LiangPerWord);

// The paragraphs one after another, each ended by a line feed, or the last
// by a paragraph separator, which is not plain text: ICU walks that one.
template <bool kPlain>
void BM_LineSegmentation(benchmark::State& state) {
  std::string text;
  for (const auto& p : paragraphs()) text += p + "\n";
  if (!kPlain) text.replace(text.size() - 1, 1, "\u2029");
  for (auto _ : state) {
    LineSegments segments(text, false);
    std::size_t n = 0;
    while (segments.next() != kNoSegment) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
void BM_IcuLineSegmentation(benchmark::State& state) { BM_LineSegmentation<false>(state); }
void BM_PlainLineSegmentation(benchmark::State& state) { BM_LineSegmentation<true>(state); }
BENCHMARK(BM_IcuLineSegmentation);
BENCHMARK(BM_PlainLineSegmentation);

template <bool kOptimized>
void BM_Breaker(benchmark::State& state) {
  std::vector<UniformLines> models;
  for (const auto& p : paragraphs())
    models.push_back(UniformLines{p, settings_of(true, kOptimized, kSize), HyphenateMode::On, kSize / 2});
  std::size_t i = 0;
  int64_t builds = 0;
  for (auto _ : state) {
    UniformLines& m = models[i++ % models.size()];
    m.builds = 0;
    auto lines = kOptimized ? break_lines_optimized(m, kMeasure) : break_lines_simple(m, kMeasure);
    benchmark::DoNotOptimize(lines.data());
    builds += m.builds;
  }
  state.counters["builds"] = static_cast<double>(builds) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));  // paragraphs
}
BENCHMARK(BM_Breaker<false>)->Name("BM_FirstFit");
BENCHMARK(BM_Breaker<true>)->Name("BM_Optimized");

}  // namespace
