// Page finalization: a laid-out page becomes a finished page once its
// physical position in the document is known. Pages are finalized one by
// one, in physical order, on the thread that joins the runs; their frames
// may be assembled ahead, where the runs are laid out.
#pragma once

#include <cstdint>
#include <optional>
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

// A page's frame assembled before the page's place is known, on the thread
// that laid the page out, for the side a guessed physical number puts it
// on: the bit patterns of the body's horizontal place and the left bleed
// it was assembled with, which are all the side changes.
struct AssembledAhead {
  uint64_t x = 0;
  uint64_t bleed_left = 0;
  library::Frame frame;
  bool taken = false;  // set when finalization took the frame
};

// Whether any part of the page holds a tag that starts an update of the
// page counter, read from the body's index where it describes the body.
bool has_page_counter_updates(const LaidOutPage& page);

// The frame `finalize_page` assembles for `page` as the page with physical
// number `physical` and no pending tags; nothing when its size is not
// finite. A pure function of the page and the number's parity.
std::optional<AssembledAhead> assemble_page_ahead(const LaidOutPage& page, uint64_t physical);

// Chooses the inside and outside sides, assembles the page frame (pending
// tags at its origin, then background, header, body, footer, foreground),
// applies the page-counter updates found on it and numbers it. The pending
// tags are moved into the page. Fails with "page size must be finite" when
// the page and its margins do not add up to a finite size, and with the
// errors of a failing counter update. A frame assembled ahead is taken
// (and marked so) when it was made for the side the page turns out to lie
// on and no tags are pending; the page is the same either way.
library::SourceResult<library::Page> finalize_page(library::EngineContext& engine,
                                                   PageCounter& counter,
                                                   std::vector<library::Tag>& pending,
                                                   LaidOutPage page, library::SpanBits span,
                                                   AssembledAhead* ahead = nullptr);

}  // namespace orvel::layout
