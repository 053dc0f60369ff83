// Numbers inside author-facing sentences: the shortest decimal that reads
// back as the same value, never with an exponent (0.0625, 2, 14).
#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace lw::layout::detail {

inline std::string plain_number(double value) {
  char buf[400];  // the longest fixed form of a double is under 330 characters
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

inline std::string plain_number(std::uint64_t value) { return std::to_string(value); }

}  // namespace lw::layout::detail
