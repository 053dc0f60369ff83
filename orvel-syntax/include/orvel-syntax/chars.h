// Character classes of the language: identifiers, spaces and the math class
// of a character. ASCII is decided without any table lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvel::syntax {

bool is_id_start(char32_t c);
bool is_id_continue(char32_t c);
// Not empty, starts with `_` or XID_Start, then `_`, `-` or XID_Continue.
bool is_identifier(std::string_view text);
bool is_math_id_start(char32_t c);
bool is_math_id_continue(char32_t c);
// Identifier-continue plus `:` and `.`.
bool is_label_char(char32_t c);
// U+000A to U+000D, U+0085, U+2028, U+2029.
bool is_newline(char32_t c);
// The Unicode White_Space property.
bool is_whitespace(char32_t c);
// Unicode Alphabetic or Numeric.
bool is_alphanumeric(char32_t c);
// The Unicode Alphabetic property.
bool is_alphabetic(char32_t c);
// Numeric general categories (Nd, Nl, No).
bool is_numeric(char32_t c);
// Alphanumeric and not Han, Hiragana, Katakana or Hangul.
bool is_wordy(char32_t c);

// The classes of Unicode's math-class data.
enum class MathClass : std::uint8_t {
  Normal,
  Alphabetic,
  Binary,
  Closing,
  Diacritic,
  Fence,
  GlyphPart,
  Large,
  Opening,
  Punctuation,
  Relation,
  Space,
  Unary,
  Vary,
  Special,
};

// The math class of a character, or nothing when the data does not list it.
std::optional<MathClass> math_class_of_char(char32_t c);

// Decodes the character at byte `pos` (which must be inside `text`); sets
// `len` to its byte length. Ill-formed bytes decode one at a time as U+FFFD.
char32_t decode_char(std::string_view text, std::size_t pos, std::size_t& len);
// The byte offset where the extended grapheme cluster starting at `pos` ends.
std::size_t grapheme_end(std::string_view text, std::size_t pos);

}  // namespace orvel::syntax
