// round_to_digits: rounds to `digits` decimal places, halves away from zero.
// Negative digits round to tens (-1), hundreds (-2), ...; NaN and infinities
// pass through; 15 or more digits, or |x| >= 2^53, leave x unchanged; fewer
// than -308 digits give a zero with the sign of x.
#pragma once

#include <cstdint>

namespace orvel::utils {

double round_to_digits(double x, std::int16_t digits);

}  // namespace orvel::utils
