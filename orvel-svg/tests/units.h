#pragma once

namespace orvel::svg::testing {

// One point in frame units (lengths are raw units of 1/127 pt).
inline constexpr double kPt = 127.0;

}  // namespace orvel::svg::testing
