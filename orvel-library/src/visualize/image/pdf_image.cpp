/*
 * Reads PDF bytes into a record of page boxes, rotations and an optional-content flag, and turns
 * one page of that record into a sized image. The facts come from the qpdf adapter, and
 * pdf_page_size measures the chosen page. Both cached functions key on the hash of the bytes, not
 * on the object holding them.
 */
#include "orvel-library/visualize/image/pdf_image.h"

#include <cmath>
#include <limits>

#include "orvel-library/foundations/hash.h"
#include "orvel-utils/memo.h"
#include "qpdf_facts.h"

namespace orvel::library {

namespace {

// Brings any multiple of 90 into 0 to 270 and treats other angles as no rotation: -90 gives 270,
// 450 gives 90, 45 gives 0.
uint32_t rotation_of(long long rotate) {
  long long r = rotate % 360;
  if (r < 0) r += 360;
  return r % 90 == 0 ? static_cast<uint32_t>(r) : 0;
}

PdfBox box_of(const double b[4]) { return {b[0], b[1], b[2], b[3]}; }

}  // namespace

PdfLoadResult load_pdf_document(const Rc<ByteSource>& data) {
  auto bytes = data->bytes();
  qpdf_adapter::DocumentFacts facts = qpdf_adapter::read_document_facts(bytes.data(), bytes.size());
  if (facts.status == qpdf_adapter::DocumentFacts::Encrypted) return support::err(PdfLoadFailure::Encrypted);
  if (facts.status != qpdf_adapter::DocumentFacts::Ok) return support::err(PdfLoadFailure::Malformed);
  auto doc = make_rc<PdfDocument>();
  doc->data = data;
  doc->pages.reserve(facts.pages.size());
  for (const qpdf_adapter::PageFacts& p : facts.pages)
    doc->pages.push_back({box_of(p.media), box_of(p.crop), rotation_of(p.rotate)});
  doc->optional_content = facts.optional_content;
  return doc;
}

PdfLoadResult load_pdf_document_cached(const Rc<ByteSource>& data) {
  static utils::MemoCache<PdfLoadResult> cache("load_pdf_document");
  Hash128 key = utils::hash128([&](Hasher& h) { h.write_hash(bytes_hash(*data)); });
  return utils::memoized(cache, key, [&] { return load_pdf_document(data); });
}

PdfPageSize pdf_page_size(const PdfDocument::Page& page) {
  // The larger lower side and the smaller upper one; fmax and fmin let a
  // NaN side yield to the other box's.
  double left = std::fmax(page.media.x0, page.crop.x0), right = std::fmin(page.media.x1, page.crop.x1);
  double bottom = std::fmax(page.media.y0, page.crop.y0), top = std::fmin(page.media.y1, page.crop.y1);
  // Boxes that don't overlap give zero, not a negative side: left 700 and right 600 make 700 - 700
  // = 0.
  double width = std::fmax(right, left) - left, height = std::fmax(top, bottom) - bottom;
  constexpr float kTiny = 0.000244140625f;
  float w = static_cast<float>(width), h = static_cast<float>(height);
  // A page without any box measures NaN: it is empty too.
  PdfPageSize size{595.27557f, 841.88977f};
  // One unusable side discards both and leaves the A4 default in points. Usable sides are at least
  // 1, so 0.5 by 200 becomes 1 by 200.
  if (std::isfinite(w) && std::isfinite(h) && std::fabs(w) > kTiny && std::fabs(h) > kTiny)
    size = {std::fmax(w, 1.0f), std::fmax(h, 1.0f)};
  // Done last, so the default size turns with the page too.
  if (page.rotation == 90 || page.rotation == 270) std::swap(size.width, size.height);
  return size;
}

Rc<PdfImage> pdf_page_image_cached(const Rc<PdfDocument>& document, uint64_t page_index) {
  static utils::MemoCache<Rc<PdfImage>> cache("pdf_page_image");
  Hash128 key = utils::hash128([&](Hasher& h) {
    h.write_hash(bytes_hash(*document->data));
    h.write_u64(page_index);
  });
  return utils::memoized(cache, key, [&]() -> Rc<PdfImage> {
    // The index counts from zero, and one past the end yields a null image that the caller must
    // check for. A page number of 0 less one wraps to the largest uint64_t and ends here too.
    if (page_index >= document->pages.size()) return {};
    auto image = make_rc<PdfImage>();
    image->document = document;
    image->page_index = page_index;
    PdfPageSize size = pdf_page_size(document->pages[page_index]);
    image->width = size.width;
    image->height = size.height;
    return image;
  });
}

}  // namespace orvel::library
