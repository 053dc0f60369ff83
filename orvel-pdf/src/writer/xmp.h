// The XMP packet of the document's metadata stream, written by hand: the
// handful of Dublin Core, PDF, XMP basic, media management and PDF/A and
// PDF/UA identification properties a PDF needs, with no XMP toolkit behind.
#pragma once

#include <optional>
#include <string>

#include "orvel-pdf/document.h"

namespace orvel::pdf {

struct XmpInput {
  const Metadata* metadata = nullptr;
  PdfStandards standards;
  std::string producer;
  std::string document_id;  // hex, from the identifier or the body-independent inputs
};

std::string write_xmp(const XmpInput& in);

// "2024-05-06T07:08:09+02:00", down to the parts the date has.
std::string xmp_date(const PdfDate& d);
// "D:20240506070809+02'00'", down to the parts the date has.
std::string info_date(const PdfDate& d);

}  // namespace orvel::pdf
