// qpdf's own smart pointer is std::shared_ptr in the API used here.
#define POINTERHOLDER_TRANSITION 4
#include "qpdf_facts.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cmath>
#include <exception>
#include <limits>

namespace orvel::library::qpdf_adapter {

namespace {

// A box that is not a rectangle becomes four NaN values. Otherwise the corners are sorted, since a
// PDF rectangle may name either pair of opposite corners: [612 792 0 0] comes out as 0, 0, 612,
// 792.
void box_of(QPDFObjectHandle box, double out[4]) {
  if (!box.isRectangle()) {
    for (int i = 0; i < 4; ++i) out[i] = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
  out[0] = std::fmin(r.llx, r.urx), out[1] = std::fmin(r.lly, r.ury);
  out[2] = std::fmax(r.llx, r.urx), out[3] = std::fmax(r.lly, r.ury);
}

}  // namespace

DocumentFacts read_document_facts(const std::uint8_t* data, std::size_t size) {
  DocumentFacts facts;
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("image.pdf", reinterpret_cast<const char*>(data), size);
    // Even an empty user password counts: such files are refused.
    if (pdf.isEncrypted()) {
      facts.status = DocumentFacts::Encrypted;
      return facts;
    }
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
      PageFacts p;
      // getAttribute walks up the page tree for these inheritable keys.
      box_of(page.getAttribute("/MediaBox", false), p.media);
      box_of(page.getAttribute("/CropBox", false), p.crop);
      QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
      // A missing or non-integer /Rotate leaves the default of 0. The value is passed on as
      // written, so it may be negative or above 360.
      if (rotate.isInteger()) p.rotate = rotate.getIntValue();
      facts.pages.push_back(p);
    }
    facts.optional_content = pdf.getRoot().hasKey("/OCProperties");
    // Set last: until the reads above have succeeded, the status is still the default Malformed.
    facts.status = DocumentFacts::Ok;
  } catch (const QPDFExc& e) {
    // An exception part way through the page loop leaves some pages already stored; they are
    // dropped so that a failed result carries none.
    facts.pages.clear();
    facts.status = e.getErrorCode() == qpdf_e_password ? DocumentFacts::Encrypted : DocumentFacts::Malformed;
  } catch (const std::exception&) {
    facts.pages.clear();
    facts.status = DocumentFacts::Malformed;
  }
  return facts;
}

}  // namespace orvel::library::qpdf_adapter
