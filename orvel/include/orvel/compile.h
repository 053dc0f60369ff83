// The compile loop: the main source of a World into a laid-out paged
// document. The source is evaluated once; its content is laid out up to
// five times, each layout reading the introspector of the one before (the
// first reads the empty introspector), until a layout asks nothing that its
// own document answers differently. A document that never settles is
// returned after the fifth layout, with warnings that say what kept
// changing.
//
// Contract: a compile runs on the caller's thread (layout spreads page runs
// over its pool) and keeps nothing but the memo caches' entries. Errors
// stop it: a main file that cannot be loaded, evaluation's errors (no
// layout runs), a layout's errors, or the delayed errors left when the loop
// ends. Of errors with equal span and message only the first is kept; the
// warnings are the run's, each span and message once, without those of
// layouts that were laid out again.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/layout/paged_document.h"

namespace orvel {

inline constexpr size_t kMaxLayouts = 5;
// Where the convergence warning sends readers.
inline constexpr std::string_view kConvergenceHelp =
    "https://docs.larkwell.studio/orvel/convergence";

struct CompileOutcome {
  library::SourceResult<library::PagedDocument> output;
  std::vector<library::Diagnostic> warnings;
  // How many layouts ran (0 when none did).
  size_t layouts = 0;
};

// `traced` asks for the values evaluated at one span; they are not part of
// the outcome.
CompileOutcome compile_document(const library::World& world,
                                std::optional<library::SpanBits> traced = std::nullopt);

// One layout of the content under the chain: page layout, or a stand-in
// that lets the loop be exercised on its own.
using PageLayout = std::function<library::SourceResult<library::PagedDocument>(
    library::EngineContext&, const library::ContentValue&, library::StyleChain)>;

CompileOutcome compile_document_with(const library::World& world,
                                     std::optional<library::SpanBits> traced,
                                     const PageLayout& layout);

// The messages alone, joined with "; ".
std::string join_diagnostic_messages(std::span<const library::Diagnostic> diagnostics);

}  // namespace orvel
