// Page runs: a stretch of a document laid out with one set of page
// properties into pages that do not yet know their page number. The run's
// page geometry (size, margins, bleed, binding, columns) comes from its
// page-wide styles; its children flow over page-sized regions without end,
// and every frame of the flow becomes one page with its four marginals.
//
// Contract: `lay_out_page_run` is memoized process-wide, keyed by the
// routine table, each child's content and chain and the initial chain;
// the world, the introspector, the traced-value request, the route and the
// run's locator are tracked, and sink writes are made again on reuse. The
// same run is therefore reused when only its place in the document moved.
// Everything that depends on the physical page number (the inside and
// outside sides, the page counter) is left to finalization.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "orvel-layout/pages/tag_index.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/realization.h"
#include "orvel-library/introspection/numbering.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/layout/locator.h"
#include "orvel-library/layout/margin.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/layout/sides.h"

namespace orvel::layout {

// One page as a run lays it out. Margins and bleed are left, top, right,
// bottom; with the two-sided flag left is the inside and right the outside
// until finalization knows the page's side.
struct LaidOutPage {
  library::Frame inner;
  // The body's tags and links, found where the page is laid out, so they
  // are kept with it when a later layout reuses the page.
  std::shared_ptr<const FrameTagIndex> inner_tags;
  std::optional<library::Frame> header, footer, background, foreground;
  library::Smart<library::OptionalPaint> fill = library::Smart<library::OptionalPaint>::auto_();
  std::optional<library::Numbering> numbering;
  library::Value supplement;  // content
  library::Sides<double> margin, bleed;
  bool two_sided = false;
  bool bleed_two_sided = false;
  library::PageBinding binding = library::PageBinding::Left;
  // Whether a part may hold an update of the page counter: found where the
  // page is laid out, so finalization walks only the pages that do.
  bool page_updates = true;
};

library::SourceResult<std::vector<LaidOutPage>> lay_out_page_run(
    library::EngineContext& engine, std::span<const library::ContentStylePair> children,
    const library::Locator& locator, library::StyleChain initial);

// The styles that hold for the whole run: the top-level properties of the
// chain its children share that the initial chain shares too, and its
// top-level show rules. One list, no parent.
library::Styles page_wide_styles(std::span<const library::ContentStylePair> children,
                                 const library::StyleChain& initial);

}  // namespace orvel::layout
