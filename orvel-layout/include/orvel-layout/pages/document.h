// Document layout: a whole document's content into numbered pages. The
// content is realized for a document, cut into page runs at page breaks,
// the runs are laid out in parallel, and the pages are joined in document
// order with blank pages for parity, finalized and indexed by the
// introspector the next compile attempt reads.
//
// Contract: memoized process-wide. The key hashes the routine table
// standing for the library, the content and the style chain; the world,
// the introspector, the traced-value request and the nesting route are
// tracked, and the sink's writes (the merges of every run's own sink
// included) are made again on reuse. Runs are independent: each has its
// own sink, and all of them are merged into the caller's sink in document
// order before any run's result is looked at, so the warnings of every run
// stay even when one fails; the first failing run in document order gives
// the error. The document always has at least one page.
#pragma once

#include "orvel-library/foundations/func.h"
#include "orvel-library/layout/paged_document.h"

namespace orvel::layout {

library::SourceResult<library::PagedDocument> lay_out_page_runs(
    library::EngineContext& engine, const library::ContentValue& content,
    library::StyleChain styles);

}  // namespace orvel::layout
