// UTF-8 decoding units for the loaders' positions: a well-formed sequence,
// or a maximal ill-formed subsequence (the unit one U+FFFD replaces).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace orvel::library::utf8_units {

struct Unit {
  size_t len;  // at least 1 when bytes remain
  bool valid;
  bool truncated = false;  // the data ended inside the sequence
};

// The unit starting at p[0] of the n >= 1 remaining bytes.
inline Unit next_unit(const uint8_t* p, size_t n) {
  uint8_t b = p[0];
  if (b < 0x80) return {1, true};
  size_t need;
  uint8_t lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    need = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return {1, false};
  }
  size_t i = 1;
  for (; i < need && i < n; ++i) {
    uint8_t c = p[i];
    uint8_t l = i == 1 ? lo : 0x80, h = i == 1 ? hi : 0xBF;
    if (c < l || c > h) return {i, false};
  }
  return {i, i == need, i < need};
}

struct Failure {
  size_t valid_up_to;
  size_t error_len;  // 0 when the data ends inside a sequence
};

// The first invalid unit, or nothing for well-formed UTF-8.
inline std::optional<Failure> first_failure(const uint8_t* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    // Runs of ASCII, the usual case, eight bytes at a time.
    if (n - i >= 8) {
      uint64_t word;
      std::memcpy(&word, p + i, 8);
      uint64_t high = word & 0x8080808080808080u;
      if (high == 0) {
        i += 8;
        continue;
      }
      // Straight to the first byte that is not ASCII: on a little-endian
      // target, the one of the lowest set bit.
      if constexpr (std::endian::native == std::endian::little)
        i += static_cast<size_t>(std::countr_zero(high)) / 8;
    }
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    Unit u = next_unit(p + i, n - i);
    if (!u.valid) return Failure{i, u.truncated ? 0 : u.len};
    i += u.len;
  }
  return std::nullopt;
}

inline bool is_boundary(const char* text, size_t size, size_t at) {
  return at >= size || (static_cast<uint8_t>(text[at]) & 0xC0) != 0x80;
}

}  // namespace orvel::library::utf8_units
