// The number formatter's common path, inlined where the writer appends
// reals by the hundred thousand (number.cpp and the object layer); the rest
// stays in number.cpp. See orvel-pdf/number.h for what is written.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace orvel::pdf::number_format {

inline constexpr std::uint64_t kPow10[] = {1ull,
                                    10ull,
                                    100ull,
                                    1000ull,
                                    10000ull,
                                    100000ull,
                                    1000000ull,
                                    10000000ull,
                                    100000000ull,
                                    1000000000ull,
                                    10000000000ull,
                                    100000000000ull,
                                    1000000000000ull,
                                    10000000000000ull,
                                    100000000000000ull,
                                    1000000000000000ull};

// By the exponent shift of the interval's units (below) and whether the
// interval is the narrower one below a power of two: the fewest fraction
// digits k for which 10^k times the interval's width reaches 1, so that a
// decimal with k fraction digits surely lies in it.
inline constexpr auto kSureDigits = [] {
  struct Table {
    int k[46][2];
    constexpr const int* operator[](int shift) const { return k[shift]; }
  } t{};
  for (int shift = 0; shift < 46; ++shift) {
    for (int narrow = 0; narrow < 2; ++narrow) {
      std::uint64_t width = narrow ? 3 : 4;
      int k = 0;
      while (kPow10[k] * width < (std::uint64_t{1} << shift)) ++k;
      t.k[shift][narrow] = k;
    }
  }
  return t;
}();

// Eight decimal digits of x < 10^8 as byte values 0-9, most significant
// first in memory (little-endian), all lanes at once: 4 + 4 digits, then
// 2 + 2 in each half, then 1 + 1 in each quarter.
[[gnu::always_inline]] inline std::uint64_t eight_digit_values(std::uint32_t x) {
  std::uint64_t halves = (x / 10000) | (static_cast<std::uint64_t>(x % 10000) << 32);
  std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007Full;  // x / 100 below 10^4
  std::uint64_t quarters = hundreds | ((halves - hundreds * 100) << 16);
  std::uint64_t tens = ((quarters * 103) >> 10) & 0x000F000F000F000Full;  // x / 10 below 100
  return tens | ((quarters - tens * 10) << 8);
}

inline constexpr std::uint64_t kZeros = 0x3030303030303030ull;

// `digits` with `fraction` of them after the point and at least "0"
// before it, one at a time: for the few numbers the fast writer below
// leaves out.
char* write_digits(char* buf, bool negative, std::uint32_t digits, int fraction);

// Everything outside the common range of magnitudes: not finite (null),
// below 1e-6 (0), below 2^-6 and from 2^24 up.
char* write_other_number(char* buf, float v);

// The shortest fixed-notation digits of a float with 1e-6 <= |v| < 2^24,
// which covers nearly every coordinate a page holds; into `buf`
// (kMaxPdfNumber bytes, some past the number used as scratch), returning
// its end. The same digits as std::to_chars (checked over every float in
// the range): among the decimals with the fewest fraction digits that read
// back as `v`, the one nearest to it, ties to even.
//
// Exact integer arithmetic: v = M * 2^-s, and the decimals that read back
// as v lie between the midpoints to its neighbours, (4M - 2 or 1) and
// 4M + 2 in units of 2^-(s+2); the bounds belong to v when M is even, as
// round-to-nearest-even gives them to it. With k the fewest fraction
// digits at which 10^k times the interval's width reaches 1, the interval
// holds at most one decimal with k - 1 digits: if there is one, it is the
// answer once its trailing zeros are gone (a shorter decimal would be one
// too); otherwise the answer has k digits, the candidate nearest to v.
// The shorter one has at most eight digits (10^(k-1) is below the interval's
// units, so it is below about m), which an eight-digit text holds before its
// zeros are dropped.
//
// `Wide` holds the bounds times 10^k: 64 bits suffice from 2^-6 up
// (k <= 9), the common case; smaller magnitudes take 128. The digits
// themselves stay below 10 * 2^24 * 4/3. Inlined where it is used: the
// call would cost as much as a tenth of it.
template <class Wide>
[[gnu::always_inline]] inline char* shortest_fixed(char* buf, std::uint32_t bits) {
  bool negative = bits >> 31;
  std::uint32_t field = bits & 0x7FFFFF;
  int biased = static_cast<int>((bits >> 23) & 0xFF);
  std::uint64_t m = field | 0x800000;
  int shift = 152 - biased;  // v = m * 2^-(shift - 2), 2 <= shift <= 45 in the fast range
  bool narrow = field == 0;  // the neighbour below is closer
  unsigned exclusive = m & 1;
  Wide mask = (Wide{1} << shift) - 1;

  // The integers in [a, b] / 2^shift (their ends left out when `exclusive`)
  // are the candidates with j fraction digits, with a and b the bounds
  // times 10^j: ceil or the next above, floor or the next below.
  int k = kSureDigits[shift][narrow];
  int coarse = std::max(k - 1, 0);
  Wide power = kPow10[coarse];
  Wide c = Wide{m << 2} * power;
  Wide a = c - (narrow ? power : 2 * power), b = c + 2 * power;
  auto first = [&](Wide lo) { return static_cast<std::uint64_t>((lo + mask + exclusive) >> shift); };
  auto last = [&](Wide hi) { return static_cast<std::uint64_t>((hi - exclusive) >> shift); };
  // The digits as byte values, most significant first (see below).
  std::uint64_t values;
  int fraction;
  if (std::uint64_t shorter = first(a); shorter <= last(b)) {  // always at k = 0, where m alone is inside
    values = eight_digit_values(static_cast<std::uint32_t>(shorter));
    // Trailing zeros are the top bytes; dropped by moving the digits up.
    int zeros = std::min(std::countl_zero(values) >> 3, coarse);
    values <<= 8 * zeros;
    fraction = coarse - zeros;
    if (fraction > 7) [[unlikely]] {
      return write_digits(buf, negative, static_cast<std::uint32_t>(shorter / kPow10[zeros]), fraction);
    }
  } else {
    c *= 10;
    // Nearest, ties to even, kept inside the interval.
    std::uint64_t near = static_cast<std::uint64_t>((c + (mask >> 1) + ((c >> shift) & 1)) >> shift);
    near = std::clamp(near, first(a * 10), last(b * 10));
    if (near >= 100000000 || k > 7) [[unlikely]] {
      return write_digits(buf, negative, static_cast<std::uint32_t>(near), k);
    }
    values = eight_digit_values(static_cast<std::uint32_t>(near));
    fraction = k;
  }

  // Eight digits or fewer with at most seven after the point (nearly all):
  // their text in one register, cut by shifts into the integer part (at
  // least "0") and the fraction, both stored whole, the point between.
  std::uint64_t text = values + kZeros;
  int room = 8 - fraction;  // for the integer part
  int integer_digits = std::max(room - (std::countr_zero(values) >> 3), 1);
  std::uint64_t integer_text = text >> (8 * (room - integer_digits));
  std::uint64_t fraction_text = text >> ((8 * room) & 63);  // no fraction: scratch
  char* p = buf;
  *p = '-';
  p += negative;
  std::memcpy(p, &integer_text, 8);
  p += integer_digits;
  *p = '.';
  std::memcpy(p + 1, &fraction_text, 8);
  return p + (fraction > 0 ? fraction + 1 : 0);
}

[[gnu::always_inline]] inline char* format_number(char* buf, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  // 2^-6 <= |v| < 2^24, by the bits: 64-bit arithmetic suffices there.
  constexpr std::uint32_t kLow = 0x3C800000, kHigh = 0x4B800000;
  if ((bits & 0x7FFFFFFF) - kLow < kHigh - kLow) return shortest_fixed<std::uint64_t>(buf, bits);
  return write_other_number(buf, v);
}

}  // namespace orvel::pdf::number_format
