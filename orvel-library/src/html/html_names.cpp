/*
 * Checks text against the rules for tag and attribute names and turns it into an interned handle.
 * Both validators refuse empty text and otherwise name the first character they reject. Tag names
 * also get stricter rules once a hyphen makes them custom element names.
 */
#include "orvel-library/html/html_names.h"

#include <array>

#include "orvel-library/foundations/format.h"
#include "orvel-syntax/chars.h"

namespace orvel::library {

namespace {

constexpr std::array<std::string_view, 8> kReservedCustomNames = {
    "annotation-xml", "color-profile",    "font-face",      "font-face-src",
    "font-face-uri",  "font-face-format", "font-face-name", "missing-glyph"};

bool ascii_lower(char c) { return c >= 'a' && c <= 'z'; }
bool ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The character at `pos` as a string literal, for the messages.
std::string quoted_char(std::string_view text, std::size_t pos) {
  std::size_t len = 0;
  // decode_char sets len to the character's size in bytes, so a multi-byte character is quoted
  // whole.
  syntax::decode_char(text, pos, len);
  return repr_string_literal(text.substr(pos, len));
}

bool rejected_in_attribute_name(char32_t c) {
  // The C0 controls, then DEL together with the C1 controls.
  if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
  switch (c) {
    case ' ':
    case '"':
    case '\'':
    case '/':
    case '=':
    case '>':
      return true;
    default:
      break;
  }
  // Unicode noncharacters: U+FDD0 to U+FDEF and the last two code points of each plane. For
  // U+1FFFF, the mask 0xFFFE leaves 0xFFFE, so it is rejected.
  return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

}  // namespace

support::Result<utils::PicoString, Str> validate_tag_name(std::string_view text) {
  if (text.empty()) return support::err(Str("tag name must not be empty"));
  bool custom = false, capital = false;
  // The handle of a short name is packed on the way: most tags are one.
  const bool short_name = text.size() <= utils::pico_detail::kMaxPacked;
  std::uint64_t packed = 0;
  bool packable = short_name;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (short_name) {
      const std::uint64_t code = utils::pico_detail::code_of(c);
      packable = packable && code != 0;
      // Each character takes five bits, the first one lowest: the second is shifted by 5, the
      // third by 10. A code of 0 means the character cannot be packed, and the name is then
      // interned at the end.
      packed |= code << (5 * i);
    }
    if (c == '-') {
      custom = true;
    } else if (ascii_upper(c)) {
      capital = true;
    } else if (!ascii_lower(c) && !ascii_digit(c)) {
      return support::err(Str("the character " + quoted_char(text, i) +
                              " is not valid in a tag name"));
    }
  }
  // These rules wait until the loop is done because a capital may come before the hyphen that
  // makes the name custom, as in "X-a". The index 0 is valid since empty text was refused above.
  if (custom) {
    if (!ascii_lower(text[0]))
      return support::err(Str("custom element name must start with a lowercase letter"));
    if (capital)
      return support::err(Str("custom element name must not contain uppercase letters"));
    for (std::string_view reserved : kReservedCustomNames)
      if (text == reserved)
        return support::err(Str("name is reserved and not valid for a custom element"));
  }
  // The packed id must equal what pico_constant gives for the same text, because the tag tables
  // look tags up by id.
  if (packable) return utils::PicoString::from_id(packed | utils::pico_detail::kPackedBit);
  return utils::intern_pico_string(text);
}

support::Result<utils::PicoString, Str> validate_attribute_name(std::string_view text) {
  if (text.empty()) return support::err(Str("attribute name must not be empty"));
  std::size_t len = 0;
  // The step uses the len that decode_char has just set, so the loop moves by whole characters.
  for (std::size_t i = 0; i < text.size(); i += len) {
    if (rejected_in_attribute_name(syntax::decode_char(text, i, len)))
      return support::err(Str("the character " + quoted_char(text, i) +
                              " is not valid in an attribute name"));
  }
  return utils::intern_pico_string(text);
}

}  // namespace orvel::library
