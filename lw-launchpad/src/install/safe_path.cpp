/*
 * Accepts a relative name only if no prefix of it climbs above its starting folder, refuses drive
 * letters, leading separators and NUL bytes, and returns the name with forward slashes.
 */
#include <cctype>

#include "lw-launchpad/extract_payload.h"

namespace lw::launchpad {

std::optional<std::string> safe_relative_path(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  auto is_sep = [](char c) { return c == '/' || c == '\\'; };
  if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
    return std::nullopt;
  if (!name.empty() && is_sep(name[0])) return std::nullopt;
  long depth = 0;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !is_sep(name[end])) ++end;
    const std::string_view part = name.substr(start, end - start);
    // "a/../b" goes through depths 1, 0, 1 and passes; "a/../../b" meets its second ".." at depth
    // 0 and is refused. The ".." parts stay in the returned text.
    if (part == "..") {
      if (depth == 0) return std::nullopt;
      --depth;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    start = end + 1;
  }
  std::string out(name);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

}  // namespace lw::launchpad
