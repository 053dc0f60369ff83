// Our CSV reader (Debian's libcsv reports no record offsets, which the error
// placement needs): quoted fields with doubled quotes and no escape
// character, CR, LF or CR LF ending a record, empty lines skipped, no
// trimming, a byte-order mark at the start skipped, and every record held to
// the field count of the first.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::library {

class CsvReader {
 public:
  CsvReader(std::span<const uint8_t> data, uint8_t delimiter);

  struct Record {
    std::vector<std::string_view> fields;  // valid until the next read
    size_t offset = 0;                     // where reading it began, just after the previous record
  };
  struct UnequalLengths {
    size_t expected, found, offset;
  };
  enum class Step { Record, End, Unequal };

  // The next record, the end of the data, or a record of another length
  // than the first (`unequal` filled).
  Step next(Record& record, UnequalLengths& unequal);

 private:
  // A quoted field from its opening quote; true when a delimiter followed
  // it (and was consumed).
  bool read_quoted(Record& record);
  // The first byte from `p` on that ends an unquoted field (the delimiter,
  // CR or LF), or the first quote; the end of the data when there is none.
  const uint8_t* next_end(const uint8_t* p) { return next_marked(p, &Marks::ends); }
  const uint8_t* next_quote(const uint8_t* p) { return next_marked(p, &Marks::quotes); }

  // The bytes of a window of 64 from `at` that end a field and that are
  // quotes, bit i for byte at + i (none past the data): a record's fields
  // are found from two masks instead of byte by byte.
  struct Marks {
    uint64_t ends = 0, quotes = 0;
  };
  static constexpr size_t kWindow = 64;
  const uint8_t* next_marked(const uint8_t* p, uint64_t Marks::*which) {
    const size_t off = static_cast<size_t>(p - begin_) - window_;
    if (off < kWindow)
      if (const uint64_t m = (marks_.*which) >> off) return p + std::countr_zero(m);
    return next_marked_later(p, which);
  }
  // Past the bytes the window marks.
  const uint8_t* next_marked_later(const uint8_t* p, uint64_t Marks::*which);
  void mark_window(size_t at);

  const uint8_t* begin_;
  const uint8_t* p_;
  const uint8_t* end_;
  size_t size_;
  uint8_t delimiter_;
  bool ends_field_[256] = {};  // the delimiter, CR and LF
  // The window's start, an offset into the data; reading only moves forward,
  // so every byte looked for lies at or after it.
  size_t window_ = 0;
  Marks marks_;
  size_t expected_ = 0;
  bool first_ = true;
  std::deque<std::string> unquoted_;  // fields whose doubled quotes were folded
};

}  // namespace orvel::library
