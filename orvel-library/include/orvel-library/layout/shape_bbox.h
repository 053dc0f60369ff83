// The box a shape covers, with or without its stroke: what exporters size
// gradients and tilings by.
//
// Contract: the box is (minimum corner, maximum corner) in the shape's own
// coordinates. A line reaches from the origin to its point; stroked, it is
// the box of the segment stroked with the stroke's thickness and cap
// (round join, no dash). A rectangle's box is widened by half the stroke's
// thickness on every side. A curve's box is exact unstroked and, stroked,
// encloses its outline with its joins, caps, miter limit and dashes within
// `kStrokeTolerance`. The stroke counts only when the shape has one and
// `include_stroke` is set. No coordinate of the result is NaN. Pure.
#pragma once

#include <utility>

#include "orvel-library/layout/frame_item.h"

namespace orvel::library {

std::pair<Point, Point> shape_bbox(const Shape& shape, bool include_stroke);

}  // namespace orvel::library
