/*
 * Turns the source text of a quoted string into its value in one left-to-right pass, replacing the
 * escapes it knows and copying the rest.
 */
#include "literals.h"

#include <cstdint>

#include "orvel-utils/utf8.h"

namespace orvel::syntax {

namespace {
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string string_literal_value(std::string_view text) {
  std::string_view s = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string_view();
  if (s.find('\\') == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    char c = s[i];
    // A backslash that ends the text has nothing to escape and is copied as it is.
    if (c != '\\' || i + 1 >= s.size()) {
      out += c;
      ++i;
      continue;
    }
    char e = s[i + 1];
    switch (e) {
      case '\\':
        out += '\\';
        i += 2;
        continue;
      case '"':
        out += '"';
        i += 2;
        continue;
      case 'n':
        out += '\n';
        i += 2;
        continue;
      case 'r':
        out += '\r';
        i += 2;
        continue;
      case 't':
        out += '\t';
        i += 2;
        continue;
      default:
        break;
    }
    if (e == 'u' && i + 2 < s.size() && s[i + 2] == '{') {
      std::size_t j = i + 3;
      std::uint64_t value = 0;
      std::size_t digits = 0;
      while (j < s.size() && hex_digit(s[j]) >= 0) {
        value = value * 16 + static_cast<unsigned>(hex_digit(s[j]));
        if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFFull;  // too large: stays invalid
        ++digits;
        ++j;
      }
      bool valid = digits > 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
      // The brace is consumed before the copy below, so an invalid escape keeps it.
      if (j < s.size() && s[j] == '}') ++j;
      if (valid) {
        utils::append_utf8(out, static_cast<char32_t>(value));
      } else {
        out.append(s.substr(i, j - i));
      }
      i = j;
      continue;
    }
    // Any other escape stays as written.
    out += '\\';
    // Steps over the backslash alone; the next round handles the character after it as ordinary
    // text.
    ++i;
  }
  return out;
}

}  // namespace orvel::syntax
