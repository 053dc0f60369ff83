// The export's number rules: frames measure in library units, SVG in
// points, and a NaN written into the text would make the file unreadable.
#pragma once

#include <cmath>

#include "orvel-library/foundations/scalars.h"

namespace orvel::svg {

inline constexpr double kPt = library::kUnitsPerPt;

inline double nan_zero(double x) { return std::isnan(x) ? 0.0 : x; }

}  // namespace orvel::svg
