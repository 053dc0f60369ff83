/*
 * Lower-cases UTF-8 text through ICU and sorts characters into word and non-word by ICU's property
 * tables. The string function and the offset-mapping class share one helper; the class also hands
 * it an edit record, which its constructor flattens into ascending spans that later lookups search
 * by halving. The ASCII functions stay apart from ICU and work byte by byte.
 */
#include "lw-text/case_folding.h"

#include <algorithm>
#include <climits>

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/edits.h>
#include <unicode/uchar.h>

#include "support/expect.h"

namespace lw::text {

namespace {

// The cast matters where `char` is signed, since bytes from 0x80 up would compare as negative.
bool has_upper_or_non_ascii(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char ch) {
    const auto b = static_cast<unsigned char>(ch);
    return b >= 0x80 || (b >= 'A' && b <= 'Z');
  });
}

void lower_into(std::string_view s, std::string& out, icu::Edits* edits) {
  // This check has to come before the casts below, which would otherwise turn a larger size into a
  // wrong or negative length.
  support::expect(s.size() <= static_cast<std::size_t>(INT32_MAX),
                  "a text to lower-case fits ICU's 32-bit lengths");
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(s.size()));
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(s.data(), static_cast<int32_t>(s.size())), sink,
                            edits, status);
  support::expect(U_SUCCESS(status), "ICU lower-cases a UTF-8 text");
}

}  // namespace

std::string to_lower(std::string_view s) {
  // Most names are lower-case ASCII already; skip ICU for them.
  if (!has_upper_or_non_ascii(s)) return std::string(s);
  std::string out;
  lower_into(s, out, nullptr);
  return out;
}

LoweredText::LoweredText(std::string_view original) : src_size_(original.size()) {
  icu::Edits edits;
  lower_into(original, text_, &edits);
  UErrorCode status = U_ZERO_ERROR;
  // The fine iterator gives one change per original character, so every
  // span boundary is a character boundary on both sides.
  auto it = edits.getFineIterator();
  while (it.next(status)) {
    spans_.push_back(Span{static_cast<std::size_t>(it.sourceIndex()),
                          static_cast<std::size_t>(it.oldLength()),
                          static_cast<std::size_t>(it.destinationIndex()),
                          static_cast<std::size_t>(it.newLength()), it.hasChange() != 0});
  }
  support::expect(U_SUCCESS(status), "ICU lists the edits of a lower-casing");
}

std::optional<std::size_t> LoweredText::original_offset(std::size_t i) const {
  // The end belongs to no span, so it is answered first; this also gives 0 for an empty text,
  // which has no spans.
  if (i == text_.size()) return src_size_;
  if (i > text_.size()) return std::nullopt;
  // The last span that starts at or before i.
  auto it = std::upper_bound(spans_.begin(), spans_.end(), i,
                             [](std::size_t v, const Span& s) { return v < s.dst; });
  if (it == spans_.begin()) return std::nullopt;
  --it;
  if (i == it->dst) return it->src;
  // Unchanged bytes line up one to one, so the distance into the span carries over: with "nna]]"
  // at 5 in the original and 6 in the lowered text, offset 8 gives 5 + 2 = 7. A changed span has
  // no such inner match.
  if (!it->changed && i < it->dst + it->dst_len) return it->src + (i - it->dst);
  return std::nullopt;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return out;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  // ASCII folding keeps the length, so texts of different sizes cannot match and one index serves
  // both.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool is_word_char(char32_t c) {
  const auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
  const auto gc = u_charType(cp);
  return gc == U_DECIMAL_DIGIT_NUMBER || gc == U_LETTER_NUMBER || gc == U_OTHER_NUMBER;
}

}  // namespace lw::text
