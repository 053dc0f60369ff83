// Pictures and attached files in the PDF export: a raster conversion
// answered from the process cache, a cached PDF page drawn again, and the
// sniffing of an attachment's first bytes.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "orvel-library/visualize/image/pdf_image.h"
#include "orvel-library/visualize/image/raster.h"
#include "orvel-pdf/document.h"
#include "orvel-pdf/embed_attachments.h"
#include "orvel-pdf/image_drawing.h"

namespace {

namespace lib = orvel::library;

lib::Rc<lib::ByteSource> fixture(const std::string& name) {
  std::ifstream in(std::string(LW_IMAGE_FIXTURES) + "/" + name, std::ios::binary);
  return lib::byte_vector(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

void BM_RasterConversionCacheHit(benchmark::State& state) {
  auto raster = lib::decode_raster_cached(fixture("images/rgba.png"), lib::RasterFormat::of(lib::ExchangeFormat::Png), {});
  if (!raster) return state.SkipWithError("fixture");
  for (auto _ : state) benchmark::DoNotOptimize(orvel::pdf::convert_raster_image(*raster, false));
}
BENCHMARK(BM_RasterConversionCacheHit);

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
