// A page of another PDF file made ready for the writer: the page as a form
// XObject and every object reachable from it, read with qpdf and kept as
// PDF syntax with local numbers, so that any number of documents (on any
// thread) can copy it in with numbers of their own.
//
// Contract: reading never throws; qpdf's failures become the error text.
// A page index past the end is not an error here: the page then carries no
// objects, and the writer reports it when the page is drawn, as it does a
// file whose version is above the export's.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "orvel-pdf/embedded_object.h"
#include "orvel-pdf/standards.h"
#include "support/result.h"

namespace orvel::pdf {

struct EmbeddedPdfPage {
  PdfVersion version = PdfVersion::Pdf17;
  std::uint64_t page_count = 0;
  std::uint64_t page_index = 0;
  // objects[0] is the form XObject; empty when the index is past the end.
  std::vector<EmbeddedObject> objects;
  // The visible box in the form's outer space (after its /Matrix):
  // x0, y0, x1, y1.
  float view[4] = {0, 0, 0, 0};
};

using EmbeddedPdfResult = support::Result<std::shared_ptr<const EmbeddedPdfPage>, std::string>;
EmbeddedPdfResult read_embedded_pdf_page(std::span<const std::uint8_t> bytes, std::uint64_t page_index);

}  // namespace orvel::pdf
