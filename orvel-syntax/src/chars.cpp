/*
 * Classifies code points for identifiers, labels, white space, words and math, and cuts UTF-8 text
 * into code points and grapheme clusters. The character tests mostly answer ASCII by plain
 * comparison and ask ICU's Unicode properties only for the rest. Text is read through decode_char,
 * which also sets how far a caller moves on. Math classes come from a table searched by range,
 * with a precomputed array for ASCII.
 */
#include "orvel-syntax/chars.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utext.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>

namespace orvel::syntax {

namespace {
// Setting bit 0x20 folds upper case onto lower case, so one range test covers both: A (0x41)
// becomes a (0x61), while @ becomes 0x60 and falls just outside.
bool ascii_letter(char32_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
}  // namespace

bool is_id_start(char32_t c) {
  if (c < 0x80) return ascii_letter(c) || c == '_';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_XID_START);
}

// A hyphen may continue an identifier but not start one, so a-1 is a single identifier and -a is
// not.
bool is_id_continue(char32_t c) {
  if (c < 0x80) return ascii_letter(c) || ascii_digit(c) || c == '_' || c == '-';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_XID_CONTINUE);
}

// Empty text is no identifier. Malformed UTF-8 decodes to U+FFFD, which has neither identifier
// property, so it is refused as well.
bool is_identifier(std::string_view text) {
  if (text.empty()) return false;
  std::size_t pos = 0, len = 0;
  if (!is_id_start(decode_char(text, pos, len))) return false;
  for (pos += len; pos < text.size(); pos += len)
    if (!is_id_continue(decode_char(text, pos, len))) return false;
  return true;
}

// Unlike is_id_start and is_id_continue, the math pair leaves out the underscore and the hyphen,
// so a_b is not one math identifier.
bool is_math_id_start(char32_t c) {
  if (c < 0x80) return ascii_letter(c);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_XID_START);
}

bool is_math_id_continue(char32_t c) {
  if (c < 0x80) return ascii_letter(c) || ascii_digit(c);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_XID_CONTINUE);
}

bool is_label_char(char32_t c) { return is_id_continue(c) || c == ':' || c == '.'; }

bool is_newline(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool is_whitespace(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool is_alphabetic(char32_t c) {
  if (c < 0x80) return ascii_letter(c);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

// Covers more than decimal digits: letter numbers such as Roman numeral signs and other numbers
// such as the fraction one half count too.
bool is_numeric(char32_t c) {
  if (c < 0x80) return ascii_digit(c);
  auto cat = u_charType(static_cast<UChar32>(c));
  return cat == U_DECIMAL_DIGIT_NUMBER || cat == U_LETTER_NUMBER || cat == U_OTHER_NUMBER;
}

bool is_alphanumeric(char32_t c) { return is_alphabetic(c) || is_numeric(c); }

// Han, Hiragana, Katakana and Hangul characters are alphanumeric but not wordy, so this is
// narrower than is_alphanumeric.
bool is_wordy(char32_t c) {
  if (c < 0x80) return ascii_letter(c) || ascii_digit(c);
  if (!is_alphanumeric(c)) return false;
  UErrorCode status = U_ZERO_ERROR;
  auto script = uscript_getScript(static_cast<UChar32>(c), &status);
  return !(script == USCRIPT_HAN || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA ||
           script == USCRIPT_HANGUL);
}

namespace {

struct MathClassRange {
  char32_t first, last;
  MathClass cls;
};

#include "math_class_table.inc"

// The Unicode math class data (UTR #25), a sorted table of disjoint ranges.
constexpr std::optional<MathClass> unicode_math_class(char32_t c) {
  const MathClassRange* end = std::end(kMathClassRanges);
  const MathClassRange* it = std::upper_bound(
      std::begin(kMathClassRanges), end, c,
      [](char32_t ch, const MathClassRange& r) { return ch < r.first; });
  // upper_bound gives the first range that starts after c, so only the range before it can hold c.
  // That range may still end before c, when c lies in a gap.
  if (it == std::begin(kMathClassRanges)) return std::nullopt;
  --it;
  if (c > it->last) return std::nullopt;
  return it->cls;
}

// The cases listed here override the table, which is asked only for the other characters.
constexpr std::optional<MathClass> math_class_by_table(char32_t c) {
  switch (c) {
    case '.':
    case '/':
    case 0x22A5:
    case 0x22EE:
    case 0x22EF:
    case 0x22F0:
    case 0x22F1:
      return MathClass::Normal;
    case ':':
      return MathClass::Relation;
    case 0x060C:
      return MathClass::Punctuation;
    case 0x214B:
    case 0x27C7:
      return MathClass::Binary;
    case 0x23B0:
    case 0x27C5:
      return MathClass::Opening;
    case 0x23B1:
    case 0x27C6:
      return MathClass::Closing;
    default:
      return unicode_math_class(c);
  }
}

// The answers for ASCII, worked out from the same table when compiling:
// formulas are mostly ASCII, and each search cost a few hundred
// instructions per character.
constexpr std::uint8_t kNoClass = 0xFF;
constexpr std::array<std::uint8_t, 128> kAsciiMathClasses = [] {
  std::array<std::uint8_t, 128> table{};
  for (char32_t c = 0; c < 128; ++c) {
    const std::optional<MathClass> cls = math_class_by_table(c);
    // A missing class is stored as kNoClass, so no MathClass may have the number 0xFF.
    table[c] = cls ? static_cast<std::uint8_t>(*cls) : kNoClass;
  }
  return table;
}();

}  // namespace

std::optional<MathClass> math_class_of_char(char32_t c) {
  if (c < 128) {
    const std::uint8_t cls = kAsciiMathClasses[c];
    if (cls == kNoClass) return std::nullopt;
    return static_cast<MathClass>(cls);
  }
  return math_class_by_table(c);
}

// Needs pos < text.size(). A malformed or truncated sequence gives U+FFFD with len 1, so a caller
// that adds len still moves forward. The bytes E2 82 AC give 0x2000 + 0x80 + 0x2C = U+20AC with
// len 3.
char32_t decode_char(std::string_view text, std::size_t pos, std::size_t& len) {
  auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) {
    len = 1;
    return b0;
  }
  auto cont = [&](std::size_t i) {
    return pos + i < text.size() && (static_cast<unsigned char>(text[pos + i]) & 0xC0) == 0x80;
  };
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]) & 0x3F; };
  if (b0 >= 0xC2 && b0 < 0xE0 && cont(1)) {
    len = 2;
    return (char32_t(b0 & 0x1F) << 6) | at(1);
  }
  if (b0 >= 0xE0 && b0 < 0xF0 && cont(1) && cont(2)) {
    char32_t c = (char32_t(b0 & 0x0F) << 12) | (char32_t(at(1)) << 6) | at(2);
    // Refuses overlong forms, which encode a value that fits in fewer bytes, and surrogates, which
    // are not characters in UTF-8.
    if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
      len = 3;
      return c;
    }
  }
  if (b0 >= 0xF0 && b0 < 0xF5 && cont(1) && cont(2) && cont(3)) {
    char32_t c =
        (char32_t(b0 & 0x07) << 18) | (char32_t(at(1)) << 12) | (char32_t(at(2)) << 6) | at(3);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      len = 4;
      return c;
    }
  }
  len = 1;
  return 0xFFFD;
}

namespace {

struct BreakIteratorDeleter {
  void operator()(UBreakIterator* it) const { ubrk_close(it); }
};

// Each thread keeps its own iterator, because the iterator holds the text and position it works
// on. The initializer runs once per thread, so a failed open is not retried there and stays null.
UBreakIterator* character_breaker() {
  thread_local std::unique_ptr<UBreakIterator, BreakIteratorDeleter> it = [] {
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* b = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    return std::unique_ptr<UBreakIterator, BreakIteratorDeleter>(U_SUCCESS(status) ? b : nullptr);
  }();
  return it.get();
}

}  // namespace

std::size_t grapheme_end(std::string_view text, std::size_t pos) {
  std::size_t len = 0;
  char32_t c = decode_char(text, pos, len);
  std::size_t next = pos + len;
  if (next >= text.size()) return next;
  auto n = static_cast<unsigned char>(text[next]);
  // ASCII after ASCII always breaks, except inside CR LF.
  if (c < 0x80 && n < 0x80) return (c == '\r' && n == '\n') ? next + 1 : next;
  UBreakIterator* it = character_breaker();
  // Without a breaker, or when ICU fails below, the cluster is just the one decoded character.
  if (!it) return next;
  UErrorCode status = U_ZERO_ERROR;
  // Look at a bounded window: clusters longer than that are cut, which only
  // splits pathological runs of combining marks into several tokens.
  std::size_t window = std::min<std::size_t>(text.size() - pos, 1024);
  UText* ut = utext_openUTF8(nullptr, text.data() + pos, static_cast<int64_t>(window), &status);
  if (U_FAILURE(status)) return next;
  ubrk_setUText(it, ut, &status);
  std::size_t end = next;
  if (U_SUCCESS(status)) {
    // The iterator's text begins at pos, so its boundaries count from there and pos is added back.
    // Asking for the boundary after 0 skips the one at the start itself.
    int32_t b = ubrk_following(it, 0);
    if (b != UBRK_DONE && b > 0) end = pos + static_cast<std::size_t>(b);
  }
  utext_close(ut);
  // Never end inside a character of our own decoding.
  return end < next ? next : end;
}

}  // namespace orvel::syntax
