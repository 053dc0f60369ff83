#pragma once

#include <utility>

#include "orvel-library/layout/paged_document.h"

namespace orvel::svg::testing {

// A page around `frame`; without a fill unless asked, so that the SVG holds
// the frame's own items alone.
inline library::Page page_of(library::Frame frame, bool fill_none = true) {
  library::Page page;
  page.frame = std::move(frame);
  if (fill_none) page.fill.custom = library::OptionalPaint{};
  return page;
}

}  // namespace orvel::svg::testing
