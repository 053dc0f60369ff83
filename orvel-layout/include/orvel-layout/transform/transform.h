// Transform layouts: move shifts the laid-out items; scale, rotate and skew
// apply an affine transform about an origin and, with `reflow`, lay the
// body out again so the surrounding layout sees the transformed bounding
// box.
//
// Contract: pure; body errors are returned unchanged. A scale with both
// axes auto fails with "x and y cannot both be auto" at the element. A
// scale factor that comes out non-finite (a length over a body of no
// natural size) counts as 100% on its axis, so no infinity reaches the
// drawing.
#pragma once

#include "orvel-layout/flow/region.h"
#include "orvel-library/layout/align.h"
#include "orvel-library/layout/geometry.h"

namespace orvel::layout {

struct BoundingBox {
  library::Point offset;  // moves the box's top-left corner to the origin
  library::Size size;
};
BoundingBox transformed_bounding_box(library::Size size, const library::Transform& t);

struct TransformOrigin {
  library::FixedAlignment x = library::FixedAlignment::Center;
  library::FixedAlignment y = library::FixedAlignment::Center;
};

// `measure` is the region of the reflow's measuring pass, read only when reflowing.
SourceResult<Frame> lay_out_transformed(EngineContext& engine, const Locator& locator,
                                        const LayoutRegion& region, library::Size measure,
                                        StyleChain styles, const ContentValue& body,
                                        const library::Transform& transform,
                                        TransformOrigin origin, bool reflow,
                                        bool keep_baseline);

SourceResult<Frame> lay_out_move(const ContentValue& elem, EngineContext& engine,
                                 const Locator& locator, StyleChain styles,
                                 const LayoutRegion& region);
SourceResult<Frame> lay_out_scale(const ContentValue& elem, EngineContext& engine,
                                  const Locator& locator, StyleChain styles,
                                  const LayoutRegion& region);
SourceResult<Frame> lay_out_rotate(const ContentValue& elem, EngineContext& engine,
                                   const Locator& locator, StyleChain styles,
                                   const LayoutRegion& region);
SourceResult<Frame> lay_out_skew(const ContentValue& elem, EngineContext& engine,
                                 const Locator& locator, StyleChain styles,
                                 const LayoutRegion& region);

}  // namespace orvel::layout
