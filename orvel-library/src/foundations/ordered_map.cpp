#include "orvel-library/foundations/ordered_map.h"

#include <cstring>
#include <functional>

namespace orvel::library {

namespace {

uint64_t load_bytes(const char* p, size_t n) {
  uint64_t v = 0;
  std::memcpy(&v, p, n);
  return v;
}

// The 128-bit product folded to 64 bits.
uint64_t mix(uint64_t a, uint64_t b) {
  unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

}  // namespace

// The map's own hash (fixed seeds, internal to the map). Names and keys are
// mostly short: up to 16 bytes they are read as two overlapping words and
// mixed by one multiplication, several times faster than the general hash
// the longer keys take.
uint64_t ordered_map_key_hash(std::string_view key) {
  const size_t n = key.size();
  if (n > 16) return std::hash<std::string_view>()(key);
  const char* p = key.data();
  uint64_t a = 0, b = 0;
  if (n >= 8) {
    a = load_bytes(p, 8);
    b = load_bytes(p + n - 8, 8);
  } else if (n >= 4) {
    a = load_bytes(p, 4);
    b = load_bytes(p + n - 4, 4);
  } else if (n > 0) {
    a = static_cast<unsigned char>(p[0]) | uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
        uint64_t{static_cast<unsigned char>(p[n - 1])} << 16;
  }
  const uint64_t h = mix(a ^ 0xa0761d6478bd642full, b ^ 0xe7037ed1a0b428dbull ^ n);
  return mix(h ^ 0x8ebc6af09c88c6e3ull, n ^ 0x589965cc75374cc3ull);
}

}  // namespace orvel::library
