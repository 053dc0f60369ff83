// Eight decimal digits read at once (SWAR): the integer and decimal text
// parsers take long runs of digits eight at a time instead of one.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace orvel::library::digits {

// The value of the eight ASCII digits at p, or false when any byte is no
// digit. p must have eight readable bytes.
inline bool eight_digits(const char* p, uint64_t& value) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native != std::endian::little) v = __builtin_bswap64(v);
  // A byte above '9' sets its top bit in the sum, one below '0' in the
  // difference; carries and borrows only come from such bytes.
  if ((((v + 0x4646464646464646) | (v - 0x3030303030303030)) & 0x8080808080808080) != 0)
    return false;
  v -= 0x3030303030303030;
  v = v * 10 + (v >> 8);  // pairs of digits in alternate bytes
  v = (((v & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
       (((v >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
      32;
  value = v;
  return true;
}

}  // namespace orvel::library::digits
