// The line element laid out: one stroked line in a frame as large as the
// line's far ends (never below zero), with relative coordinates taken
// against the region's size.
//
// Contract: pure; fails with "cannot create line with infinite length" at
// the element when an absolute part makes the size infinite.
#pragma once

#include "orvel-layout/flow/region.h"

namespace orvel::layout {

SourceResult<Frame> lay_out_line(const ContentValue& elem, EngineContext& engine,
                                 const Locator& locator, StyleChain styles,
                                 const LayoutRegion& region);

}  // namespace orvel::layout
