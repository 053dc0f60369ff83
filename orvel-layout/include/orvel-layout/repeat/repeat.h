// Layouts that depend on the space they are given: `repeat` fills the
// region's width with copies of its body (dot leaders), `layout` calls a
// user function with the size of the enclosing container and lays out what
// it returns.
//
// Contract: a repeat places at most 1000 copies and fails with "repeat with
// no size restrictions" at the element when the region's width or the
// body's height is infinite. Body layout errors and errors of the called
// function are returned unchanged.
#pragma once

#include "orvel-layout/flow/region.h"

namespace orvel::layout {

inline constexpr size_t kMaxRepeatCopies = 1000;

SourceResult<Frame> lay_out_repeat(const ContentValue& elem, EngineContext& engine,
                                   const Locator& locator, StyleChain styles,
                                   const LayoutRegion& region);

// The function receives a dictionary of the first region's width and its
// full height; a value that is not content is shown as text.
SourceResult<FrameList> lay_out_layout_elem(const ContentValue& elem, EngineContext& engine,
                                            const Locator& locator, StyleChain styles,
                                            const Regions& regions);

}  // namespace orvel::layout
