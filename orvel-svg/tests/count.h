#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvel::svg::testing {

// How often `what` occurs in `s`, overlapping occurrences included.
inline size_t count(const std::string& s, std::string_view what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

}  // namespace orvel::svg::testing
