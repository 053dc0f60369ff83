// Face selection and fallback on the built-in book's shape (13 faces) and on
// a large synthetic book, and text edges measured by a glyph's box.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

#include "orvel-library/text/font_book.h"
#include "orvel-library/text/text_edge.h"
#include "support/test_paths.h"

using namespace orvel::library;

namespace {

// Builds a coverage from a few fixed blocks, Cyrillic on request, and extra_runs short runs that
// make the set longer to search. The Cyrillic block is appended after higher ranges, so the list
// given to from_ranges is not in ascending order.
Coverage latin_and_more(bool cyrillic, int extra_runs) {
  std::vector<CodePointRange> r = {{0x20, 0x7E}, {0xA0, 0x17F}, {0x2000, 0x206F}, {0x20AC, 0x20AC}};
  if (cyrillic) r.push_back({0x400, 0x4FF});
  // Each run holds two code points and starts four after the last: 0x2100 to 0x2101, then 0x2104
  // to 0x2105. The gap of two keeps neighbours from joining into one range.
  for (int i = 0; i < extra_runs; ++i) r.push_back({char32_t(0x2100 + 4 * i), char32_t(0x2101 + 4 * i)});
  return Coverage::from_ranges(std::move(r));
}

FontInfo info(std::string family, FontStyle style, uint16_t weight, uint32_t flags, bool cyrillic) {
  return {std::move(family), {style, weight, 1000}, flags, {}, latin_and_more(cyrillic, 150)};
}

Rc<const FontBook> builtin_like_book() {
  std::vector<FontInfo> faces;
  // Three families, two styles and two weights give 12 faces, and the one added after the loops
  // makes 13. The nesting fixes the indices: EB Garamond has 0 to 3, Liberation Serif 4 to 7,
  // Courier Prime 8 to 11. The fallback benchmark picks its face by index, so a change of order
  // here must be carried over there.
  for (auto [family, flags, cyr] : {std::tuple{"EB Garamond", 0u, true},
                                    {"Liberation Serif", kFontSerif, true},
                                    {"Courier Prime", kFontMonospace, false}})
    for (auto style : {FontStyle::Normal, FontStyle::Italic})
      for (uint16_t weight : {400, 700}) faces.push_back(info(family, style, weight, flags, cyr));
  faces.push_back(info("Bricolage Grotesque 96pt", FontStyle::Normal, 800, 0, false));
  return FontBook::build(std::move(faces));
}

Rc<const FontBook> large_book(int n) {
  std::vector<FontInfo> faces;
  const char* kinds[] = {"Sans", "Serif", "Mono", "Display Condensed"};
  // All traits follow from the index. Face 5 is "Family 1 Serif": 5 / 4 is 1, 5 % 4 picks the
  // serif kind and flag, 5 % 3 is not 0 so it is upright, its weight is 600, and being odd it has
  // no Cyrillic. Weights cycle from 100 to 900, and each face has a family name of its own.
  for (int i = 0; i < n; ++i)
    faces.push_back(info("Family " + std::to_string(i / 4) + " " + kinds[i % 4],
                         i % 3 ? FontStyle::Normal : FontStyle::Italic, uint16_t(100 + 100 * (i % 9)),
                         i % 4 == 1 ? kFontSerif : i % 4 == 2 ? kFontMonospace : 0, i % 2 == 0));
  return FontBook::build(std::move(faces));
}

void BM_Select13(benchmark::State& state) {
  auto book = builtin_like_book();
  const FontVariant v{FontStyle::Italic, 700, 1000};
  // The family is asked for in lower case although the book holds it as "Liberation Serif". A face
  // with exactly this style and weight exists, at index 7.
  for (auto _ : state) benchmark::DoNotOptimize(font_book_select(*book, "liberation serif", v));
}
BENCHMARK(BM_Select13);

void BM_FallbackLike13(benchmark::State& state) {
  auto book = builtin_like_book();
  const FontInfo& like = book->info(8);  // Courier Prime, no Cyrillic
  for (auto _ : state)
    benchmark::DoNotOptimize(font_book_select_fallback(*book, &like, {}, "\u0436"));
}
BENCHMARK(BM_FallbackLike13);

void BM_FallbackLike1000(benchmark::State& state) {
  auto book = large_book(1000);
  // Face 5 is odd and so lacks U+0436, the letter asked for below; only the 500 faces with an even
  // index cover it. The reference points into the book, which has to stay alive through the loop.
  const FontInfo& like = book->info(5);
  for (auto _ : state)
    benchmark::DoNotOptimize(font_book_select_fallback(*book, &like, {}, "\u0436"));
}
BENCHMARK(BM_FallbackLike1000);

void BM_TextEdgeBounds(benchmark::State& state) {
  std::ifstream in(
      support::source_dir("/orvel-library/tests/fixtures/fonts/LiberationSerif-Regular.ttf"),
      std::ios::binary);
  Rc<ByteSource> bytes = byte_vector(
      std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  std::optional<Font> font = Font::load(bytes, 0, {});
  if (!font) {
    state.SkipWithError("the fixture font is missing");
    return;
  }
  // Falls back to glyph 0 when the font has no g. The bounds object is made once and handed to
  // every call, so anything it keeps from the first call serves the later ones.
  const TextEdgeBounds g = TextEdgeBounds::of_glyph(font->glyph('g').value_or(0));
  const TextEdgeMetrics m{2048, 0.891, 0.662, 0.459, -0.216};
  for (auto _ : state)
    benchmark::DoNotOptimize(resolve_text_edge(*font, m, TopEdgeMetric::Bounds, BottomEdgeMetric::Bounds,
                                               12 * kUnitsPerPt, g));
}
BENCHMARK(BM_TextEdgeBounds);

}  // namespace
