#include "csv_reader.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvel::library {

CsvReader::CsvReader(std::span<const uint8_t> data, uint8_t delimiter)
    : begin_(data.data()),
      p_(data.data()),
      end_(data.data() + data.size()),
      size_(data.size()),
      delimiter_(delimiter) {
  if (data.size() >= 3 && p_[0] == 0xEF && p_[1] == 0xBB && p_[2] == 0xBF) p_ += 3;
  ends_field_[delimiter] = ends_field_[uint8_t{'\n'}] = ends_field_[uint8_t{'\r'}] = true;
  mark_window(0);
}

CsvReader::Step CsvReader::next(Record& record, UnequalLengths& unequal) {
  // The first record begins at 0, before a skipped byte-order mark.
  record.offset = first_ ? 0 : static_cast<size_t>(p_ - begin_);
  record.fields.clear();
  if (!unquoted_.empty()) unquoted_.clear();
  while (p_ != end_ && (*p_ == '\n' || *p_ == '\r')) ++p_;
  if (p_ == end_) return Step::End;
  for (;;) {
    if (p_ != end_ && *p_ == '"') {
      if (!read_quoted(record)) break;
      continue;
    }
    const uint8_t* start = p_;
    p_ = next_end(p_);
    record.fields.emplace_back(reinterpret_cast<const char*>(start),
                               static_cast<size_t>(p_ - start));
    if (p_ == end_ || *p_ != delimiter_) break;
    ++p_;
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

void CsvReader::mark_window(size_t at) {
  window_ = at;
  const uint8_t* q = begin_ + at;
  const size_t n = std::min(kWindow, size_ - at);
  Marks m;
#if defined(__SSE2__)
  if (n == kWindow) {
    const __m128i delimiter = _mm_set1_epi8(static_cast<char>(delimiter_));
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), quote = _mm_set1_epi8('"');
    for (size_t i = 0; i < kWindow; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i));
      const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(v, delimiter),
                                        _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
      m.ends |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(ends))} << i;
      m.quotes |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)))}
                  << i;
    }
    marks_ = m;
    return;
  }
#endif
  // The last bytes of the data, and every window where there are no
  // vector compares.
  for (size_t i = 0; i < n; ++i) {
    m.ends |= uint64_t{ends_field_[q[i]]} << i;
    m.quotes |= uint64_t{q[i] == '"'} << i;
  }
  marks_ = m;
}

const uint8_t* CsvReader::next_marked_later(const uint8_t* p, uint64_t Marks::*which) {
  size_t at = static_cast<size_t>(p - begin_);
  for (;;) {
    const size_t off = at - window_;
    if (off < kWindow) {
      if (const uint64_t m = (marks_.*which) >> off) return begin_ + at + std::countr_zero(m);
      at = window_ + kWindow;
    }
    if (at >= size_) return end_;
    mark_window(at);
  }
}

bool CsvReader::read_quoted(Record& record) {
  ++p_;
  const uint8_t* run = p_;
  std::string* folded = nullptr;
  // A doubled quote inside the quotes stands for one.
  while (p_ != end_) {
    // Quoted text may hold delimiters and line breaks: only quotes stop it.
    p_ = next_quote(p_);
    if (p_ == end_ || p_ + 1 == end_ || p_[1] != '"') break;
    if (!folded) folded = &unquoted_.emplace_back();
    folded->append(reinterpret_cast<const char*>(run), static_cast<size_t>(p_ + 1 - run));
    p_ += 2;
    run = p_;
  }
  const uint8_t* quoted_end = p_;
  if (p_ != end_) ++p_;  // the closing quote
  // What follows the closing quote up to the delimiter belongs to the field.
  const uint8_t* tail = p_;
  p_ = next_end(p_);
  if (folded || tail != p_) {
    if (!folded) folded = &unquoted_.emplace_back();
    folded->append(reinterpret_cast<const char*>(run), static_cast<size_t>(quoted_end - run));
    folded->append(reinterpret_cast<const char*>(tail), static_cast<size_t>(p_ - tail));
    record.fields.emplace_back(*folded);
  } else {
    record.fields.emplace_back(reinterpret_cast<const char*>(run),
                               static_cast<size_t>(quoted_end - run));
  }
  if (p_ == end_ || *p_ != delimiter_) return false;
  ++p_;
  return true;
}

}  // namespace orvel::library
