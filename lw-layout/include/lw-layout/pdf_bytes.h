// The PDF of a laid-out document with the options the application always
// uses: every page, tagged, no identifier or timestamp, creator "Larkwell
// Studio", the exporter's default version and no conformance standard.
//
// Contract: reads the document only and keeps no state, so several exports
// may run at once. Failure is the export's diagnostics joined with "; "; no
// log line is written here, each caller words its own.
#pragma once

#include <string>

#include "orvel-library/layout/paged_document.h"
#include "support/result.h"

namespace lw::layout {

support::Result<std::string, std::string> export_pdf_bytes(
    const orvel::library::PagedDocument& document);

}  // namespace lw::layout
