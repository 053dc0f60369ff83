// Font instances: a request the request table has seen, a coordinate list
// new to both tables (EB Garamond parsed and measured afresh), and the walk
// of a naming table.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

#include "orvel-library/text/font/font_instance.h"
#include "orvel-library/text/font_name.h"
#include "orvel-utils/memo.h"

using namespace orvel::library;

namespace {

Font garamond() {
  const std::string path = std::string(LW_BOOK_FONT_DIR) + "/EBGaramond_400Regular.ttf";
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::optional<Font> font = Font::load(byte_vector(std::move(bytes)), 0, {});
  support::expect(font.has_value(), "EB Garamond from the book fonts (run scripts/setup)");
  return *font;
}

void BM_FontInstanceRequestHit(benchmark::State& state) {
  const Font font = garamond();
  const FontVariant bold{FontStyle::Normal, 700, 1000};
  const double size = Length::pt(11).abs;
  const FontVariations raw = {{OpenTypeTag::of("wght"), 650}};
  benchmark::DoNotOptimize(font_instance_cached(font, bold, size, raw));
  for (auto _ : state) benchmark::DoNotOptimize(font_instance_cached(font, bold, size, raw));
}
BENCHMARK(BM_FontInstanceRequestHit);

void BM_FontInstanceNewCoordinates(benchmark::State& state) {
  const Font font = garamond();
  float value = 0;
  int64_t made = 0;
  for (auto _ : state) {
    // A raw value never asked before makes a new coordinate list.
    const FontVariations raw = {{OpenTypeTag::of("wght"), value += 1}};
    benchmark::DoNotOptimize(font_instance_cached(font, {}, Length::pt(11).abs, raw));
    if (++made % 4096 == 0) {
      state.PauseTiming();
      orvel::utils::memo_evict(0);
      state.ResumeTiming();
    }
  }
  orvel::utils::memo_evict(0);
}
BENCHMARK(BM_FontInstanceNewCoordinates);

void BM_FindFontName(benchmark::State& state) {
  const Font font = garamond();
  for (auto _ : state) benchmark::DoNotOptimize(find_font_name(font.tables(), 1));
}
BENCHMARK(BM_FindFontName);

}  // namespace
