// Raw text highlighting: the engine's own language parsed and coloured per
// leaf (throughput in bytes per second over a block of markup and code),
// and a memo hit for a 100-line block, which every re-compile of an
// unchanged document pays per raw element.
#include <benchmark/benchmark.h>

#include <string>

#include "orvel-library/foundations/element.h"
#include "orvel-library/text/raw.h"
#include "orvel-library/text/raw_highlighting.h"
#include "orvel-utils/memo.h"

using namespace orvel::library;

namespace {

// About `kib` KiB of markup with headings, emphasis, code and math.
std::string engine_source(size_t kib) {
  const std::string chunk =
      "= Chapter heading\n"
      "Some *strong* and _emphasised_ words with a #link(\"https://example.org\")[link].\n"
      "#let total(xs) = xs.fold(0, (a, b) => a + b) // a comment\n"
      "#set text(size: 11pt, fill: rgb(\"#202020\"))\n"
      "- an item with $x^2 + y^2 = z^2$ inside\n"
      "#for i in range(10) { [Item #i] }\n";
  std::string out;
  while (out.size() < kib * 1024) out += chunk;
  return out;
}

Value raw_element(std::string text, const char* lang) {
  RawElem raw;
  raw.text = RawTextData::of_text(Str(text));
  raw.lang = OptionalStr{Str(lang)};
  return make_content(std::move(raw));
}

void BM_RawEngineLanguageRoad(benchmark::State& state) {
  std::string text = engine_source(static_cast<size_t>(state.range(0)));
  Value raw = raw_element(text, "orv");
  orvel::utils::set_memoization_enabled(false);
  for (auto _ : state) benchmark::DoNotOptimize(highlight_raw_cached(raw, StyleChain(), nullptr));
  orvel::utils::set_memoization_enabled(true);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
// Block sizes in KiB: the walk should stay linear in the text's length.
BENCHMARK(BM_RawEngineLanguageRoad)->Arg(4)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_RawMemoHitHundredLines(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "#let x" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  Value raw = raw_element(text, "orvc");
  benchmark::DoNotOptimize(highlight_raw_cached(raw, StyleChain(), nullptr));
  for (auto _ : state) benchmark::DoNotOptimize(highlight_raw_cached(raw, StyleChain(), nullptr));
}
BENCHMARK(BM_RawMemoHitHundredLines);

}  // namespace
