// The caller's position in a library's sources, "<lib>/src/...:line:column",
// for internal errors. GCC has std::source_location; clang 14 with
// libstdc++ 12 has not, but has the column builtin GCC lacks. `from` names
// the library folder the path is cut to ("orvel-pdf/"), so the text does not
// depend on where the tree was checked out.
#pragma once

#include <string>
#include <string_view>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace orvel::utils {

inline std::string format_source_position(std::string_view file, unsigned line, unsigned column,
                                          std::string_view from) {
  std::size_t at = file.rfind(from);
  if (at != std::string_view::npos) file.remove_prefix(at);
  return std::string(file) + ":" + std::to_string(line) + ":" + std::to_string(column);
}

#if defined(__cpp_lib_source_location)
inline std::string source_position(std::string_view from,
                                   std::source_location at = std::source_location::current()) {
  return format_source_position(at.file_name(), at.line(), at.column(), from);
}
#else
inline std::string source_position(std::string_view from, const char* file = __builtin_FILE(),
                                   unsigned line = __builtin_LINE(),
                                   unsigned column = __builtin_COLUMN()) {
  return format_source_position(file, line, column, from);
}
#endif

}  // namespace orvel::utils
