// PDF pages as pictures: a PDF file read once per distinct content into
// what layout and the exporters need of it (its pages' boxes and rotation,
// whether it has optional content), and one page of it as a picture with
// its size in points.
//
// Contract: the reader never throws; it fails with `PdfLoadFailure` only,
// and every encrypted file is the encryption failure, even one whose user
// password is empty. Documents and pages are immutable and shared, cached
// for the process by the bytes' content hash (and the page index), failures
// included, and safe to use from any thread. The parsed document itself is
// not kept: the PDF export reads the bytes again for the pages it embeds.
#pragma once

#include <cstdint>

#include "orvel-library/visualize/image/image.h"
#include "support/result.h"

namespace orvel::library {

enum class PdfLoadFailure : uint8_t { Encrypted, Malformed };

using PdfLoadResult = support::Result<Rc<PdfDocument>, PdfLoadFailure>;
PdfLoadResult load_pdf_document_cached(const Rc<ByteSource>& data);
PdfLoadResult load_pdf_document(const Rc<ByteSource>& data);

// Null when the document has no page of that index.
Rc<PdfImage> pdf_page_image_cached(const Rc<PdfDocument>& document, uint64_t page_index);

// What makes two PDF pictures the same page: the bytes' content hash and
// the page index.
void hash_pdf_identity(const PdfImage& pdf, Hasher& h);

// The visible part of a page (media box within crop box) in points, an
// empty one as A4, with the sides exchanged for a quarter turn.
struct PdfPageSize {
  float width = 0, height = 0;
};
PdfPageSize pdf_page_size(const PdfDocument::Page& page);

}  // namespace orvel::library
