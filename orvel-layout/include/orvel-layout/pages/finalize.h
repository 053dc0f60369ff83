// Page finalization: a laid-out page becomes a finished page once its
// physical position in the document is known. Pages are finalized one by
// one, in physical order, on the thread that joins the runs.
#pragma once

#include <cstdint>
#include <vector>

#include "orvel-layout/pages/run.h"
#include "orvel-library/introspection/tag.h"
#include "orvel-library/layout/paged_document.h"

namespace orvel::layout {

// `physical` counts the pages made so far plus one and decides the side a
// page lies on; `logical` is the number shown, which page-counter updates
// on a page may set. Both start at 1 and saturate.
struct PageCounter {
  uint64_t physical = 1;
  uint64_t logical = 1;
};

// Chooses the inside and outside sides, assembles the page frame (pending
// tags at its origin, then background, header, body, footer, foreground),
// applies the page-counter updates found on it and numbers it. The pending
// tags are moved into the page. Fails with "page size must be finite" when
// the page and its margins do not add up to a finite size, and with the
// errors of a failing counter update.
library::SourceResult<library::Page> finalize_page(library::EngineContext& engine,
                                                   PageCounter& counter,
                                                   std::vector<library::Tag>& pending,
                                                   LaidOutPage page, library::SpanBits span);

}  // namespace orvel::layout
