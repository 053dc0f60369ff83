#include "yaml_input.h"

#include <bit>
#include <cstring>
#include <optional>

namespace orvel::library::yaml_events {

namespace {

// The characters libyaml's reader lets through.
bool allowed(uint32_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0x7E) || c == 0x85 ||
         (c >= 0xA0 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// The UTF-8 sequence at `s` of `width` octets, or nothing when it is cut
// short, overlong or a surrogate.
std::optional<uint32_t> sequence(std::span<const uint8_t> s, size_t width) {
  if (s.size() < width) return std::nullopt;
  constexpr uint8_t kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  uint32_t c = s[0] & kLeadBits[width];
  for (size_t i = 1; i < width; ++i) {
    if ((s[i] & 0xC0) != 0x80) return std::nullopt;
    c = c << 6 | (s[i] & 0x3F);
  }
  constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[width] || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return c;
}

size_t width_of(uint8_t lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// The octets of a word the reader would not pass as one-octet characters,
// each marked by its high bit: octets from 0x80, controls other than the
// line feed, and 0x7F. Each test is made on 7 bits, so no carry crosses an
// octet and the marks are exact.
uint64_t special_octets(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101, kHigh = 0x80 * kOnes, kLow = 0x7F * kOnes;
  auto zero = [&](uint64_t x) { return ~(((x & kLow) + kLow) | x) & kHigh; };
  const uint64_t control = ~((w & kLow) + 0x60 * kOnes) & kHigh;
  return (w & kHigh) | (control & ~zero(w ^ 0x0A * kOnes)) | zero(w ^ kLow);
}

// The octets of the one character at `s`, or 0 when the reader refuses it.
size_t character_width(std::span<const uint8_t> s) {
  const uint8_t lead = s[0];
  if (lead < 0x80) return allowed(lead) ? 1 : 0;
  const size_t width = width_of(lead);
  if (width == 0) return 0;
  auto c = sequence(s, width);
  return c && allowed(*c) ? width : 0;
}

// The characters of a UTF-8 text the reader would accept whole, or nothing.
std::optional<size_t> character_count(std::span<const uint8_t> s) {
  size_t chars = 0, i = 0;
  while (i < s.size()) {
    if (s.size() - i >= 8) {
      uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      const uint64_t special = special_octets(w);
      // Past the plain octets of the word, the first in its low bits.
      static_assert(std::endian::native == std::endian::little);
      const size_t plain = special == 0 ? 8 : static_cast<size_t>(std::countr_zero(special)) / 8;
      i += plain;
      chars += plain;
      if (plain != 0) continue;
    }
    const size_t width = character_width(s.subspan(i));
    if (width == 0) return std::nullopt;
    i += width;
    ++chars;
  }
  return chars;
}

}  // namespace

void DecodedInput::install(yaml_parser_t& parser, std::span<const uint8_t> data) {
  // The reader drops a UTF-8 byte order mark; any other one is not UTF-8.
  if (data.size() >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
    data = data.subspan(3);
  const std::optional<size_t> chars = character_count(data);
  if (!chars) return;
  // The reader ends the text with one NUL; a few more keep every look-ahead
  // the scanner takes past it inside the buffer.
  constexpr size_t kPad = 8;
  bytes_.reset(new uint8_t[data.size() + kPad]);
  if (!data.empty()) std::memcpy(bytes_.get(), data.data(), data.size());
  std::memset(bytes_.get() + data.size(), 0, kPad);
  own_start_ = parser.buffer.start;
  own_end_ = parser.buffer.end;
  parser.buffer.start = parser.buffer.pointer = bytes_.get();
  parser.buffer.last = bytes_.get() + data.size() + 1;
  parser.buffer.end = bytes_.get() + data.size() + kPad;
  parser.unread = *chars + 1;
  parser.encoding = YAML_UTF8_ENCODING;
  // With the input spent, the reader returns at once whenever it is asked.
  parser.eof = 1;
}

void DecodedInput::uninstall(yaml_parser_t& parser) {
  if (!bytes_) return;
  parser.buffer.start = parser.buffer.pointer = parser.buffer.last = own_start_;
  parser.buffer.end = own_end_;
}

}  // namespace orvel::library::yaml_events
