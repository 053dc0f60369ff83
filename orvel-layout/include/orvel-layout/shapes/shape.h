// The closed shapes: rect, square, ellipse and circle laid out by one
// routine. The body (if any) is laid out inside the inset and the frame
// grown around it; without a body the shape is 45pt × 30pt (square ones
// 30pt), capped by the region. The fill and strokes go behind the content.
// Square shapes choose one side length; elliptical ones add 1/2 − √2/4 of
// the side to every inset so the body stays inside the curve.
//
// Contract: pure; body errors are returned unchanged. Inset ratios that add
// up to 100% or more on an axis fail with "inset ratios must add up to less
// than 100%" at the element, before the body is laid out. The size of the
// shape element itself reaches these routines only as a region that
// expands on that axis.
#pragma once

#include <optional>

#include "orvel-layout/flow/decoration.h"
#include "orvel-layout/flow/region.h"

namespace orvel::layout {

enum class ShapeKind : uint8_t { Square = 0, Rect = 1, Circle = 2, Ellipse = 3 };

// `stroke` none is auto: the default stroke on every side unless filled.
SourceResult<Frame> lay_out_shape(EngineContext& engine, const Locator& locator,
                                  StyleChain styles, const LayoutRegion& region, ShapeKind kind,
                                  const std::optional<ContentValue>& body,
                                  const std::optional<library::Paint>& fill,
                                  const std::optional<FixedSides>& stroke,
                                  const ResolvedSides& inset, const ResolvedSides& outset,
                                  const ResolvedCorners& radius, library::SpanBits span);

SourceResult<Frame> lay_out_rect(const ContentValue& elem, EngineContext& engine,
                                 const Locator& locator, StyleChain styles,
                                 const LayoutRegion& region);
SourceResult<Frame> lay_out_square(const ContentValue& elem, EngineContext& engine,
                                   const Locator& locator, StyleChain styles,
                                   const LayoutRegion& region);
SourceResult<Frame> lay_out_ellipse(const ContentValue& elem, EngineContext& engine,
                                    const Locator& locator, StyleChain styles,
                                    const LayoutRegion& region);
SourceResult<Frame> lay_out_circle(const ContentValue& elem, EngineContext& engine,
                                   const Locator& locator, StyleChain styles,
                                   const LayoutRegion& region);

}  // namespace orvel::layout
