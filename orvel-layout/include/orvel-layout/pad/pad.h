// Padding and columns: the block routines of the `pad` and `columns`
// elements. Both adapt the regions and hand the body to region layout.
//
//   FrameList frames = *lay_out_pad(elem, engine, locator, styles, regions);
//
// Contract: a pad shrinks every region by its sides, lays the body out and
// grows each frame back, so a side given as a ratio is a ratio of the padded
// size. Ratios of one axis adding up to 100% or more would make that growth
// infinite or negative: the pad fails with "padding ratios must add up to
// less than 100%" at the element before anything is laid out. Zero padding
// hands the body's frames back untouched. Columns forward their count and
// resolved gutter; body layout errors are returned unchanged.
#pragma once

#include "orvel-layout/flow/region.h"

namespace orvel::layout {

SourceResult<FrameList> lay_out_pad(const ContentValue& elem, EngineContext& engine,
                                    const Locator& locator, StyleChain styles,
                                    const Regions& regions);

SourceResult<FrameList> lay_out_columns(const ContentValue& elem, EngineContext& engine,
                                        const Locator& locator, StyleChain styles,
                                        const Regions& regions);

}  // namespace orvel::layout
