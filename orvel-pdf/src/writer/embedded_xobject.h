// The objects of an embedded PDF page copied into the document under new
// numbers; the form XObject's reference is returned.
#pragma once

#include "orvel-pdf/embedded_pdf.h"
#include "orvel-pdf/objects.h"

namespace orvel::pdf {

Ref copy_embedded_objects(Objects& objects, const EmbeddedPdfPage& page);

}  // namespace orvel::pdf
