/*
 * Walks, measures and reshapes UTF-8 text one scalar value at a time and tests characters against
 * ICU's property tables. Counting, cutting, trimming and collapsing rest on one decoder that moves
 * forward at least one byte per call, so their loops end on ill-formed text too. The word counter
 * alone keeps state between calls, namely whether it stands inside a word.
 */
#include "lw-text/unicode.h"

#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace lw::text {

namespace {

// ASCII White_Space: tab, line feed, vertical tab, form feed, carriage return, blank.
constexpr bool ascii_white_space(unsigned char b) { return b == ' ' || (b >= 0x09 && b <= 0x0D); }

}  // namespace

// The caller must keep `pos` below the size of `s`, as the first byte is read unchecked.
char32_t next_scalar(std::string_view s, std::size_t& pos) {
  const auto b = static_cast<unsigned char>(s[pos]);
  if (b < 0x80) {
    ++pos;
    return b;
  }
  // ICU's U8_NEXT takes an int32_t length; cap the window so huge inputs work.
  const std::size_t window = std::min<std::size_t>(s.size() - pos, 4);
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data() + pos);
  int32_t i = 0;
  UChar32 c = 0;
  // The macro moves `i` past what it read, within the window, and makes `c` negative for an
  // ill-formed sequence. For the bytes E2 82 followed by "b", `i` stops at 2 and the "b" is left
  // for the next call.
  U8_NEXT(p, i, static_cast<int32_t>(window), c);
  pos += static_cast<std::size_t>(i);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

void append_utf8(std::string& out, char32_t c) {
  // The unsafe macro below checks nothing, so bad values must be replaced first; this also keeps
  // the result within the four bytes of `buf`.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = U'\uFFFD';
  std::uint8_t buf[4];
  int32_t n = 0;
  U8_APPEND_UNSAFE(buf, n, static_cast<UChar32>(c));
  out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

bool is_white_space(char32_t c) {
  if (c < 0x80) return ascii_white_space(static_cast<unsigned char>(c));
  return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

bool is_alphabetic(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}

bool is_numeric(char32_t c) {
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::size_t count_scalars(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < s.size(); ++n) next_scalar(s, pos);
  return n;
}

std::string_view truncate_scalars(std::string_view s, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < n && pos < s.size(); ++i) next_scalar(s, pos);
  return s.substr(0, pos);
}

std::string_view trim_white_space(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    // Decoding moves a copy, so `begin` stays in front of the first non-white scalar.
    std::size_t next = begin;
    if (!is_white_space(next_scalar(s, next))) break;
    begin = next;
  }
  // Scan forward for the end of the last non-white scalar: UTF-8 cannot be
  // decoded backwards safely when it may be ill-formed.
  std::size_t end = begin;
  for (std::size_t pos = begin; pos < s.size();) {
    // For " a b " `begin` is 1 and `end` becomes 2, then 4, which gives "a b". When all is white,
    // `end` keeps the value of `begin` and the view is empty.
    if (!is_white_space(next_scalar(s, pos))) end = pos;
  }
  return s.substr(begin, end - begin);
}

std::string collapse_white_space(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool pending_blank = false;
  for (std::size_t pos = 0; pos < s.size();) {
    const std::size_t start = pos;
    if (is_white_space(next_scalar(s, pos))) {
      // Leading white space leaves no blank because `out` is still empty, and trailing white space
      // only sets the flag, which nothing then writes out.
      pending_blank = !out.empty();
      continue;
    }
    if (pending_blank) out.push_back(' ');
    pending_blank = false;
    // The original bytes are copied, not the decoded value, so ill-formed sequences pass through
    // unchanged.
    out.append(s.substr(start, pos - start));
  }
  return out;
}

void WordCounter::feed(std::string_view piece) {
  for (std::size_t pos = 0; pos < piece.size();) {
    const auto b = static_cast<unsigned char>(piece[pos]);
    bool white;
    if (b < 0x80) {
      white = ascii_white_space(b);
      ++pos;
    } else {
      white = is_white_space(next_scalar(piece, pos));
    }
    if (white) {
      in_word_ = false;
    } else if (!in_word_) {
      // A word is counted at its first character, so the total is current without a closing call.
      in_word_ = true;
      ++words_;
    }
  }
}

std::uint64_t count_words(std::string_view s) {
  WordCounter counter;
  counter.feed(s);
  return counter.words();
}

}  // namespace lw::text
