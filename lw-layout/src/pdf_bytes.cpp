/*
 * Exports a paged document as a tagged PDF held in memory. It converts the document to the
 * exporter's form, runs the export, and returns the bytes or the joined diagnostic messages as one
 * error string.
 */
#include "lw-layout/pdf_bytes.h"

#include "orvel-pdf/document_to_pdf.h"
#include "orvel-pdf/export_options.h"
#include "orvel-pdf/paged_input.h"
#include "orvel/compile.h"

namespace lw::layout {

support::Result<std::string, std::string> export_pdf_bytes(
    const orvel::library::PagedDocument& document) {
  orvel::pdf::PdfExportOptions options;
  options.creator = {orvel::pdf::Creator::Text, "Larkwell Studio"};
  options.tagged = true;
  auto bytes =
      orvel::pdf::document_to_pdf(orvel::pdf::export_document_from_paged(document), options);
  if (!bytes) return support::err(orvel::join_diagnostic_messages(bytes.error()));
  return std::move(*bytes);
}

}  // namespace lw::layout
