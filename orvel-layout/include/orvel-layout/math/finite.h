// The one rule of math layout for lengths that leave the finite range: any
// intermediate length that is NaN or infinite counts as 0. Sums and
// products go through it too, since two huge finite spacings can overflow
// (`$#h(1e306pt) #h(1e306pt)$`) and frames must stay finite.
//
//   x = finite_sum(x, fragment.width());
//
// Contract: total, allocation-free; a finite result is returned unchanged.
#pragma once

#include "orvel-utils/finite.h"

namespace orvel::layout::math {

using utils::finite_or_zero;
inline double finite_sum(double a, double b) { return finite_or_zero(a + b); }
inline double finite_product(double a, double b) { return finite_or_zero(a * b); }

}  // namespace orvel::layout::math
