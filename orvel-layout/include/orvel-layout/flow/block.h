// Block layout: one block element sized, padded by its inset, clipped and
// decorated, in one region (one frame) or over several (one frame per
// region it occupies, a fixed height spread over them).
//
// Contract: pure functions of their inputs; the caching is the flow's
// child layout's. A body's error is returned unchanged and nothing partial
// is. A height that does not resolve to a finite length fails with "block
// height must be finite", inset ratios of 100% or more on one axis with
// "inset ratios must add up to less than 100%", both at the block's span.
#pragma once

#include <vector>

#include "orvel-layout/flow/block_height.h"
#include "orvel-layout/flow/decoration.h"
#include "orvel-layout/flow/region.h"

namespace orvel::library {
struct SideStroke;  // layout/sides_stroke.h
}  // namespace orvel::library

namespace orvel::layout {

SourceResult<Frame> lay_out_single_block(const library::Value& block, EngineContext& engine,
                                         const Locator& locator, StyleChain styles,
                                         const LayoutRegion& region);
SourceResult<FrameList> lay_out_breakable_block(const library::Value& block,
                                                EngineContext& engine, const Locator& locator,
                                                StyleChain styles, const Regions& regions);

// Unset and none sides draw nothing; set sides are fixed from the default
// stroke (black, 1pt).
FixedSides resolve_sides_stroke(const library::Sides<library::SideStroke>& strokes,
                                const library::StyleChain& styles);

}  // namespace orvel::layout
