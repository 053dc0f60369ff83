// A fast 64-bit hash of bytes, for tables that live in memory only: the
// index of the ordered map and a sink's kept warnings. Fixed seeds, no
// resistance to crafted collisions, so every user compares the keys
// themselves on a match; an identity compared without its keys uses a
// 128-bit hash instead: SipHash (hash.h) where it may be stored, the
// quick 128-bit hash (quick_hasher128.h) where it never leaves the process.
//
// quick_hash(bytes) reads up to sixteen bytes as two words (overlapping
// for lengths 4 to 16, so every byte counts), longer input sixteen bytes
// per 64x64->128-bit product, and mixes in the length, so a text and the
// same text followed by zero bytes differ.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace orvel::utils {

namespace quick_hash_detail {

inline uint64_t load(const char* p, size_t n) {
  uint64_t v = 0;
  std::memcpy(&v, p, n);
  return v;
}

// The 128-bit product folded to 64 bits: each output bit depends on every
// input bit of both factors.
inline uint64_t mix(uint64_t a, uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

}  // namespace quick_hash_detail

inline uint64_t quick_hash(std::string_view bytes) {
  using quick_hash_detail::load;
  using quick_hash_detail::mix;
  const char* p = bytes.data();
  size_t n = bytes.size();
  uint64_t h = 0xe7037ed1a0b428dbull;
  for (; n > 16; p += 16, n -= 16) h = mix(load(p, 8) ^ 0xa0761d6478bd642full, load(p + 8, 8) ^ h);
  uint64_t a = 0, b = 0;
  if (n >= 8) {
    a = load(p, 8);
    b = load(p + n - 8, 8);
  } else if (n >= 4) {
    a = load(p, 4);
    b = load(p + n - 4, 4);
  } else if (n > 0) {
    a = static_cast<unsigned char>(p[0]) | uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
        uint64_t{static_cast<unsigned char>(p[n - 1])} << 16;
  }
  h = mix(a ^ 0xa0761d6478bd642full, b ^ h ^ n);
  return mix(h ^ 0x8ebc6af09c88c6e3ull, bytes.size() ^ 0x589965cc75374cc3ull);
}

}  // namespace orvel::utils
