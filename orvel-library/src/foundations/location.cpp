#include "orvel-library/foundations/location.h"

#include <algorithm>

namespace orvel::library {

std::string debug_location(const Location& loc) {
  // The hash as one unsigned 128-bit number, high half above the low half.
  unsigned __int128 n = (static_cast<unsigned __int128>(loc.hash.hi) << 64) | loc.hash.lo;
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(n % 10)));
    n /= 10;
  } while (n != 0);
  std::reverse(digits.begin(), digits.end());
  return "Location(" + digits + ")";
}

}  // namespace orvel::library
