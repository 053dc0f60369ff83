// HTML names: any valid UTF-8 text through both validators. An accepted
// tag holds only ASCII letters, digits and hyphens (a custom name starting
// with a small letter, without capitals); an accepted attribute name holds
// none of the rejected characters; both read back as the same text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "orvel-library/html/html_names.h"
#include "orvel-syntax/chars.h"

using namespace orvel::library;

namespace {

// Well-formed UTF-8 (no overlongs, surrogates or code points past U+10FFFF).
bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < n; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d >> 6) != 2) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    const char32_t min[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < min[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

bool rejected_attribute_char(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == ' ' || c == '"' || c == '\'' ||
         c == '/' || c == '=' || c == '>' || (c >= 0xFDD0 && c <= 0xFDEF) ||
         (c & 0xFFFE) == 0xFFFE;
}

void check_tag(std::string_view text) {
  auto tag = validate_tag_name(text);
  if (!tag) return;
  if (orvel::utils::resolve_pico_string(*tag).as_str() != text) std::abort();
  bool hyphen = false, capital = false;
  for (char c : text) {
    bool lower = c >= 'a' && c <= 'z', upper = c >= 'A' && c <= 'Z', digit = c >= '0' && c <= '9';
    if (!lower && !upper && !digit && c != '-') std::abort();
    hyphen = hyphen || c == '-';
    capital = capital || upper;
  }
  if (hyphen && (capital || !(text[0] >= 'a' && text[0] <= 'z'))) std::abort();
}

void check_attribute(std::string_view text) {
  auto name = validate_attribute_name(text);
  if (!name) return;
  if (orvel::utils::resolve_pico_string(*name).as_str() != text) std::abort();
  std::size_t len = 0;
  for (std::size_t i = 0; i < text.size(); i += len)
    if (rejected_attribute_char(orvel::syntax::decode_char(text, i, len))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!valid_utf8(text)) return 0;
  check_tag(text);
  check_attribute(text);
  return 0;
}
