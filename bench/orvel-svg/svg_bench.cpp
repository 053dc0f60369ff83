// Speed of the SVG export: a novel's page of text (about 2,000 glyphs of
// some 70 distinct ones in one face), all 288 pages of such a novel (each
// page its lines in another order), and a page whose photo's data URL is
// already cached.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/layout/paged_document.h"
#include "orvel-svg/render.h"
#include "support/test_paths.h"

namespace orvel::svg {
namespace {

// The render calls are timed on pages put together in memory beforehand. novel_page() turns each
// character straight into a glyph of the font from serif(), with no shaping or layout step, so the
// figures hold export work only. The two novel benchmarks share that builder, while the photo
// benchmark places a single image item and renders it once ahead of its loop.
constexpr double kPt = 127.0;

library::Font serif() {
  std::ifstream in(
      support::source_dir("/orvel-library/tests/fixtures/fonts/LiberationSerif-Regular.ttf"),
      std::ios::binary);
  // The parentheses around the first argument keep this from being read as a function declaration.
  // A file that cannot be opened yields an empty vector here, and the outcome then rests on
  // Font::load.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto font = library::Font::load(utils::make_rc<library::VecBytes>(std::move(bytes)), 0, {});
  if (!font) std::abort();
  return *font;
}

// Line n shows sentence (first_line + n) % 3, so a page depends only on first_line modulo 3: pages
// 0 and 3 are alike, pages 0 and 1 are not.
library::Page novel_page(const library::Font& font, int first_line = 0) {
  static constexpr std::string_view kLines[] = {
      "The salt road ran west along the cliffs, and nobody walked it after dark; ",
      "Mara did, with her father's lantern and a knife she had never once used. ",
      "QUIET, said the sign at the ferry (1887), but the gulls had not read it!? ",
  };
  library::Frame frame({5.5 * 72 * kPt, 8.5 * 72 * kPt});
  for (int line = 0; line < 28; ++line) {
    auto item = utils::make_rc<library::TextItem>(font);
    item->size = 11 * kPt;
    item->fill = library::Paint::black();
    for (char c : kLines[(first_line + line) % 3]) {
      library::Glyph g;
      // The cast keeps a char above 127 from becoming a negative number where char is signed. A
      // character the font lacks falls back to glyph 0.
      g.id = font.glyph(static_cast<unsigned char>(c)).value_or(0);
      // Brings the advance from font units to a fraction of the em, so the item's size plays no
      // part in it.
      g.x_advance = font.advance(g.id) / font.units_per_em();
      item->glyphs.push_back(g);
    }
    // Lines step by 14 from 60, so the last stands at 60 + 14 * 27 = 438, inside the page height
    // of 8.5 * 72 = 612.
    library::push_frame_item(frame, {54 * kPt, (60 + 14 * line) * kPt}, library::FrameItem::text(item));
  }
  library::Page page;
  page.frame = frame;
  return page;
}

void BM_NovelPage(benchmark::State& state) {
  library::Font font = serif();
  library::Page page = novel_page(font);
  for (auto _ : state) benchmark::DoNotOptimize(render_svg_page(page));
}
BENCHMARK(BM_NovelPage)->Unit(benchmark::kMicrosecond);

void BM_NovelAllPages(benchmark::State& state) {
  library::Font font = serif();
  std::vector<library::Page> pages;
  for (int p = 0; p < 288; ++p) pages.push_back(novel_page(font, p));
  for (auto _ : state) {
    // One iteration renders the whole set, so the reported time is for all pages together;
    // dividing it by the pages counter gives the time for one.
    for (const library::Page& page : pages) benchmark::DoNotOptimize(render_svg_page(page));
  }
  state.counters["pages"] = static_cast<double>(pages.size());
}
BENCHMARK(BM_NovelAllPages)->Unit(benchmark::kMillisecond);

void BM_CachedPhotoPage(benchmark::State& state) {
  auto raster = utils::make_rc<library::RasterImage>();
  // Filler bytes, not a real picture, which is why the format is set by hand on the next line.
  raster->data = utils::make_rc<library::VecBytes>(std::vector<uint8_t>(400 * 1024, 0x5a));
  raster->format = library::RasterFormat::of(library::ExchangeFormat::Jpg);
  auto image = utils::make_rc<library::Image>();
  image->raster = raster;
  auto item = utils::make_rc<library::ImageItem>();
  item->image = image;
  item->size = {300 * kPt, 200 * kPt};
  library::Frame frame({400 * kPt, 300 * kPt});
  library::push_frame_item(frame, {50 * kPt, 50 * kPt}, library::FrameItem::image(item));
  library::Page page;
  page.frame = frame;
  benchmark::DoNotOptimize(render_svg_page(page));  // fills the caches
  for (auto _ : state) benchmark::DoNotOptimize(render_svg_page(page));
}
BENCHMARK(BM_CachedPhotoPage)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvel::svg
