// The export's view of a laid-out document: its pages, its headings (with
// their positions, from the document's introspector) and its metadata.
#pragma once

#include "orvel-library/layout/paged_document.h"
#include "orvel-pdf/export_input.h"

namespace orvel::pdf {

// Auto fills become none (the page is left unpainted); numbering functions
// are kept as such, their text unknown here.
ExportDocument export_document_from_paged(const library::PagedDocument& document);

}  // namespace orvel::pdf
