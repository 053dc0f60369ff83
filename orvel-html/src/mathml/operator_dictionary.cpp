/*
 * Finds the dictionary category of an operator by reducing its text to one numeric key and loading
 * the answer from a table spread out at compile time. mathml_operator_category decodes the text,
 * folds two-character operators into a single code and passes that to lookup, which settles a few
 * characters itself and indexes the table for the rest. The two-character ASCII operators borrow
 * the codes from U+0320 on, so real characters of that block must be turned away before the
 * lookup. mathml_has_italic_form shares the decoder but not the table. Broken UTF-8 gives the
 * Default category or false.
 */
#include "mathml/operator_dictionary.h"

#include <algorithm>
#include <array>

#include "data/mathml_operator_table.h"

namespace orvel::html {

namespace {

// The position is part of the key: entry i has code 0x320 + i, so "!=" is 0x321. Inserting an
// entry shifts the codes of those after it, and the rows looked up under them must follow. The
// order also serves the binary search.
constexpr std::array<std::string_view, 18> kTwoAscii = {
    "!!", "!=", "&&", "**", "*=", "++", "+=", "--", "-=",
    "->", "//", "/=", ":=", "<=", "<>", "==", ">=", "||"};
static_assert(std::is_sorted(kTwoAscii.begin(), kTwoAscii.end()));

// A row packs its first key above bit 8, the number of further keys in bits 4 to 7 and the
// category encoding in the low four bits. A row 0x2B11, for instance, covers keys 0x2B and 0x2C
// with encoding 1. The last key of each row must lie below the first of the next.
constexpr bool rows_sorted() {
  for (size_t i = 1; i < data::kMathmlOperatorRows.size(); ++i)
    if ((data::kMathmlOperatorRows[i - 1] >> 8) + ((data::kMathmlOperatorRows[i - 1] >> 4) & 0xF) >=
        (data::kMathmlOperatorRows[i] >> 8))
      return false;
  return true;
}
static_assert(rows_sorted(), "rows are sorted and do not overlap");

// Decodes one UTF-8 character at `pos` and moves past it; 0xFFFFFFFF for
// a broken sequence.
char32_t decode(std::string_view s, size_t& pos) {
  const auto b = static_cast<unsigned char>(s[pos]);
  const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  // The negative case is tested first, so a bad lead byte never enters the length sum; the second
  // test catches a sequence cut off by the end of the text.
  if (extra < 0 || pos + extra >= s.size()) return 0xFFFFFFFF;
  char32_t c = extra == 0 ? b : (b & (0x3F >> extra));
  for (int i = 1; i <= extra; ++i) {
    const auto n = static_cast<unsigned char>(s[pos + i]);
    if ((n & 0xC0) != 0x80) return 0xFFFFFFFF;
    c = (c << 6) | (n & 0x3F);
  }
  pos += extra + 1;
  return c;
}

// Up to three characters of `text`; `count` is 3 for three or more.
struct Chars {
  char32_t c[2] = {0, 0};
  unsigned count = 0;
  bool valid = true;
};

Chars first_chars(std::string_view text) {
  Chars out;
  size_t pos = 0;
  while (pos < text.size() && out.count < 3) {
    char32_t c = decode(text, pos);
    if (c == 0xFFFFFFFF) {
      out.valid = false;
      return out;
    }
    // A third character is counted but not stored, as `c` has room for two.
    if (out.count < 2) out.c[out.count] = c;
    ++out.count;
  }
  return out;
}

// L, M and ForceDefault have no encoding; lookup returns them before it reaches the table.
constexpr OperatorCategory category_of_encoding(unsigned enc) {
  switch (enc) {
    case 0x0: return OperatorCategory::A;
    case 0x4: return OperatorCategory::B;
    case 0x8: return OperatorCategory::C;
    case 0x1: return OperatorCategory::D;
    case 0x2: return OperatorCategory::E;
    case 0x5: return OperatorCategory::F;
    case 0x6: return OperatorCategory::G;
    case 0x9: return OperatorCategory::H;
    case 0xA: return OperatorCategory::I;
    case 0xD: return OperatorCategory::J;
    case 0xC: return OperatorCategory::K;
    default: return OperatorCategory::Default;
  }
}

// The rows spread out: the category of every key of the three forms, so
// a lookup is one load.
constexpr uint32_t kKeysPerForm = 0x1000;
constexpr std::array<OperatorCategory, 3 * kKeysPerForm> spread_rows() {
  std::array<OperatorCategory, 3 * kKeysPerForm> out{};
  for (OperatorCategory& c : out) c = OperatorCategory::Default;
  for (uint32_t row : data::kMathmlOperatorRows) {
    const uint32_t first = row >> 8, last = first + ((row >> 4) & 0xF);
    // The second bound keeps a row that runs beyond the third form from writing outside the array.
    for (uint32_t key = first; key <= last && key < out.size(); ++key)
      out[key] = category_of_encoding(row & 0xF);
  }
  return out;
}
constexpr auto kCategoryOfKey = spread_rows();

OperatorCategory lookup(char32_t c, OperatorForm form) {
  // These characters must be settled ahead of the table, whose encodings cannot express their
  // categories.
  switch (form) {
    case OperatorForm::Prefix:
      if (c == 0x2145 || c == 0x2146 || c == 0x2202 || c == 0x221A || c == 0x221B || c == 0x221C)
        return OperatorCategory::L;
      break;
    case OperatorForm::Infix:
      if (c == ',' || c == ':' || c == ';') return OperatorCategory::M;
      if (c == '|' || c == 0x223C) return OperatorCategory::ForceDefault;
      break;
    case OperatorForm::Postfix: break;
  }
  uint32_t code;
  // Two blocks are joined into 0x1000 keys: below 0x400 unchanged, and 0x2000 to 0x2BFF moved down
  // to 0x400 to 0xFFF. U+2192 becomes 0x592, and as a postfix 0x2592. Anything else has no key.
  if (c < 0x400) code = c;
  else if (c >= 0x2000 && c <= 0x2BFF) code = c - 0x1C00;
  else return OperatorCategory::Default;
  return kCategoryOfKey[code + kKeysPerForm * static_cast<uint32_t>(form)];
}

}  // namespace

std::optional<char32_t> mathml_two_ascii_operator(std::string_view text) {
  if (text.size() != 2) return std::nullopt;
  auto it = std::lower_bound(kTwoAscii.begin(), kTwoAscii.end(), text);
  if (it == kTwoAscii.end() || *it != text) return std::nullopt;
  return static_cast<char32_t>(0x320 + (it - kTwoAscii.begin()));
}

OperatorCategory mathml_operator_category(std::string_view text, OperatorForm form) {
  // Most operators are one ASCII character.
  if (text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80) return lookup(text[0], form);
  const Chars chars = first_chars(text);
  if (!chars.valid || chars.count == 0 || chars.count > 2) return OperatorCategory::Default;
  // Counts UTF-16 units: a character above 0xFFFF takes two, so it can only stand alone.
  const unsigned units = (chars.c[0] > 0xFFFF ? 2 : 1) + (chars.count == 2 ? (chars.c[1] > 0xFFFF ? 2 : 1) : 0);
  if (units > 2) return OperatorCategory::Default;
  char32_t c = chars.c[0];
  if (units == 1) {
    // These codes mean two-character operators in the table; without this test U+0321 would be
    // answered as "!=".
    if (c >= 0x320 && c <= 0x3FF) return OperatorCategory::Default;
  } else if (chars.count == 1) {
    return form == OperatorForm::Postfix && (c == 0x1EEF0 || c == 0x1EEF1) ? OperatorCategory::I
                                                                           : OperatorCategory::Default;
  } else if (chars.c[1] != 0x338 && chars.c[1] != 0x20D2) {
    std::optional<char32_t> two = mathml_two_ascii_operator(text);
    if (!two) return OperatorCategory::Default;
    c = *two;
  }
  return lookup(c, form);
}

bool mathml_has_italic_form(std::string_view text) {
  const Chars chars = first_chars(text);
  if (!chars.valid || chars.count != 1) return false;
  const char32_t c = chars.c[0];
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  if (c == 0x131 || c == 0x237) return true;
  // U+03A2 is skipped because Unicode assigns no character there.
  if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3A9) || (c >= 0x3B1 && c <= 0x3C9))
    return true;
  switch (c) {
    case 0x3D1: case 0x3D5: case 0x3D6: case 0x3F0: case 0x3F1: case 0x3F4: case 0x3F5:
    case 0x2202: case 0x2207:
      return true;
    default: return false;
  }
}

MathmlOperatorTableSize mathml_operator_table_size() {
  return {static_cast<unsigned>(data::kMathmlOperatorRows.size()), data::kMathmlOperatorKeys};
}

}  // namespace orvel::html
