// The HTML compile: the main source of a World into one HTML document. The
// source is evaluated once, with the `html` module in the global scope; its
// content, with a footnote container appended, is realized for a document
// under the HTML target and converted into HTML nodes up to five times,
// each run reading the introspector of the one before, until a run asks
// nothing that its own introspector answers differently. The attempts, the
// stability check and the explanation of a document that never settles are
// the paged compile's.
//
// Contract: as `compile_document` (compile.h): a compile runs on the
// caller's thread and keeps nothing but the memo caches' entries; errors
// stop it, of equal errors only the first is kept, and the warnings are the
// stable run's, each once.
#pragma once

#include <optional>

#include "orvel-html/html_document.h"
#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/world.h"

namespace orvel {

struct HtmlCompileOutcome {
  library::SourceResult<html::HtmlDocument> output;
  std::vector<library::Diagnostic> warnings;
  // How many runs converted the document (0 when none did).
  size_t attempts = 0;
};

HtmlCompileOutcome compile_html_document(const library::World& world,
                                         std::optional<library::SpanBits> traced = std::nullopt);

}  // namespace orvel
