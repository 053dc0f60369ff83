/*
 * Turns chapter numbers and titles into file names, reads the number back, and checks that a name
 * may go into a path.
 */
#include "lw-store/unit_names.h"

#include <cstdio>

#include "lw-store/slugify.h"

namespace lw::store {

std::optional<std::uint32_t> parse_unit_number(std::string_view file) {
  std::string_view head = file.substr(0, file.find('-'));
  if (!head.empty() && head.front() == '+') head.remove_prefix(1);
  if (head.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : head) {
    // Without a '-' the whole name is the head, so "0012-storm.json" gives 12 but "12.json" gives
    // none because of its dot.
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so a long run of digits is refused before the 64-bit value can
    // wrap.
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::string unit_file_name(std::uint64_t number, std::string_view title) {
  char digits[24];
  // Four digits is a minimum width: 7 gives "0007", 12345 stays whole.
  std::snprintf(digits, sizeof digits, "%04llu", static_cast<unsigned long long>(number));
  std::string name = digits;
  name += '-';
  name += slugify(title);
  name += ".json";
  return name;
}

bool is_unit_file_name(std::string_view name) {
  if (name.size() < 5 || name.size() > 120) return false;
  if (name.front() == '.' || !name.ends_with(".json")) return false;
  if (name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace lw::store
