/*
 * Scans a text once to note where each line begins, in bytes and in UTF-16 units, and answers
 * position queries from that table. Byte lookups binary-search the starts, while UTF-16 columns
 * are counted by decoding forward from a line's start, so callers must pass the text the table was
 * built from.
 */
#include "orvel-syntax/lines.h"

#include <algorithm>

#include "orvel-syntax/chars.h"

namespace orvel::syntax {

LineTable compute_line_starts(std::string_view text) {
  std::vector<LineStart> starts{{0, 0}};
  std::size_t utf16 = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t len = 0;
    char32_t c = decode_char(text, pos, len);
    pos += len;
    utf16 += c >= 0x10000 ? 2 : 1;
    if (!is_newline(c)) continue;
    // A CRLF pair is one break: in "a\r\nb" the second line starts at byte 3, with no extra line
    // at byte 2.
    if (c == '\r' && pos < text.size() && text[pos] == '\n') {
      pos += 1;
      utf16 += 1;
    }
    starts.push_back({pos, utf16});
  }
  return LineTable(std::move(starts));
}

std::size_t LineTable::line_of_byte(std::size_t offset) const {
  auto it = std::upper_bound(starts_.begin(), starts_.end(), offset,
                             [](std::size_t o, const LineStart& s) { return o < s.byte; });
  // The first start is byte 0, so the search cannot return begin() and the subtraction cannot
  // wrap.
  return static_cast<std::size_t>(it - starts_.begin()) - 1;
}

std::size_t LineTable::byte_column(std::size_t offset) const {
  return offset - starts_[line_of_byte(offset)].byte;
}

std::size_t LineTable::utf16_column(std::string_view text, std::size_t offset) const {
  std::size_t pos = starts_[line_of_byte(offset)].byte, col = 0;
  offset = std::min(offset, text.size());
  while (pos < offset) {
    std::size_t len = 0;
    col += decode_char(text, pos, len) >= 0x10000 ? 2 : 1;
    pos += len;
  }
  return col;
}

std::optional<std::size_t> LineTable::byte_of_utf16(std::string_view text, std::size_t line,
                                                    std::size_t column) const {
  if (line >= starts_.size()) return std::nullopt;
  std::size_t pos = starts_[line].byte;
  std::size_t end = line + 1 < starts_.size() ? starts_[line + 1].byte : text.size();
  std::size_t col = 0;
  while (col < column) {
    if (pos >= end) return std::nullopt;
    std::size_t len = 0;
    col += decode_char(text, pos, len) >= 0x10000 ? 2 : 1;
    pos += len;
  }
  // A column inside a surrogate pair has no byte: column 1 before a four-byte character steps from
  // 0 to 2 and gives nullopt.
  if (col != column) return std::nullopt;
  return pos;
}

}  // namespace orvel::syntax
