#include "orvel-pdf/embedded_pdf.h"

#include "qpdf_page.h"

namespace orvel::pdf {

namespace {

// "M.m" as the versions the export knows; versions past 2.0 read as 2.0,
// the highest there is to compare with.
PdfVersion version_of(const std::string& text) {
  int major = 0, minor = 0;
  std::size_t dot = text.find('.');
  if (dot == std::string::npos || dot == 0 || dot > 3) return PdfVersion::Pdf14;
  for (std::size_t i = 0; i < dot; ++i) {
    if (text[i] < '0' || text[i] > '9') return PdfVersion::Pdf14;
    major = major * 10 + (text[i] - '0');
  }
  if (dot + 1 < text.size() && text[dot + 1] >= '0' && text[dot + 1] <= '9') minor = text[dot + 1] - '0';
  if (major >= 2) return PdfVersion::Pdf20;
  if (major < 1 || minor <= 4) return PdfVersion::Pdf14;
  if (minor == 5) return PdfVersion::Pdf15;
  if (minor == 6) return PdfVersion::Pdf16;
  return PdfVersion::Pdf17;
}

}  // namespace

EmbeddedPdfResult read_embedded_pdf_page(std::span<const std::uint8_t> bytes, std::uint64_t page_index) {
  qpdf_adapter::PageObjects read = qpdf_adapter::read_page_objects(bytes.data(), bytes.size(), page_index);
  if (!read.error.empty()) return support::err(std::move(read.error));
  auto page = std::make_shared<EmbeddedPdfPage>();
  page->version = version_of(read.version);
  page->page_count = read.page_count;
  page->page_index = page_index;
  page->objects = std::move(read.objects);
  for (int i = 0; i < 4; ++i) page->view[i] = read.view[i];
  return std::shared_ptr<const EmbeddedPdfPage>(std::move(page));
}

}  // namespace orvel::pdf
