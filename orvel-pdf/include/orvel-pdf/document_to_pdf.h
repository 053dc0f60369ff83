// The PDF export: a laid-out document and the options in, the file's bytes
// or the errors that stopped it out. Never partial bytes.
#pragma once

#include <string>

#include "orvel-library/foundations/diag.h"
#include "orvel-pdf/export_input.h"
#include "orvel-pdf/export_options.h"

namespace orvel::pdf {

// `jobs` is the writer's number of parallel compression jobs (0: the pool).
library::SourceResult<std::string> document_to_pdf(const ExportDocument& document,
                                                   const PdfExportOptions& options, unsigned jobs = 0);

}  // namespace orvel::pdf
