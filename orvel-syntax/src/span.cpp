/*
 * Packs a file id and a number into one integer, the id above the number's bits. Where the number
 * falls tells what it is: a node's number, a byte offset, or a start and end; the readers return
 * nothing for a span of another kind.
 */
#include "orvel-syntax/span.h"

#include <algorithm>

#include "support/expect.h"

namespace orvel::syntax {

SubRange SubRange::of(std::size_t start, std::size_t end) {
  constexpr std::size_t kMax = 0xFFFFFFFFu;
  // Start goes in the upper 32 bits, end in the lower; the clamp keeps a large end from spilling
  // into the start.
  std::uint64_t s = std::min(start, kMax), e = std::min(end, kMax);
  return SubRange{(s << 32) | e};
}

Span Span::from_number(FileId id, std::uint64_t number) {
  support::expect(number >= kFullStart && number < kFullEnd, "a span number in the numbered range");
  return Span((std::uint64_t{id.value} << kNumberBits) | number);
}

Span Span::from_offset(FileId id, std::size_t offset) {
  std::uint64_t o = std::min<std::uint64_t>(offset, kOffsetMax);
  return Span((std::uint64_t{id.value} << kNumberBits) | (kOffsetStart + o));
}

Span Span::from_range(FileId id, std::size_t start, std::size_t end) {
  std::uint64_t s = std::min<std::uint64_t>(start, kRangePartMax);
  std::uint64_t e = std::min<std::uint64_t>(end, kRangePartMax);
  // 2..5 packs to 2 * 2^23 + 5 = 16777221 above kRangeStart, and range() undoes it. Parts past
  // kRangePartMax come back as that limit.
  return Span((std::uint64_t{id.value} << kNumberBits) | (kRangeStart + ((s << 23) | e)));
}

std::optional<FileId> Span::id() const {
  auto v = static_cast<std::uint16_t>(raw_ >> kNumberBits);
  // Zero stands for no file, so a span made with id 0 reads as having none.
  if (v == 0) return std::nullopt;
  return FileId{v};
}

bool Span::is_numbered() const {
  return id().has_value() && number() >= kFullStart && number() < kFullEnd;
}

std::optional<std::size_t> Span::offset() const {
  if (!id() || number() < kOffsetStart || number() >= kRangeStart) return std::nullopt;
  return static_cast<std::size_t>(number() - kOffsetStart);
}

std::optional<ByteRange> Span::range() const {
  if (!id() || number() < kRangeStart) return std::nullopt;
  std::uint64_t n = number() - kRangeStart;
  return ByteRange{static_cast<std::size_t>(n >> 23), static_cast<std::size_t>(n & kRangePartMax)};
}

}  // namespace orvel::syntax
