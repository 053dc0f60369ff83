// SVG pictures: a megabyte of paths parsed into a tree, 200 characters of
// text set in outlines with a Liberation face, and a hit of the load cache.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "orvel-library/text/font.h"
#include "orvel-library/text/font_book.h"
#include "orvel-library/visualize/image/svg/svg_load.h"
#include "support/test_paths.h"

using namespace orvel::library;

namespace {

// Times SVG loading through the cached entry points, both on a miss and on a hit. The parsing and
// text benchmarks append a numbered XML comment to the same picture, which changes the bytes but
// not the drawing, and pause the clock while doing so. The hit benchmark loads one picture before
// its loop and then repeats the same call. Where fonts are needed, a small world serves a single
// face.
Rc<ByteSource> bytes_of(const std::string& s) { return byte_vector(std::vector<uint8_t>(s.begin(), s.end())); }

// 10,000 paths of curves and lines, about 1 MiB.
std::string many_paths() {
  std::string s = "<svg xmlns='http://www.w3.org/2000/svg' width='1000' height='1000'>";
  for (int i = 0; i < 10000; ++i) {
    // Places the paths on a grid of 100 by 100, ten units apart: i = 1234 gives x = 340 and y =
    // 120. Both stay within 0 to 990, inside the picture.
    int x = i % 100 * 10, y = i / 100 * 10;
    // The fill number runs from 100 to 899, so it always has three digits and reads as a short hex
    // colour; i = 1234 gives #534.
    s += "<path fill='#" + std::to_string(100 + i % 800) + "' stroke='black' stroke-width='0.5' d='M" +
         std::to_string(x) + " " + std::to_string(y) + " C" + std::to_string(x + 3) + " " + std::to_string(y + 1) +
         " " + std::to_string(x + 6) + " " + std::to_string(y + 9) + " " + std::to_string(x + 9) + " " +
         std::to_string(y + 9) + " L" + std::to_string(x + 2) + " " + std::to_string(y + 8) +
         " Q1 2 3 4 A2 2 0 0 1 5 6 Z'/>";
  }
  return s + "</svg>";
}

// A world with one font and no source files: each source request is answered with NotFound. The
// book has one entry, and its index 0 is the only one for which font can return a face, so the two
// must be changed together. If the face does not load, font gives nothing for index 0 either.
class FontWorld final : public World {
 public:
  FontWorld() {
    std::ifstream in(
        support::source_dir("/orvel-library/tests/fixtures/fonts/LiberationSerif-Regular.ttf"),
        std::ios::binary);
    auto data = byte_vector(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    FontInfo info;
    info.family = "Liberation Serif";
    // Declares printable ASCII only, which covers the whole sentence set in the text benchmark.
    info.coverage = Coverage::from_ranges({{0x20, 0x7E}});
    font_ = Font::load(data, 0, info);
    book_ = FontBook::build({info});
  }
  SourceAnswer source(orvel::syntax::FileId) const override {
    return support::err(FileError{FileError::Kind::NotFound, "/", {}, {}});
  }
  const FontBook& font_book() const override { return *book_; }
  std::optional<Font> font(size_t i) const override { return i == 0 ? font_ : std::nullopt; }

 private:
  std::optional<Font> font_;
  Rc<const FontBook> book_;
};

void BM_SvgParseTenThousandPaths(benchmark::State& state) {
  std::string text = many_paths();
  // Fresh bytes each round, so that the cache is missed. The round is counted
  // here: `state.iterations()` does not change inside the timing loop.
  int64_t round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto data = bytes_of(text + "<!--" + std::to_string(round++) + "-->");
    state.ResumeTiming();
    SvgLoadResult r = load_svg_cached(data);
    benchmark::DoNotOptimize(r);
  }
  // Counts the picture alone; the few bytes of the appended comment are left out.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SvgParseTenThousandPaths)->Unit(benchmark::kMillisecond);

void BM_SvgTwoHundredCharacters(benchmark::State& state) {
  FontWorld world;
  // The wrapper is built on world, so world is declared first and outlives it.
  orvel::utils::Tracked<World> tracked(world);
  std::string line;
  while (line.size() < 200) line += "The quick brown fox jumps over the lazy dog. ";
  // The sentence has 45 characters with its space, so five copies make 225 and the cut leaves
  // exactly 200.
  line.resize(200);
  std::string text = "<svg xmlns='http://www.w3.org/2000/svg' width='2000' height='40'><text x='0' y='30' "
                     "font-family='Liberation Serif'>" + line + "</text></svg>";
  int64_t round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto data = bytes_of(text + "<!--" + std::to_string(round++) + "-->");
    state.ResumeTiming();
    SvgLoadResult r = load_svg_with_fonts_cached(data, {}, std::nullopt, tracked);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_SvgTwoHundredCharacters)->Unit(benchmark::kMillisecond);

void BM_SvgCacheHit(benchmark::State& state) {
  FontWorld world;
  orvel::utils::Tracked<World> tracked(world);
  auto data = bytes_of("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='5' height='5'/></svg>");
  Str families[] = {Str("liberation serif")};
  (void)load_svg_with_fonts_cached(data, families, std::nullopt, tracked);
  // The call before the loop has already loaded the picture with the same data, families and
  // world, so the timed calls measure the lookup and not the parsing.
  for (auto _ : state) {
    SvgLoadResult r = load_svg_with_fonts_cached(data, families, std::nullopt, tracked);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_SvgCacheHit);

}  // namespace
