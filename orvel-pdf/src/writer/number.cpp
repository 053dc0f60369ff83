#include "orvel-pdf/number.h"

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
  return true;
}

}  // namespace orvel::pdf
