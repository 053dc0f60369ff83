// A laid-out paged document: its finished pages in physical order, the
// document's metadata and the introspector built from the pages. Page
// layout makes it; the compile pipeline and the exporters read it without
// depending on the layout library.
//
// Contract: a PagedDocument is immutable once made. Its page list and its
// introspector are shared, counted and read by any number of threads;
// copying a document copies the metadata and shares the rest. Every
// document page layout makes has at least one page.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "orvel-library/foundations/realization.h"
#include "orvel-library/introspection/document_introspector.h"
#include "orvel-library/introspection/numbering.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/layout/sides.h"

namespace orvel::library {

// One finished page: the full page frame (body and marginals placed, its
// size the page's), the fill as set (auto is the exporter's to decide), the
// numbering and supplement in force, the bleed after the inside/outside
// swap of its side, and the logical page number shown to the reader.
struct Page {
  Frame frame;
  Smart<OptionalPaint> fill = Smart<OptionalPaint>::auto_();
  std::optional<Numbering> numbering;
  Value supplement;  // content
  Sides<double> bleed;
  uint64_t number = 1;
};

struct PagedDocument {
  DocumentInfo info;
  std::shared_ptr<const std::vector<Page>> pages;
  Rc<DocumentIntrospector> introspector;

  size_t page_count() const { return pages ? pages->size() : 0; }
};

}  // namespace orvel::library
