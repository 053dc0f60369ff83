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

namespace introspect_build {
struct PageFinds;
}

// What the build takes from one finished page, found apart from the other
// pages (on the thread that made the page's frame, say) before the page's
// number is known.
class PageFindings {
 public:
  PageFindings();
  PageFindings(PageFindings&&) noexcept;
  PageFindings& operator=(PageFindings&&) noexcept;
  ~PageFindings();

  // What the walk found, never written after it: none for findings made
  // empty.
  const std::shared_ptr<const introspect_build::PageFinds>& finds() const { return finds_; }

 private:
  explicit PageFindings(std::shared_ptr<const introspect_build::PageFinds> finds);
  friend PageFindings find_on_page(const library::Frame& frame, const FrameTagIndex* body);
  friend PageFindings find_on_shared_page(const library::Frame& frame,
                                          const std::shared_ptr<const FrameTagIndex>& body);
  std::shared_ptr<const introspect_build::PageFinds> finds_;
};

// The findings of a page whose frame is `frame` and whose body `body`
// indexes (or none). They point into the frame's items and the index,
// which must outlive them.
PageFindings find_on_page(const library::Frame& frame, const FrameTagIndex* body);
// The same for a frame whose items others hold too (a page the memo gave
// again): the walk of that very frame and index is kept, and the findings
// share it.
PageFindings find_on_shared_page(const library::Frame& frame,
                                 const std::shared_ptr<const FrameTagIndex>& body);

library::Rc<library::DocumentIntrospector> build_document_introspector(
    std::span<const library::Page> pages);
// The same, with each page's body read from its index where one is given
// and describes the body's list (the result does not differ).
library::Rc<library::DocumentIntrospector> build_document_introspector(
    std::span<const library::Page> pages,
    std::span<const std::shared_ptr<const FrameTagIndex>> bodies);

// The same, with the findings made ahead for the pages that have them
// (taken from `found_ahead`, by page); they must be those of the page's
// frame and body as given here. The other pages are walked here.
library::Rc<library::DocumentIntrospector> build_document_introspector(
    std::span<const library::Page> pages,
    std::span<const std::shared_ptr<const FrameTagIndex>> bodies,
    std::span<PageFindings> found_ahead);

// The same for pages that stay alive and unchanged in `pages` (a finished
// document's): the introspector holds the list and the indices instead of
// each page's items.
library::Rc<library::DocumentIntrospector> build_document_introspector(
    const std::shared_ptr<const std::vector<library::Page>>& pages,
    std::vector<std::shared_ptr<const FrameTagIndex>> bodies, std::span<PageFindings> found_ahead);

}  // namespace orvel::layout
