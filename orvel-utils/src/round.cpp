/*
 * Rounds a double to a number of decimal places, or to tens, hundreds and so on for negative
 * digits, by scaling with a power of ten, rounding halves away from zero and scaling back.
 */
#include "orvel-utils/round.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace orvel::utils {

namespace {

// The doubles nearest to 10^0 .. 10^308 (strtod rounds correctly; pow need not).
const std::array<double, 309>& powers_of_ten() {
  static const std::array<double, 309> table = [] {
    std::array<double, 309> t{};
    for (int i = 0; i < 309; ++i) t[i] = std::strtod(("1e" + std::to_string(i)).c_str(), nullptr);
    return t;
  }();
  return table;
}

}  // namespace

double round_to_digits(double x, std::int16_t digits) {
  if (std::isnan(x) || std::isinf(x)) return x;
  if (digits >= 0) {
    // From 2^53 up every double is already a whole number, so there are no decimals to round.
    if (digits >= 15 || std::fabs(x) >= 9007199254740992.0) return x;
    if (digits == 0) return std::round(x);
    double f = powers_of_ten()[digits];
    // For x = 1.25 and digits = 1, 12.5 rounds to 13 and gives 1.3.
    return std::round(x * f) / f;
  }
  // Half of 10^309 exceeds every finite double, so the result is zero with the sign of x.
  if (digits < -308) return std::copysign(0.0, x);
  double f = powers_of_ten()[-digits];
  return std::round(x / f) * f;
}

}  // namespace orvel::utils
