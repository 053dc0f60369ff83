// A syntax definition from arbitrary bytes: it loads or fails with a
// description, and every line after the first NUL byte is highlighted with
// each syntax it defines, without a crash or a hang.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "../src/text/highlight/highlighter.h"

using namespace orvel::library::highlight;

namespace {

bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t split = input.find('\0');
  std::string_view definition = input.substr(0, split);
  std::string_view lines = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  // Definitions and lines reach the facility as checked UTF-8 text.
  if (!valid_utf8(definition) || !valid_utf8(lines)) return 0;
  DefinitionSource src{"fuzz.sublime-syntax", definition};
  auto set = load_syntax_set({&src, 1});
  if (!set) {
    if (set.error().message.empty()) std::abort();
    return 0;
  }
  for (const auto& syntax : (*set)->syntaxes()) {
    LineHighlighter h(*set, *syntax, builtin_theme());
    std::size_t at = 0;
    while (at <= lines.size()) {
      std::size_t nl = lines.find('\n', at);
      std::string_view line = lines.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
      auto pieces = h.highlight_line(line);
      if (pieces) {
        std::size_t end = 0;
        for (const Piece& p : *pieces) {
          if (p.start != end || p.end < p.start) std::abort();
          end = p.end;
        }
        if (end > line.size()) std::abort();
      }
      if (nl == std::string_view::npos) break;
      at = nl + 1;
    }
  }
  return 0;
}
