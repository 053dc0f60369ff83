// The Unicode line and word segmenters (UAX #14, UAX #29) over UTF-8 text,
// and the character properties the line breaker reads.
//
// The line segmenters are two process-wide prototypes built once on first
// use: the general one (root locale, with dictionary segmentation of Thai,
// Lao, Khmer and Burmese) and the Chinese and Japanese one (the line
// tailoring of "ja"). Iterators carry state, so every thread keeps clones
// of the prototypes, pooled so that a walk allocates nothing once the pool
// is warm; segmenters nest freely. Offsets are byte offsets into the text,
// which a segmenter borrows for its lifetime.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "orvel-layout/inline/linebreak/plain_lines.h"

namespace orvel::layout {

inline constexpr std::size_t kNoSegment = static_cast<std::size_t>(-1);

namespace seg {
struct Cursor;
}

// The line break opportunities of a text in increasing order, offset 0 and
// the text's end included. Plain text outside Chinese and Japanese
// paragraphs is walked without ICU, to the same answers.
class LineSegments {
 public:
  LineSegments(std::string_view text, bool cj);
  ~LineSegments();
  LineSegments(const LineSegments&) = delete;
  LineSegments& operator=(const LineSegments&) = delete;
  // The next opportunity, or kNoSegment after the last.
  std::size_t next();

 private:
  PlainLineBreaks plain_;
  seg::Cursor* cursor_ = nullptr;  // none for plain text
  bool first_ = true;
};

// The word boundaries of a text in increasing order, after offset 0 and up
// to the text's end.
class WordSegments {
 public:
  explicit WordSegments(std::string_view text);
  ~WordSegments();
  WordSegments(const WordSegments&) = delete;
  WordSegments& operator=(const WordSegments&) = delete;
  std::size_t next();

 private:
  seg::Cursor* cursor_;
};

// Character properties. The three that line measuring asks of every
// candidate's trailing characters answer ASCII in place.
bool lb_is_combining(char32_t c);   // Line_Break CM
bool lb_is_glue(char32_t c);        // Line_Break GL, WJ or ZWJ
bool is_alphabetic(char32_t c);
bool is_numeric(char32_t c);        // any Numeric_Type
bool is_uppercase(char32_t c);
bool lb_is_mandatory_beyond_ascii(char32_t c);
bool is_white_space_beyond_ascii(char32_t c);
bool is_default_ignorable_beyond_ascii(char32_t c);
// Line_Break BK, CR, LF or NL
inline bool lb_is_mandatory(char32_t c) {
  return c < 0x80 ? c >= 0x0A && c <= 0x0D : lb_is_mandatory_beyond_ascii(c);
}
inline bool is_white_space(char32_t c) {
  return c < 0x80 ? c == ' ' || (c >= 0x09 && c <= 0x0D) : is_white_space_beyond_ascii(c);
}
inline bool is_default_ignorable(char32_t c) {
  return c >= 0x80 && is_default_ignorable_beyond_ascii(c);
}

// The character that starts at byte `at` / ends at byte `at` of `text`
// (U+FFFD for a malformed sequence), with its byte length.
struct CharAt {
  char32_t c;
  std::size_t len;
};
CharAt char_after_utf8(std::string_view text, std::size_t at);
CharAt char_before_utf8(std::string_view text, std::size_t at);
// An ASCII byte is answered in place: line measuring asks at every
// candidate line's edges.
inline CharAt char_after(std::string_view text, std::size_t at) {
  if (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80)
    return {static_cast<char32_t>(text[at]), 1};
  return char_after_utf8(text, at);
}
inline CharAt char_before(std::string_view text, std::size_t at) {
  if (at > 0 && at <= text.size() && static_cast<unsigned char>(text[at - 1]) < 0x80)
    return {static_cast<char32_t>(text[at - 1]), 1};
  return char_before_utf8(text, at);
}
// The number of characters of a text.
std::size_t count_chars(std::string_view text);

}  // namespace orvel::layout
