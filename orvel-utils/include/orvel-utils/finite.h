// Lengths and positions that leave the finite range count as 0: a NaN or an
// infinity written into a frame would poison every sum after it.
//
//   width = finite_or_zero(spec.resolve(base));
//
// Contract: total and branch-cheap; a finite value is returned unchanged.
#pragma once

#include <cmath>

namespace orvel::utils {

inline double finite_or_zero(double v) { return std::isfinite(v) ? v : 0; }

}  // namespace orvel::utils
