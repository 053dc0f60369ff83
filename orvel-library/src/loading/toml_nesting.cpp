#include "orvel-library/loading/toml_nesting.h"

#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace orvel::library {

namespace {

// What the scan is reading: a key (at a line's start or in an inline
// table), a value, a table header, or the rest of a header's line.
enum Where : uint8_t { kKey, kValue, kHeader, kAfterHeader };

enum Action : uint8_t {
  kPass,
  kString,
  kComment,
  kDot,
  kEquals,
  kOpenHeader,
  kNewline,
  kComma,
  kOpenArray,
  kOpenTable,
  kCloseArray,
  kCloseTable,
  kHeaderEnd,
};

// What each byte does where it is read; most bytes do nothing.
constexpr auto kActions = [] {
  std::array<std::array<uint8_t, 256>, 4> t{};
  for (Where w : {kKey, kValue, kHeader}) t[w]['"'] = t[w]['\''] = kString;
  for (Where w : {kKey, kValue}) {
    t[w]['#'] = kComment;
    t[w]['\n'] = kNewline;
    t[w][','] = kComma;
    t[w]['}'] = kCloseTable;
  }
  t[kKey]['.'] = t[kHeader]['.'] = kDot;
  t[kKey]['='] = kEquals;
  t[kKey]['['] = kOpenHeader;
  t[kValue]['['] = kOpenArray;
  t[kValue]['{'] = kOpenTable;
  t[kValue][']'] = kCloseArray;
  t[kHeader][']'] = t[kHeader]['\n'] = kHeaderEnd;
  t[kAfterHeader]['\n'] = kNewline;
  return t;
}();

constexpr uint64_t kOnes = 0x0101010101010101u;

// The high bit of each byte of `word` that is `c`; exact for the lowest such
// byte, the only one read.
uint64_t bytes_equal(uint64_t word, char c) {
  const uint64_t x = word ^ (kOnes * static_cast<uint8_t>(c));
  return (x - kOnes) & ~x & (kOnes << 7);
}

// The first offset at or after `i` of `a`, `b` or `c`, or `n`; a word at a
// time, as strings make up most of a document.
size_t find_any(const char* s, size_t i, size_t n, char a, char b, char c) {
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, s + i, 8);
    const uint64_t hit = bytes_equal(word, a) | bytes_equal(word, b) | bytes_equal(word, c);
    if (hit == 0) continue;
    const int bit = std::endian::native == std::endian::little ? std::countr_zero(hit)
                                                               : std::countl_zero(hit);
    return i + static_cast<size_t>(bit / 8);
  }
  for (; i < n; ++i)
    if (s[i] == a || s[i] == b || s[i] == c) return i;
  return n;
}

bool at(std::string_view s, size_t k, char c) { return k < s.size() && s[k] == c; }

// The offset past the string that starts at `i`: basic strings with their
// escapes, literal strings without, and both multi-line forms. A
// single-line string ends at its line's end even when unclosed.
size_t skip_string(std::string_view s, size_t i) {
  const char quote = s[i];
  const char escape = quote == '"' ? '\\' : quote;
  const size_t n = s.size();
  if (at(s, i + 1, quote) && at(s, i + 2, quote)) {
    i += 3;
    while ((i = find_any(s.data(), i, n, quote, escape, escape)) < n) {
      if (s[i] != quote) {
        i += 2;
      } else if (at(s, i + 1, quote) && at(s, i + 2, quote)) {
        i += 3;
        // Up to two quotes more belong to the string.
        for (int extra = 0; extra < 2 && at(s, i, quote); ++extra) ++i;
        return i;
      } else {
        ++i;
      }
    }
    return n;
  }
  ++i;
  while ((i = find_any(s.data(), i, n, quote, escape, '\n')) < n) {
    if (s[i] == quote) return i + 1;
    if (s[i] == '\n') return i;
    i += 2;
  }
  return n;
}

// An open array or inline table: the level its values (or keys) start at.
struct Open {
  uint32_t level;
  bool table;
};

}  // namespace

std::optional<size_t> toml_too_deep_at(std::string_view text, uint32_t limit) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  std::vector<Open> open;
  Where where = kKey;
  uint32_t header_level = 0;
  // A key's first segment is counted up front: it is checked at its "=", a
  // later one at its ".".
  uint32_t level = 1;
  auto key_from = [&](uint32_t base) {
    where = kKey;
    level = base + 1;
  };
  size_t i = 0;
  while (true) {
    const uint8_t* actions = kActions[where].data();
    uint8_t action = kPass;
    while (i < n && (action = actions[bytes[i]]) == kPass) ++i;
    if (i >= n) return std::nullopt;
    switch (action) {
      case kString:
        i = skip_string(text, i);
        continue;
      case kComment: {
        // Up to the line's end, which is read next.
        const void* nl = std::memchr(bytes + i, '\n', n - i);
        i = nl ? static_cast<size_t>(static_cast<const uint8_t*>(nl) - bytes) : n;
        continue;
      }
      case kDot:
        if (++level > limit) return i;
        break;
      case kEquals:
        if (level > limit) return i;
        where = kValue;
        break;
      case kOpenHeader:
        // A table header, or an array of tables with "[["; a bracket in a
        // key elsewhere is broken text, left to the parser.
        if (!open.empty()) break;
        if (at(text, i + 1, '[')) ++i;
        where = kHeader;
        level = 1;
        break;
      case kNewline:
        // Arrays and inline tables go on across lines; a statement does not.
        if (open.empty()) key_from(header_level);
        break;
      case kComma:
        if (open.empty()) break;
        if (open.back().table)
          key_from(open.back().level);
        else
          level = open.back().level;
        break;
      case kOpenArray:
      case kOpenTable:
        if (++level > limit) return i;
        open.push_back({level, action == kOpenTable});
        if (action == kOpenTable) key_from(level);
        break;
      case kCloseArray:
      case kCloseTable:
        // A bracket that closes nothing open of its kind is broken text.
        if (!open.empty() && open.back().table == (action == kCloseTable)) {
          open.pop_back();
          where = kValue;
        }
        break;
      case kHeaderEnd:
        // The rest of the line, this byte included, is read after the header.
        header_level = level;
        where = kAfterHeader;
        continue;
      default:
        break;
    }
    ++i;
  }
}

}  // namespace orvel::library
