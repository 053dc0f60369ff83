// Realization: evaluated content and the style chain in force into the flat
// list of (content, chain) pairs that layout consumes. Show rules apply
// here; paragraphs, lists and cite groups come to exist here; set rules that
// only make sense at the top of a document (page, document) take effect or
// are refused here; regex show rules cut text and spaces collapse.
//
// Contract: `realize` has the signature of the `realize` slot of Routines
// and is reached through it. The pairs point into `content`, `styles` and
// `arena` (see foundations/realization.h); the caller keeps all three
// alive while it reads them. On failure nothing of the output is kept and
// the payload may be partly written. Errors of a show rule's own
// transformation do not fail realization: they go to the engine's sink as
// delayed errors and the rule shows as nothing. One realization runs on one
// thread with exclusive use of the engine context, the locator and the
// arena; realizations with separate ones may run at once.
#pragma once

#include <vector>

#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/realization.h"

namespace orvel::realize {

library::SourceResult<std::vector<library::ContentStylePair>> realize(
    library::RealizationKind kind, void* payload, library::EngineContext& engine,
    library::SplitLocator& locator, library::RealizationArena& arena,
    const library::ContentValue& content, library::StyleChain styles);

}  // namespace orvel::realize
