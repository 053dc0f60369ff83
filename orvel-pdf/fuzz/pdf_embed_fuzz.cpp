// Arbitrary bytes read as a PDF page to embed, and what is read copied
// into a document and drawn: the reader gives an error text or a page,
// the copy keeps every reference inside the copied objects, and the
// document finishes (or fails with an error). A crash or an invariant stop
// is a fault.
#include <cstddef>
#include <cstdint>
#include <span>

#include "orvel-pdf/document.h"
#include "orvel-pdf/embedded_pdf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvel::pdf;
  std::uint64_t index = size > 0 ? data[0] % 3 : 0;
  auto page = read_embedded_pdf_page(std::span<const std::uint8_t>(data, size), index);
  if (!page) return 0;
  WriterSettings settings;
  settings.version = PdfVersion::Pdf20;
  settings.jobs = 1;
  PdfDocument doc(settings);
  Surface surface = doc.start_page({100, 100, {}, {}});
  surface.draw_pdf_page(doc.add_pdf_page(*page), 80, 60);
  doc.finish_page();
  (void)doc.finish();
  return 0;
}
