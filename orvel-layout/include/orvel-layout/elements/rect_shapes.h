// The outline of a rectangle with rounded corners, as clipping takes it.
//
// Contract: pure; radii are taken as given (the caller clamps them).
#pragma once

#include <optional>
#include <vector>

#include "orvel-library/layout/frame.h"
#include "orvel-library/layout/sides.h"

namespace orvel::layout {

// A closed rectangle of `size` with per-corner radii (top-left, top-right,
// bottom-right, bottom-left), each at most half the smaller side.
library::Curve rounded_rect_curve(library::Size size, const library::Corners<double>& radius);

}  // namespace orvel::layout
