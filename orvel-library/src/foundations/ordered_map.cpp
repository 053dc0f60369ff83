#include "orvel-library/foundations/ordered_map.h"

#include <cstring>

namespace orvel::library {

namespace {

uint64_t mix(uint64_t h) {
  h ^= h >> 32;
  h *= 0xd6e8feb86659fd93ull;
  h ^= h >> 32;
  return h;
}

}  // namespace

// The map's own hash (fixed seeds, internal to the map). Keys are mostly
// short names, hashed on every lookup, so whole words are mixed rather
// than bytes; the final mix spreads every bit into the low bits the index
// masks with.
uint64_t ordered_map_key_hash(std::string_view key) {
  const char* p = key.data();
  size_t n = key.size();
  uint64_t h = 0x9e3779b97f4a7c15ull ^ (n * 0xff51afd7ed558ccdull);
  while (n >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    h = (h ^ word) * 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 29;
    p += 8;
    n -= 8;
  }
  if (n > 0) {
    uint64_t word = 0;
    std::memcpy(&word, p, n);
    h = (h ^ word) * 0xc4ceb9fe1a85ec53ull;
  }
  return mix(h);
}

}  // namespace orvel::library
