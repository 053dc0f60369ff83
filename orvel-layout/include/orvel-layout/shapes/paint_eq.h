// Equality of the optional fixed strokes that borders and grid lines join
// by: paint, thickness, cap, join, dash pattern and miter limit, in that
// order.
//
// Contract: pure. A NaN met in a comparison stops with "float is NaN"; no
// stored length may hold one.
#pragma once

#include <optional>

#include "orvel-library/visualize/paint.h"
#include "orvel-library/visualize/stroke.h"

namespace orvel::layout {

// Same kind, then equal colours, or the same (or an equal) gradient or
// tiling record.
bool paint_equal(const library::Paint& a, const library::Paint& b);
// Both absent, or neither dash pattern present, or equal lengths and phase.
bool dash_opt_eq(const std::optional<library::DashPattern<double, double>>& a,
                 const std::optional<library::DashPattern<double, double>>& b);
bool stroke_opt_eq(const std::optional<library::FixedStroke>& a,
                   const std::optional<library::FixedStroke>& b);

}  // namespace orvel::layout
