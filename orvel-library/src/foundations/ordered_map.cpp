#include "orvel-library/foundations/ordered_map.h"

#include <cstring>

namespace orvel::library {

namespace {

// The folded 128-bit product, which spreads a word over all 64 bits.
uint64_t fold_multiply(uint64_t a, uint64_t b) {
  unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

}  // namespace

// The map's own hash (fixed seeds, internal to the map). Keys are mostly
// short names, hashed on every lookup, so whole words are mixed rather
// than bytes; the final fold spreads every bit into the low bits the index
// masks with.
uint64_t ordered_map_key_hash(std::string_view key) {
  const char* p = key.data();
  size_t n = key.size();
  uint64_t h = 0x9e3779b97f4a7c15ull ^ (n * 0xff51afd7ed558ccdull);
  while (n >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    h = fold_multiply(h ^ word, 0xc4ceb9fe1a85ec53ull);
    p += 8;
    n -= 8;
  }
  if (n > 0) {
    uint64_t word = 0;
    std::memcpy(&word, p, n);
    h = fold_multiply(h ^ word, 0xc4ceb9fe1a85ec53ull);
  }
  return fold_multiply(h, 0xd6e8feb86659fd93ull);
}

}  // namespace orvel::library
