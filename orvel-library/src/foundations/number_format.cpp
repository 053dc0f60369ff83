#include "orvel-library/foundations/number_format.h"

#include <charconv>
#include <cmath>

namespace orvel::library {

namespace {

// Digits of u, least significant first, placed before `end`.
template <uint32_t Base>
char* put_digits(char* end, uint64_t u, uint32_t base = Base) {
  // A constant base lets the compiler divide by multiplying.
  const uint64_t b = Base != 0 ? Base : base;
  do {
    unsigned digit = static_cast<unsigned>(u % b);
    *--end = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
    u /= b;
  } while (u != 0);
  return end;
}

}  // namespace

Str format_int_with_base(int64_t n, uint32_t base) {
  // 64 binary digits and a three-byte sign at most.
  char buf[67];
  char* end = buf + sizeof buf;
  // The unsigned magnitude exists for the smallest integer too.
  uint64_t u = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  char* p;
  switch (base) {
    case 10:
      p = put_digits<10>(end, u);
      break;
    case 16:
      p = put_digits<16>(end, u);
      break;
    case 2:
      p = put_digits<2>(end, u);
      break;
    default:
      p = put_digits<0>(end, u, base);
  }
  if (n < 0) {
    p -= 3;
    p[0] = '\xE2';
    p[1] = '\x88';
    p[2] = '\x92';
  }
  return Str(std::string_view(p, static_cast<size_t>(end - p)));
}

Str format_float(double x) {
  if (std::isnan(x)) return Str("NaN");
  if (std::isinf(x)) return Str(x < 0 ? "\u2212\u221E" : "\u221E");
  // The longest positional text is that of the smallest subnormal: "0."
  // and 324 digits.
  char buf[340];
  char* start = buf + 3;
  // Negative zero is not below zero: to_chars writes its ASCII sign.
  double magnitude = x < 0 ? -x : x;
  auto r = std::to_chars(start, buf + sizeof buf, magnitude, std::chars_format::fixed);
  if (x < 0) {
    start -= 3;
    start[0] = '\xE2';
    start[1] = '\x88';
    start[2] = '\x92';
  }
  return Str(std::string_view(start, static_cast<size_t>(r.ptr - start)));
}

}  // namespace orvel::library
