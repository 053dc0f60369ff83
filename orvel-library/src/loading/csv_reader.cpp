#include "csv_reader.h"

#include <bit>
#include <cstring>

namespace orvel::library {

namespace {

constexpr uint64_t kOnes = 0x0101010101010101u;

// The high bit of every zero byte of `w`; bits above the lowest zero byte
// may be wrong (a borrow runs up), so only the lowest one is to be read,
// also of several such masks joined.
uint64_t zero_bytes(uint64_t w) { return (w - kOnes) & ~w & (kOnes << 7); }

}  // namespace

CsvReader::CsvReader(std::span<const uint8_t> data, uint8_t delimiter)
    : begin_(data.data()), p_(data.data()), end_(data.data() + data.size()), delimiter_(delimiter) {
  if (data.size() >= 3 && p_[0] == 0xEF && p_[1] == 0xBB && p_[2] == 0xBF) p_ += 3;
  ends_field_[delimiter] = ends_field_[uint8_t{'\n'}] = ends_field_[uint8_t{'\r'}] = true;
  delimiter_word_ = kOnes * delimiter;
}

CsvReader::Step CsvReader::next(Record& record, UnequalLengths& unequal) {
  // The first record begins at 0, before a skipped byte-order mark.
  record.offset = first_ ? 0 : static_cast<size_t>(p_ - begin_);
  record.fields.clear();
  unquoted_.clear();
  while (p_ != end_ && (*p_ == '\n' || *p_ == '\r')) ++p_;
  if (p_ == end_) return Step::End;
  while (read_field(record)) {
  }
  // One terminator byte: the LF of a CR LF is left for the next record,
  // which skips it as an empty line.
  if (p_ != end_) ++p_;
  if (first_) {
    first_ = false;
    expected_ = record.fields.size();
  } else if (record.fields.size() != expected_) {
    unequal = {expected_, record.fields.size(), record.offset};
    return Step::Unequal;
  }
  return Step::Record;
}

const uint8_t* CsvReader::unquoted_end(const uint8_t* p) const {
  // Most fields after a closing quote are empty.
  if (p == end_ || ends_field_[*p]) return p;
  // Eight bytes at a time while eight remain: the byte order decides which
  // zero byte comes first in the text.
  if constexpr (std::endian::native == std::endian::little) {
    while (end_ - p >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      uint64_t hits = zero_bytes(w ^ delimiter_word_) | zero_bytes(w ^ (kOnes * '\n')) |
                      zero_bytes(w ^ (kOnes * '\r'));
      if (hits) return p + (std::countr_zero(hits) >> 3);
      p += 8;
    }
  }
  while (p != end_ && !ends_field_[*p]) ++p;
  return p;
}

bool CsvReader::read_field(Record& record) {
  if (p_ == end_ || *p_ != '"') {
    const uint8_t* start = p_;
    p_ = unquoted_end(p_);
    record.fields.emplace_back(reinterpret_cast<const char*>(start),
                               static_cast<size_t>(p_ - start));
  } else {
    ++p_;
    const uint8_t* run = p_;
    std::string* folded = nullptr;
    // A doubled quote inside the quotes stands for one.
    while (p_ != end_) {
      // Quoted text runs long and may hold delimiters: only quotes stop it.
      const void* quote = std::memchr(p_, '"', static_cast<size_t>(end_ - p_));
      if (!quote) {
        p_ = end_;
        break;
      }
      p_ = static_cast<const uint8_t*>(quote);
      if (p_ + 1 == end_ || p_[1] != '"') break;
      if (!folded) folded = &unquoted_.emplace_back();
      folded->append(reinterpret_cast<const char*>(run), static_cast<size_t>(p_ + 1 - run));
      p_ += 2;
      run = p_;
    }
    const uint8_t* quoted_end = p_;
    if (p_ != end_) ++p_;  // the closing quote
    // What follows the closing quote up to the delimiter belongs to the field.
    const uint8_t* tail = p_;
    p_ = unquoted_end(p_);
    if (folded || tail != p_) {
      if (!folded) folded = &unquoted_.emplace_back();
      folded->append(reinterpret_cast<const char*>(run), static_cast<size_t>(quoted_end - run));
      folded->append(reinterpret_cast<const char*>(tail), static_cast<size_t>(p_ - tail));
      record.fields.emplace_back(*folded);
    } else {
      record.fields.emplace_back(reinterpret_cast<const char*>(run),
                                 static_cast<size_t>(quoted_end - run));
    }
  }
  if (p_ == end_ || *p_ != delimiter_) return false;
  ++p_;
  return true;
}

}  // namespace orvel::library
