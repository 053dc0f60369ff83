// The writer's errors as engine diagnostics: the message, span and hints of
// every validation error kind, and one diagnostic for each other writer
// error (a validation failure gives one per violation).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "orvel-library/foundations/diag.h"
#include "orvel-pdf/export_context.h"
#include "orvel-pdf/validation.h"
#include "orvel-pdf/writer_error.h"

namespace orvel::pdf {

// "font `\"Family\"`", or "a font" without one.
std::string font_description(const std::optional<std::string_view>& family);

library::Diagnostic validation_error_to_diagnostic(const ExportContext& ctx, const PdfStandards& standards,
                                                   const ValidationError& error, PdfVersion version);

library::DiagList writer_error_to_diagnostics(const ExportContext& ctx, const WriterError& error);

// "internal error: {} (occurred at file:line:column)" with the bug hint, at
// the detached span.
library::DiagList internal_error(std::string_view message, std::string_view where);

}  // namespace orvel::pdf
