#include "orvel-pdf/number.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace orvel::pdf {

namespace {


constexpr std::uint64_t kPow10[] = {1ull,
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

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// By the exponent shift of the interval's units (below) and whether the
// interval is the narrower one below a power of two: the fewest fraction
// digits k for which 10^k times the interval's width reaches 1, so that a
// decimal with k fraction digits surely lies in it.
constexpr auto kSureDigits = [] {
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

// The shortest fixed-notation digits of a float with 1e-6 <= |v| < 2^24,
// which covers nearly every coordinate a page holds; into `buf`,
// returning the end. The same digits as std::to_chars (checked over every
// float in the range): among the decimals with the fewest fraction digits
// that read back as `v`, the one nearest to it, ties to even.
//
// Exact integer arithmetic: v = M * 2^-s, and the decimals that read back
// as v lie between the midpoints to its neighbours, (4M - 2 or 1) and
// 4M + 2 in units of 2^-(s+2); the bounds belong to v when M is even, as
// round-to-nearest-even gives them to it.
//
// `Wide` holds lower * 10^k: 64 bits suffice from 2^-6 up (k <= 9), the
// common case; smaller magnitudes take 128.
template <class Wide>
char* shortest_fixed(char* buf, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  bool negative = bits >> 31;
  std::uint32_t field = bits & 0x7FFFFF;
  int biased = static_cast<int>((bits >> 23) & 0xFF);
  std::uint64_t m = field | 0x800000;
  int s = 150 - biased;  // v = m * 2^-s, 0 <= s <= 43 in the fast range
  int shift = s + 2;
  std::uint64_t center = m << 2;
  std::uint64_t upper = center + 2;
  std::uint64_t lower = center - (field == 0 ? 1 : 2);  // closer below a power of two
  bool inclusive = (m & 1) == 0;
  Wide unit_mask = (Wide{1} << shift) - 1;

  // The integers in [lower, upper] * 10^k / 2^shift are the candidates
  // with k fraction digits. They surely exist once 10^k times the width of
  // the interval reaches 1; from there, each digit fewer divides the bounds
  // by ten (rounding the lower one up), as long as some candidate is left.
  int k = kSureDigits[shift][field == 0];
  Wide a = Wide{lower} * kPow10[k];
  Wide b = Wide{upper} * kPow10[k];
  std::uint64_t lo_m = static_cast<std::uint64_t>(a >> shift);
  if ((a & unit_mask) != 0 || !inclusive) ++lo_m;
  std::uint64_t hi_m = static_cast<std::uint64_t>(b >> shift);
  if ((b & unit_mask) == 0 && !inclusive) --hi_m;
  // Most page coordinates have two fraction digits or fewer: skip by two.
  while (k > 1 && (lo_m + 99) / 100 <= hi_m / 100) {
    lo_m = (lo_m + 99) / 100;
    hi_m /= 100;
    k -= 2;
  }
  while (k > 0 && (lo_m + 9) / 10 <= hi_m / 10) {
    lo_m = (lo_m + 9) / 10;
    hi_m /= 10;
    --k;
  }

  Wide c = Wide{center} * kPow10[k];
  std::uint64_t near = static_cast<std::uint64_t>(c >> shift);
  Wide rest = c & unit_mask;
  Wide half = Wide{1} << (shift - 1);
  if (rest > half || (rest == half && (near & 1))) ++near;
  near = std::clamp(near, lo_m, hi_m);

  // Written from the last digit, two at a time, with the point after k
  // fraction digits and at least "0." in front of it.
  int digits = ((64 - std::countl_zero(near | 1)) * 1233) >> 12;
  digits += near >= kPow10[digits];
  int integer_digits = std::max(digits - k, 1);
  std::size_t n = static_cast<std::size_t>(negative) + static_cast<std::size_t>(integer_digits) +
                  (k > 0 ? static_cast<std::size_t>(k) + 1 : 0);
  char* p = buf + n;
  int fraction = k;
  while (fraction >= 2) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (near % 100), 2);
    near /= 100;
    fraction -= 2;
  }
  if (fraction == 1) {
    *--p = static_cast<char>('0' + near % 10);
    near /= 10;
  }
  if (k > 0) *--p = '.';
  while (near >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (near % 100), 2);
    near /= 100;
  }
  if (near > 0 || p == buf + static_cast<std::size_t>(negative) + 1) *--p = static_cast<char>('0' + near);
  if (negative) *--p = '-';
  return buf + n;
}

}  // namespace

float narrow_to_f32(double v) {
  if (std::isnan(v)) return 0.0f;
  if (v >= static_cast<double>(kF32Max)) return kF32Max;
  if (v <= -static_cast<double>(kF32Max)) return -kF32Max;
  return static_cast<float>(v);
}

char* write_pdf_number(char* buf, float v) {
  if (!std::isfinite(v)) return nullptr;
  float magnitude = std::fabs(v);
  if (magnitude < 1e-6f) {
    *buf = '0';
    return buf + 1;
  }
  if (magnitude < 16777216.0f) {
    return magnitude >= 0.015625f ? shortest_fixed<std::uint64_t>(buf, v) : shortest_fixed<unsigned __int128>(buf, v);
  }
  char* end = std::to_chars(buf, buf + kMaxPdfNumber, v, std::chars_format::fixed).ptr;
  // Whole numbers are written as integers, which readers take for reals
  // where a real is wanted; beyond the 32-bit range, though, a reader parses
  // them as integers and overflows, so those keep a fraction.
  if (magnitude >= 2147483648.0f && std::find(buf, end, '.') == end) {
    *end++ = '.';
    *end++ = '0';
  }
  return end;
}

bool append_pdf_number(std::string& out, float v) {
  char buf[kMaxPdfNumber];
  char* end = write_pdf_number(buf, v);
  if (!end) return false;
  out.append(buf, static_cast<std::size_t>(end - buf));
  return true;
}

}  // namespace orvel::pdf
