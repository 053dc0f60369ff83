#include "orvel-pdf/number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "append_in_place.h"
#include "number_format.h"

namespace orvel::pdf {

namespace number_format {

char* write_digits(char* buf, bool negative, std::uint32_t digits, int fraction) {
  char reversed[24];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  } while (digits != 0);
  while (n <= fraction) reversed[n++] = '0';
  char* p = buf;
  if (negative) *p++ = '-';
  for (int i = n - 1; i >= fraction; --i) *p++ = reversed[i];
  if (fraction > 0) *p++ = '.';
  for (int i = fraction - 1; i >= 0; --i) *p++ = reversed[i];
  return p;
}

char* write_other_number(char* buf, float v) {
  if (!std::isfinite(v)) return nullptr;
  float magnitude = std::fabs(v);
  if (magnitude < 1e-6f) {
    *buf = '0';
    return buf + 1;
  }
  if (magnitude < 16777216.0f) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return shortest_fixed<unsigned __int128>(buf, bits);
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

}  // namespace number_format

float narrow_to_f32(double v) {
  if (std::isnan(v)) return 0.0f;
  if (v >= static_cast<double>(kF32Max)) return kF32Max;
  if (v <= -static_cast<double>(kF32Max)) return -kF32Max;
  return static_cast<float>(v);
}

char* write_pdf_number(char* buf, float v) { return number_format::format_number(buf, v); }

bool append_pdf_number(std::string& out, float v) {
  return append_in_place<kMaxPdfNumber>(out, [v](char* at) { return number_format::format_number(at, v); });
}

}  // namespace orvel::pdf
