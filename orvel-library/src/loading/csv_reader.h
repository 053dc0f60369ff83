// Our CSV reader (Debian's libcsv reports no record offsets, which the error
// placement needs): quoted fields with doubled quotes and no escape
// character, CR, LF or CR LF ending a record, empty lines skipped, no
// trimming, a byte-order mark at the start skipped, and every record held to
// the field count of the first.
#pragma once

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
  // One field; true when a delimiter followed it (and was consumed).
  bool read_field(Record& record);
  // The first byte from `p` on that ends an unquoted field, or the end.
  const uint8_t* unquoted_end(const uint8_t* p) const;

  const uint8_t* begin_;
  const uint8_t* p_;
  const uint8_t* end_;
  uint8_t delimiter_;
  bool ends_field_[256] = {};  // the delimiter, CR and LF
  uint64_t delimiter_word_;    // the delimiter in each of eight bytes
  size_t expected_ = 0;
  bool first_ = true;
  std::deque<std::string> unquoted_;  // fields whose doubled quotes were folded
};

}  // namespace orvel::library
