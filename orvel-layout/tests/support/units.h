// Lengths in frame units, as the layout tests write them.
#pragma once

#include <limits>

namespace orvel::layout::testing {

// Lengths are raw units of 1/127 pt.
inline constexpr double kPt = 127.0;
// A region without bound along an axis.
inline constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace orvel::layout::testing
