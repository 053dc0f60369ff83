// Pictures and attached files in the PDF export: a raster conversion
// answered from the process cache, a large PNG converted and compressed,
// an SVG picture of 1,000 paths drawn, a cached PDF page drawn again, and
// the sniffing of an attachment's first bytes.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "orvel-library/visualize/image/pdf_image.h"
#include "orvel-library/visualize/image/raster.h"
#include "orvel-pdf/document.h"
#include "orvel-pdf/embed_attachments.h"
#include "orvel-pdf/export_context.h"
#include "orvel-pdf/image_drawing.h"
#include "orvel-pdf/svg_drawing.h"
#include "support/test_paths.h"

namespace {

namespace lib = orvel::library;

lib::Rc<lib::ByteSource> fixture(const std::string& name) {
  std::ifstream in(support::source_dir("/orvel-library/tests/fixtures/") + name, std::ios::binary);
  return lib::byte_vector(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

void BM_RasterConversionCacheHit(benchmark::State& state) {
  auto raster = lib::decode_raster_cached(fixture("images/rgba.png"), lib::RasterFormat::of(lib::ExchangeFormat::Png), {});
  if (!raster) return state.SkipWithError("fixture");
  for (auto _ : state) benchmark::DoNotOptimize(orvel::pdf::convert_raster_image(*raster, false));
}
BENCHMARK(BM_RasterConversionCacheHit);

// A 2000 x 1500 RGB picture, new to the cache each time: converted, added
// to a document and written, which compresses its samples on the pool.
void BM_LargePngConvertedAndCompressed(benchmark::State& state) {
  const uint32_t w = 2000, h = 1500;
  auto px = orvel::utils::make_rc<lib::DecodedRaster>();
  px->width = w;
  px->height = h;
  px->layout = lib::DecodedRaster::Layout::Rgb8;
  px->samples.resize(std::size_t{w} * h * 3);
  uint32_t x = 1;
  for (std::size_t i = 0; i < px->samples.size(); ++i) {
    x = x * 1664525u + 1013904223u;
    // A photograph's smooth ramps with a little noise.
    px->samples[i] = static_cast<uint8_t>((i / 3 % w) * 255 / w + (x >> 29));
  }
  uint64_t n = 0;
  for (auto _ : state) {
    auto raster = orvel::utils::make_rc<lib::RasterImage>();
    raster->format = lib::RasterFormat::of(lib::ExchangeFormat::Png);
    raster->pixels = px;
    ++n;  // the file's bytes stand for a new picture each time
    raster->data = lib::byte_vector(std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&n), reinterpret_cast<uint8_t*>(&n) + 8));
    auto converted = orvel::pdf::convert_raster_image(raster, false);
    orvel::pdf::PdfDocument writer(orvel::pdf::WriterSettings{});
    orvel::pdf::Surface page = writer.start_page({600, 800, {}, {}});
    page.draw_image(writer.add_image(*converted), 400, 300);
    writer.finish_page();
    benchmark::DoNotOptimize(writer.finish());
  }
}
BENCHMARK(BM_LargePngConvertedAndCompressed)->Unit(benchmark::kMillisecond)->UseRealTime();

// An SVG picture of 1,000 filled and stroked curves drawn onto a page.
void BM_SvgThousandPathsDrawn(benchmark::State& state) {
  lib::SvgTree tree;
  tree.width = 1000;
  tree.height = 1000;
  for (int i = 0; i < 1000; ++i) {
    lib::SvgPath p;
    double x = (i % 40) * 25, y = (i / 40) * 40;
    using K = lib::SvgSegment::Kind;
    p.segments = {{K::Move, 0, 0, 0, 0, x, y},
                  {K::Cubic, x + 10, y - 5, x + 20, y + 5, x + 24, y + 20},
                  {K::Line, 0, 0, 0, 0, x + 2, y + 30},
                  {K::Close}};
    lib::SvgPaint fill;
    fill.color = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(i * 7)};
    p.fill = fill;
    lib::SvgStroke stroke;
    stroke.width = 1.5;
    p.stroke = stroke;
    tree.root.children.push_back({std::move(p)});
  }
  for (auto _ : state) {
    // A document each time, so that the pages do not pile up.
    orvel::pdf::PdfDocument writer(orvel::pdf::WriterSettings{});
    orvel::pdf::ExportContext ctx;
    ctx.writer = &writer;
    orvel::pdf::Surface page = writer.start_page({600, 600, {}, {}});
    orvel::pdf::draw_svg_tree(tree, 500, 500, page, ctx);
    writer.finish_page();
  }
}
BENCHMARK(BM_SvgThousandPathsDrawn)->Unit(benchmark::kMicrosecond);

void BM_CachedPdfPageDrawn(benchmark::State& state) {
  auto doc = lib::load_pdf_document_cached(fixture("pdf/three.pdf"));
  if (!doc) return state.SkipWithError("fixture");
  lib::Rc<lib::PdfImage> image = lib::pdf_page_image_cached(*doc, 1);
  orvel::pdf::PdfDocument writer(orvel::pdf::WriterSettings{});
  orvel::pdf::Surface page = writer.start_page({600, 800, {}, {}});
  for (auto _ : state) {
    auto converted = orvel::pdf::convert_pdf_document(*image);
    page.draw_pdf_page(writer.add_pdf_page(*converted), 200, 100);
  }
  writer.finish_page();
}
BENCHMARK(BM_CachedPdfPageDrawn);

void BM_SniffAttachment(benchmark::State& state) {
  std::string csv(4096, 'a');
  std::vector<uint8_t> bytes(csv.begin(), csv.end());
  for (auto _ : state) benchmark::DoNotOptimize(orvel::pdf::sniff_precompressed(bytes));
}
BENCHMARK(BM_SniffAttachment);

}  // namespace
