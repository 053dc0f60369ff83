// The book data of a 100,000-word novel (30 chapters of 100-word paragraphs,
// one italic phrase and a footnote in each): built once per layout, so its
// cost is paid before every first pass.
#include <benchmark/benchmark.h>

#include <string>

#include "lw-json/json.h"
#include "lw-layout/book_data.h"

namespace {

namespace layout = lw::layout;
using lw::json::Value;

// Gives 100 words of running text: 90 from the loop, five in italics and five closing ones, of
// which `n` is the last. The footnote's own two words come on top of that.
Value paragraph(int n) {
  std::string text;
  // Both words are five bytes with their space, so this run is 450 bytes long, with "salt " at w =
  // 0, 7, … 84, 13 times in all. The trailing space keeps the italic run from joining the last
  // word.
  for (int w = 0; w < 90; ++w) text += (w % 7 == 0 ? "salt " : "road ");
  Value content = Value::array();
  content.push_back({{"type", "text"}, {"text", text}});
  content.push_back({{"type", "text"},
                     {"text", "five words set in italics "},
                     {"marks", Value::array({Value{{"type", "italic"}}})}});
  content.push_back({{"type", "text"}, {"text", "and five closing words " + std::to_string(n)}});
  content.push_back({{"type", "footnote"}, {"attrs", {{"text", "A note."}}}});
  return {{"type", "paragraph"}, {"content", std::move(content)}};
}

// Built on the first call and shared by the cases after that, so they read one and the same book;
// hence the const reference.
const layout::BookInput& novel() {
  static const layout::BookInput book = [] {
    layout::BookInput b;
    b.title = "The Long Novel";
    b.author = "A. Writer";
    b.year = 2026;
    for (int c = 0; c < 30; ++c) {
      Value content = Value::array();
      // 1,000 paragraphs of 100 words over the 30 chapters.
      for (int p = 0; p < (c < 10 ? 34 : 33); ++p) content.push_back(paragraph(p));
      // Ids count from 0 and titles from 1: c = 0 gives "u0" and "Chapter 1".
      b.units.push_back({"u" + std::to_string(c), "chapter", "Chapter " + std::to_string(c + 1),
                         lw::json::Held(),
                         lw::json::Held(Value{{"type", "doc"}, {"content", std::move(content)}})});
    }
    return b;
  }();
  return book;
}

void BM_interior_book_data(benchmark::State& state) {
  const layout::FormatSettings settings = layout::default_settings();
  for (auto _ : state) benchmark::DoNotOptimize(layout::front_matter_units(novel(), settings));
  // One more call after the loop, outside the timing, only to read the word count.
  state.counters["words"] = static_cast<double>(layout::front_matter_units(novel(), settings).words);
}
BENCHMARK(BM_interior_book_data)->Unit(benchmark::kMillisecond);

void BM_interior_book_json_text(benchmark::State& state) {
  // Built before the loop, so that only the writing of the text is timed.
  const Value book = *layout::front_matter_units(novel(), layout::default_settings()).book;
  for (auto _ : state) benchmark::DoNotOptimize(lw::json::write_compact(book));
}
BENCHMARK(BM_interior_book_json_text)->Unit(benchmark::kMillisecond);

void BM_manuscript_book_data(benchmark::State& state) {
  const layout::FormatSettings settings = layout::default_settings();
  for (auto _ : state) benchmark::DoNotOptimize(layout::manuscript_book_data(novel(), settings));
}
BENCHMARK(BM_manuscript_book_data)->Unit(benchmark::kMillisecond);

}  // namespace
