#include "orvel-pdf/number.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace orvel::pdf {

float narrow_to_f32(double v) {
  if (std::isnan(v)) return 0.0f;
  if (v >= static_cast<double>(kF32Max)) return kF32Max;
  if (v <= -static_cast<double>(kF32Max)) return -kF32Max;
  return static_cast<float>(v);
}

bool append_pdf_number(std::string& out, float v) {
  if (!std::isfinite(v)) return false;
  if (std::fabs(v) < 1e-6f) {
    out += '0';
    return true;
  }
  // The largest float in fixed notation has 39 digits, plus sign and the
  // shortest fraction of the smallest kept magnitude (1e-6: 8 more).
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  out.append(buf, r.ptr);
  // Whole numbers are written as integers, which readers take for reals
  // where a real is wanted; beyond the 32-bit range, though, a reader parses
  // them as integers and overflows, so those keep a fraction.
  if (std::fabs(v) >= 2147483648.0f && std::find(buf, r.ptr, '.') == r.ptr) out += ".0";
  return true;
}

}  // namespace orvel::pdf
