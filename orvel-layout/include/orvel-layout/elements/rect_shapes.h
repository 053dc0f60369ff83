// The shapes of a rectangle with a fill, per-side strokes and rounded
// corners, as backgrounds and shape elements draw it.
//
// Contract: pure; the shapes are returned back to front, positioned at the
// rectangle's top-left corner. Radii are taken as given (the caller clamps
// them). A rectangle whose four sides carry one stroke is one shape; other
// sides are drawn one by one between the corners.
#pragma once

#include <optional>
#include <vector>

#include "orvel-library/layout/frame.h"
#include "orvel-library/layout/sides.h"

namespace orvel::layout {

struct RectShape {
  library::Point pos;
  library::Rc<library::Shape> shape;
};

// A closed rectangle of `size` with per-corner radii (top-left, top-right,
// bottom-right, bottom-left), each at most half the smaller side.
library::Curve rounded_rect_curve(library::Size size, const library::Corners<double>& radius);

std::vector<RectShape> rect_background_shapes(
    library::Size size, const library::Corners<double>& radius,
    const std::optional<library::Paint>& fill,
    const library::Sides<std::optional<library::FixedStroke>>& strokes);

}  // namespace orvel::layout
