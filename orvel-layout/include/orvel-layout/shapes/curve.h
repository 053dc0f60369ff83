// Curves and polygons laid out: one shape in a frame anchored at the
// origin, as large as the furthest point reached (moves, end points and the
// extremes of cubic segments), never below zero; parts at negative
// coordinates reach outside the frame. Quadratic segments become cubics;
// missing control points come from the current point, the end point or the
// mirror of the previous control point.
//
// Contract: pure; fails with "cannot create curve with infinite size" or
// "cannot create polygon with infinite size" at the element. Without a
// fill, an auto stroke is 1pt black; with one, there is no stroke.
#pragma once

#include <optional>

#include "orvel-layout/flow/region.h"
#include "orvel-library/visualize/shape_stroke.h"

namespace orvel::layout {

SourceResult<Frame> lay_out_curve(const ContentValue& elem, EngineContext& engine,
                                  const Locator& locator, StyleChain styles,
                                  const LayoutRegion& region);
SourceResult<Frame> lay_out_polygon(const ContentValue& elem, EngineContext& engine,
                                    const Locator& locator, StyleChain styles,
                                    const LayoutRegion& region);

// An outline's stroke: auto is the default stroke unless the shape is
// filled, none is none, a stroke has its lengths resolved and its unset
// parts from the default.
std::optional<library::FixedStroke> shape_stroke_of(const library::ShapeStroke& stroke,
                                                    bool filled, const StyleChain& styles);

}  // namespace orvel::layout
