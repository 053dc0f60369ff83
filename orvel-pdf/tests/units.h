#pragma once

#include "orvel-pdf/export_input.h"

namespace orvel::pdf::testing {

// One point and one millimetre in frame units.
inline constexpr double kPt = kUnitsPerPoint;
inline constexpr double kMm = 360.0;

}  // namespace orvel::pdf::testing
