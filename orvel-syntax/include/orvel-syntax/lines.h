// Line starts of a text, in bytes and in UTF-16 units, for turning byte
// offsets into lines and columns (editors and diagnostics count both ways).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace orvel::syntax {

struct LineStart {
  std::size_t byte = 0;
  std::size_t utf16 = 0;
  friend bool operator==(const LineStart&, const LineStart&) = default;
};

class LineTable {
 public:
  LineTable() : starts_{{0, 0}} {}
  explicit LineTable(std::vector<LineStart> starts) : starts_(std::move(starts)) {}

  const std::vector<LineStart>& starts() const { return starts_; }
  std::size_t line_count() const { return starts_.size(); }
  // The 0-based line holding byte `offset` (the last line past the end).
  std::size_t line_of_byte(std::size_t offset) const;
  // The byte column of `offset` within its line.
  std::size_t byte_column(std::size_t offset) const;
  // The UTF-16 column of `offset` within its line; `text` is the whole text.
  std::size_t utf16_column(std::string_view text, std::size_t offset) const;
  // The byte offset of a 0-based line and UTF-16 column, if it exists.
  std::optional<std::size_t> byte_of_utf16(std::string_view text, std::size_t line,
                                           std::size_t column) const;

 private:
  std::vector<LineStart> starts_;
};

LineTable compute_line_starts(std::string_view text);

}  // namespace orvel::syntax
