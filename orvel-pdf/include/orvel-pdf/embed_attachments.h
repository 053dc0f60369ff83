// The placed `attach` elements of a document become embedded files of the
// writer, each under its resolved path; whether the chosen standards allow
// them is the writer's validation to say.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "orvel-library/foundations/diag.h"
#include "orvel-pdf/export_context.h"

namespace orvel::pdf {

// "invalid mime type" for a MIME type that is not one "/" between two
// non-empty parts of ASCII letters, digits, "+", "-" and "."; "attempted
// to attach file NAME twice" for a second file of one name. Files are
// compressed unless their first bytes show an archive or media format.
library::SourceResult<void> embed_attachments(ExportContext& ctx, PdfDocument& writer);

bool validate_mime_type(std::string_view text);

// Whether the bytes are in a compressed format (archives, audio, video)
// that compressing again would not shrink: the first signature of a fixed
// table that matches decides.
bool sniff_precompressed(std::span<const std::uint8_t> data);

}  // namespace orvel::pdf
