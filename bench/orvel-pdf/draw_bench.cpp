// Drawing into content streams: glyph runs, a page of text, subsetting a
// book face, the text box memo and gradient stops.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/layout/frame.h"
#include "orvel-pdf/document.h"
#include "orvel-pdf/frame_drawing.h"
#include "orvel-pdf/item_drawing.h"
#include "orvel-pdf/paint_conversion.h"
#include "support/test_paths.h"

namespace orvel::pdf {
namespace {

// Times the drawing side of the PDF export, from glyph runs given straight to a surface up to
// whole pages through draw_frame, together with font subsetting, repeated text boxes and gradient
// stops. book_font returns the first face that opens and loads, and aborts the process if neither
// does, so its callers use the font unchecked. prose_line sets one sentence in that face for the
// glyph-run, page and text-box benchmarks. Fonts are loaded and converted before the timed loops,
// while the benchmarks that write pages make a new PdfDocument in each iteration, so pages do not
// pile up.
library::Font book_font() {
  for (std::string path :
       {std::string(LW_BOOK_FONT_DIR "/EBGaramond_400Regular.ttf"),
        support::source_dir("/orvel-library/tests/fixtures/fonts/LiberationSerif-Regular.ttf")}) {
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    library::FontInfo info;
    info.family = "Book";
    if (auto f = library::Font::load(utils::make_rc<library::VecBytes>(std::move(bytes)), 0, info)) return *f;
  }
  std::abort();
}

// A line of prose as cmap glyphs.
library::Rc<library::TextItem> prose_line(const library::Font& font) {
  auto item = utils::make_rc<library::TextItem>(font);
  // Frame lengths are 127 times the sizes given to the PDF page, here and in BM_DrawNovelPages, so
  // this is the size 11 that BM_GlyphRuns passes to draw_glyphs.
  item->size = 11 * 127.0;
  item->text = "The salt road ran west along the cliffs, and nobody walked it after dark.";
  std::string_view t = item->text;
  for (std::uint32_t i = 0; i < t.size(); ++i) {
    library::Glyph g;
    // Each byte is taken as one character, which holds only while the sentence is plain ASCII; the
    // one-byte ranges below rest on the same rule. A character the face lacks becomes glyph 0.
    g.id = font.glyph(static_cast<char32_t>(t[i])).value_or(0);
    // Advances are fractions of the font size: the extra 0.01 on every seventh glyph, the first
    // included, is 0.11 at size 11.
    g.x_advance = font.advance(g.id) / font.units_per_em() + (i % 7 == 0 ? 0.01 : 0.0);  // some justification
    g.range_start = i;
    g.range_end = i + 1;
    item->glyphs.push_back(g);
  }
  return item;
}

void BM_GlyphRuns(benchmark::State& state) {
  library::Font font = book_font();
  auto line = prose_line(font);
  std::vector<PdfGlyph> glyphs;
  for (const auto& g : line->glyphs) {
    glyphs.push_back({g.id, static_cast<float>(g.x_advance), 0, 0, 0, g.range_start, g.range_end});
  }
  std::shared_ptr<const FontProgram> program = convert_font(font);
  std::size_t drawn = 0;
  for (auto _ : state) {
    PdfDocument doc(WriterSettings{});
    std::uint32_t f = doc.add_font(program);
    Surface s = doc.start_page({419.53f, 595.28f, std::nullopt, std::nullopt});
    s.set_fill(Color{});
    for (int k = 0; k < 1000; ++k) s.draw_glyphs(f, glyphs, std::string_view(line->text), 11);
    // The sentence has 73 characters, so an iteration adds 73,000 glyphs and the reported rate is
    // glyphs per second.
    drawn += 1000 * glyphs.size();
    // The page is finished but the document is not, so writing the file stays out of the time.
    doc.finish_page();
    benchmark::DoNotOptimize(&doc);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(drawn));
}
BENCHMARK(BM_GlyphRuns)->Unit(benchmark::kMillisecond);

// 288 pages of 38 lines each drawn untagged through the frame walk (the
// fonts subset at finish are measured on their own below).
void BM_DrawNovelPages(benchmark::State& state) {
  library::Font font = book_font();
  auto line = prose_line(font);
  library::Frame page(library::Size{419.53 * 127, 595.28 * 127});
  // The same text item is placed 38 times, from 70 down to 70 + 37 * 13.2 = 558.4, inside the page
  // height of 595.28.
  for (int l = 0; l < 38; ++l) library::push_frame_item(page, {56.7 * 127, (70 + l * 13.2) * 127}, library::FrameItem::text(line));
  ExportDocument input;
  PdfExportOptions options;
  for (auto _ : state) {
    PdfDocument doc(WriterSettings{});
    ExportContext ctx;
    ctx.document = &input;
    ctx.options = &options;
    ctx.writer = &doc;
    for (std::uint32_t p = 0; p < 288; ++p) {
      Surface s = doc.start_page({419.53f, 595.28f, std::nullopt, std::nullopt});
      // One frame serves for every page; only the page index in its context changes.
      FrameContext fc = page_frame_context(p, page.size, {});
      auto r = draw_frame(fc, page, {}, std::nullopt, s, ctx);
      benchmark::DoNotOptimize(r.ok());
      doc.finish_page();
    }
  }
}
BENCHMARK(BM_DrawNovelPages)->Unit(benchmark::kMillisecond);

void BM_SubsetBookFace(benchmark::State& state) {
  library::Font font = book_font();
  std::shared_ptr<const FontProgram> program = convert_font(font);
  std::vector<PdfGlyph> glyphs;
  // About what a novel uses: every glyph of the basic Latin range.
  for (char32_t c = 0x20; c < 0x7F; ++c) {
    // 0x20 to 0x7E gives 95 entries. The ranges are empty because the text passed to draw_glyphs
    // is empty too.
    glyphs.push_back({font.glyph(c).value_or(0), 0.5f, 0, 0, 0, 0, 0});
  }
  for (auto _ : state) {
    PdfDocument doc(WriterSettings{});
    std::uint32_t f = doc.add_font(program);
    Surface s = doc.start_page({100, 100, std::nullopt, std::nullopt});
    s.set_fill(Color{});
    s.draw_glyphs(f, glyphs, "", 10);
    doc.finish_page();
    // The font is subset in finish, so this call has to stay inside the loop, on a document that
    // has not been finished before.
    auto bytes = doc.finish();
    benchmark::DoNotOptimize(bytes.ok());
  }
}
BENCHMARK(BM_SubsetBookFace)->Unit(benchmark::kMillisecond);

void BM_TextBoxHit(benchmark::State& state) {
  library::Font font = book_font();
  auto line = prose_line(font);
  // This first call fills the memo, so the loop times only answers from it.
  text_bbox(*line);
  for (auto _ : state) benchmark::DoNotOptimize(text_bbox(*line));
}
BENCHMARK(BM_TextBoxHit);

void BM_OklchGradientStops(benchmark::State& state) {
  library::GradientRecord g;
  g.space = library::ColorSpace::Oklch;
  library::Color a, b;
  // The stops are in Rgb while the gradient's space is Oklch, so the two spaces differ.
  a.process.space = b.process.space = library::ColorSpace::Rgb;
  a.process.c[0] = 1;
  a.process.c[3] = 1;
  b.process.c[2] = 1;
  b.process.c[3] = 1;
  g.stops = {{a, {0}}, {b, {1}}};
  for (auto _ : state) benchmark::DoNotOptimize(gradient_writer_stops(g));
}
BENCHMARK(BM_OklchGradientStops)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvel::pdf
