// Any bytes as a PDF file: loading fails with one of its two failures or
// gives pages whose rotation is a quarter turn and whose picture sizes
// are finite and positive, for every page and one past the last.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "orvel-library/visualize/image/pdf_image.h"

using namespace orvel::library;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Rc<ByteSource> bytes = byte_vector(std::vector<uint8_t>(data, data + size));
  PdfLoadResult loaded = load_pdf_document(bytes);
  if (!loaded) return 0;
  const PdfDocument& doc = **loaded;
  for (const PdfDocument::Page& page : doc.pages) {
    if (page.rotation % 90 != 0 || page.rotation >= 360) std::abort();
    PdfPageSize s = pdf_page_size(page);
    if (!std::isfinite(s.width) || !std::isfinite(s.height) || s.width <= 0 || s.height <= 0)
      std::abort();
  }
  // Past the last page there is no picture.
  if (pdf_page_image_cached(*loaded, doc.pages.size())) std::abort();
  if (!doc.pages.empty() && !pdf_page_image_cached(*loaded, 0)) std::abort();
  return 0;
}
