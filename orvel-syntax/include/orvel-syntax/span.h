// Source positions: one 64-bit word per node and value. The top 16 bits name
// the file, the low 48 bits a numbered node, a byte offset or a byte range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace orvel::syntax {

// Names a file (of the project or of a package); 0 is never a valid id.
struct FileId {
  std::uint16_t value = 0;
  friend bool operator==(FileId, FileId) = default;
};

// A byte range [start, end) in a source text.
struct ByteRange {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// Narrows what a span denotes: two 32-bit offsets relative to its start, the
// end in the low half and the start in the high half; an end of 0 is "whole".
struct SubRange {
  std::uint64_t raw = 0;
  static constexpr SubRange whole() { return SubRange{0}; }
  static SubRange of(std::size_t start, std::size_t end);
  std::uint32_t start() const { return static_cast<std::uint32_t>(raw >> 32); }
  std::uint32_t end() const { return static_cast<std::uint32_t>(raw); }
  bool is_whole() const { return end() == 0; }
  friend bool operator==(SubRange, SubRange) = default;
};

class Span {
 public:
  static constexpr std::uint64_t kNumberBits = 48;
  static constexpr std::uint64_t kNumberMask = (std::uint64_t{1} << 48) - 1;
  static constexpr std::uint64_t kFullStart = 2;                         // first node number
  static constexpr std::uint64_t kFullEnd = std::uint64_t{1} << 47;      // end of node numbers
  static constexpr std::uint64_t kOffsetStart = std::uint64_t{1} << 47;  // offset form
  static constexpr std::uint64_t kRangeStart = std::uint64_t{3} << 46;   // raw-range form
  static constexpr std::uint64_t kRangePartMax = (std::uint64_t{1} << 23) - 1;
  static constexpr std::uint64_t kOffsetMax = (std::uint64_t{1} << 46) - 1;

  constexpr Span() = default;  // detached
  static constexpr Span detached() { return Span(); }
  static constexpr Span from_raw(std::uint64_t raw) { return Span(raw); }
  // A numbered node span; the number must lie in [2, 2^47).
  static Span from_number(FileId id, std::uint64_t number);
  // A byte offset inside a (data) file, saturated at 2^46 - 1.
  static Span from_offset(FileId id, std::size_t offset);
  // A byte range inside a literal, start and end saturated at 2^23 - 1.
  static Span from_range(FileId id, std::size_t start, std::size_t end);

  constexpr std::uint64_t raw() const { return raw_; }
  constexpr bool is_detached() const { return raw_ == 1; }
  // The file, or nothing for the detached span.
  std::optional<FileId> id() const;
  constexpr std::uint64_t number() const { return raw_ & kNumberMask; }
  bool is_numbered() const;
  // The offset of an offset span.
  std::optional<std::size_t> offset() const;
  // The decoded range of a raw-range span.
  std::optional<ByteRange> range() const;

  friend constexpr bool operator==(Span, Span) = default;

 private:
  constexpr explicit Span(std::uint64_t raw) : raw_(raw) {}
  std::uint64_t raw_ = 1;
};

}  // namespace orvel::syntax
