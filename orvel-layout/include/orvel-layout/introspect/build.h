// The introspector of a paged document, built from its finished pages:
// every introspectable element with the page and point where it starts,
// the link targets, and each page's numbering and supplement.
//
// Contract: a pure function of the pages. Elements are listed in the order
// their start tags are met, page by page and item by item, except that
// what a group laid out for another element (a float, a footnote) follows
// that element directly; such content whose element never starts on any
// page is not listed. An element met again (a repeated header) counts at
// its first start only; tags that take no part in introspection leave no
// trace.
#pragma once

#include <memory>
#include <span>

#include "orvel-layout/pages/tag_index.h"
#include "orvel-library/introspection/document_introspector.h"
#include "orvel-library/layout/paged_document.h"

namespace orvel::layout {

library::Rc<library::DocumentIntrospector> build_document_introspector(
    std::span<const library::Page> pages);
// The same, with each page's body read from its index where one is given
// and describes the body's list (the result does not differ).
library::Rc<library::DocumentIntrospector> build_document_introspector(
    std::span<const library::Page> pages,
    std::span<const std::shared_ptr<const FrameTagIndex>> bodies);

}  // namespace orvel::layout
