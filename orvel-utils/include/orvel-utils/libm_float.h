// atan2_f, hypot_f: the C library's single-precision atan2f and hypotf,
// inline and step for step, so they give the very same bits for every input
// (NaN payloads aside) without the calls.
//
// Contract: each function returns what the libm function of the same name
// returns under the default rounding mode, including signed zeros,
// infinities and subnormal inputs; only errno and the floating-point
// exception flags are not set. The colour conversions call these in their
// inner steps, where the calls cost more than the arithmetic. The tests
// compare them with libm over a sample of every float and of pairs of
// floats; if the C library changes its algorithms these must follow, or be
// replaced by the plain calls. The cube root stays the C library's own
// call: its code is under a licence this project does not take in.
//
// atan2_f and its atan step follow the fdlibm routines the C library uses:
//   Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
//   Developed at SunPro, a Sun Microsystems, Inc. business.
//   Permission to use, copy, modify, and distribute this software is freely
//   granted, provided that this notice is preserved.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace orvel::utils {

namespace libm_detail {

inline std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }
inline float from_bits(std::uint32_t b) { return std::bit_cast<float>(b); }

// atan of a float by the argument reduction around 0, 0.5, 1, 1.5 and
// infinity and an 11-term odd polynomial, all in float.
inline float atan_f(float x) {
  constexpr float kAtanHi[] = {0x1.dac67p-2f, 0x1.921fb4p-1f, 0x1.f730bcp-1f, 0x1.921fb4p+0f};
  constexpr float kAtanLo[] = {0x1.586ed2p-28f, 0x1.4442dp-25f, 0x1.281f68p-25f, 0x1.4442dp-24f};
  constexpr float kT[] = {0x1.555556p-2f,  -0x1.99999ap-3f, 0x1.24924ap-3f, -0x1.c71c7p-4f,
                          0x1.745cdcp-4f,  -0x1.3b0f2ap-4f, 0x1.10d66ap-4f, -0x1.dde2d6p-5f,
                          0x1.97b4b2p-5f,  -0x1.2b4442p-5f, 0x1.0ad3aep-6f};
  std::uint32_t hx = bits(x);
  std::uint32_t ix = hx & 0x7fffffffu;
  bool negative = (hx >> 31) != 0;
  int id;
  if (ix >= 0x4c000000u) {  // |x| >= 2^25
    if (ix > 0x7f800000u) return x + x;
    return negative ? -kAtanHi[3] - kAtanLo[3] : kAtanHi[3] + kAtanLo[3];
  }
  if (ix < 0x3ee00000u) {                // |x| < 0.4375
    if (ix < 0x31000000u) return x;      // |x| < 2^-29: atan(x) rounds to x
    id = -1;
  } else {
    x = std::fabs(x);
    if (ix < 0x3f980000u) {    // |x| < 1.1875
      if (ix < 0x3f300000u) {  // 7/16 <= |x| < 11/16
        id = 0;
        x = (2.0f * x - 1.0f) / (2.0f + x);
      } else {
        id = 1;
        x = (x - 1.0f) / (x + 1.0f);
      }
    } else if (ix < 0x401c0000u) {  // |x| < 2.4375
      id = 2;
      x = (x - 1.5f) / (1.0f + 1.5f * x);
    } else {
      id = 3;
      x = -1.0f / x;
    }
  }
  float z = x * x;
  float w = z * z;
  float s1 = z * (kT[0] + w * (kT[2] + w * (kT[4] + w * (kT[6] + w * (kT[8] + w * kT[10])))));
  float s2 = w * (kT[1] + w * (kT[3] + w * (kT[5] + w * (kT[7] + w * kT[9]))));
  if (id < 0) return x - x * (s1 + s2);
  z = kAtanHi[id] - ((x * (s1 + s2) - kAtanLo[id]) - x);
  return negative ? -z : z;
}

}  // namespace libm_detail

// atan2(y, x) in radians, in [-pi, pi].
inline float atan2_f(float y, float x) {
  using namespace libm_detail;
  constexpr float kTiny = 1.0e-30f;
  constexpr float kPi = 0x1.921fb6p+1f;
  constexpr float kPiOver2 = 0x1.921fb6p+0f;
  constexpr float kPiOver4 = 0x1.921fb6p-1f;
  constexpr float kPiLo = -0x1.777a5cp-24f;
  std::uint32_t hx = bits(x), hy = bits(y);
  std::uint32_t ix = hx & 0x7fffffffu, iy = hy & 0x7fffffffu;
  if (ix > 0x7f800000u || iy > 0x7f800000u) return x + y;  // NaN
  if (hx == 0x3f800000u) return atan_f(y);                 // x = 1
  int m = static_cast<int>((hy >> 31) | ((hx >> 30) & 2));  // 2 * sign(x) + sign(y)
  bool y_negative = (hy >> 31) != 0;
  if (iy == 0) {
    if (m == 2) return kPi + kTiny;
    if (m == 3) return -kPi - kTiny;
    return y;
  }
  if (ix == 0) return y_negative ? -kPiOver2 - kTiny : kPiOver2 + kTiny;
  if (ix == 0x7f800000u) {
    if (iy == 0x7f800000u) {
      switch (m) {
        case 0:
          return kPiOver4 + kTiny;
        case 1:
          return -kPiOver4 - kTiny;
        case 2:
          return 3.0f * kPiOver4 + kTiny;
        default:
          return -3.0f * kPiOver4 - kTiny;
      }
    }
    switch (m) {
      case 0:
        return 0.0f;
      case 1:
        return -0.0f;
      case 2:
        return kPi + kTiny;
      default:
        return -kPi - kTiny;
    }
  }
  if (iy == 0x7f800000u) return y_negative ? -kPiOver2 - kTiny : kPiOver2 + kTiny;
  auto k = static_cast<std::int32_t>(iy - ix) >> 23;
  float z;
  if (k > 60) {
    z = kPiOver2 + 0.5f * kPiLo;  // |y / x| > 2^60
  } else if ((hx >> 31) != 0 && k < -60) {
    z = 0.0f;  // |y| / x < -2^60
  } else {
    z = atan_f(std::fabs(y / x));
  }
  switch (m) {
    case 0:
      return z;
    case 1:
      return -z;
    case 2:
      return kPi - (z - kPiLo);
    default:
      return (z - kPiLo) - kPi;
  }
}

// sqrt(x^2 + y^2) without overflow: the squares and their sum in double.
inline float hypot_f(float x, float y) {
  if (std::isfinite(x) && std::isfinite(y)) {
    double dx = x, dy = y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
  }
  // An infinity wins over a quiet NaN, not over a signalling one.
  auto signalling = [](float v) {
    return std::isnan(v) && (libm_detail::bits(v) & 0x00400000u) == 0;
  };
  if ((std::isinf(x) || std::isinf(y)) && !signalling(x) && !signalling(y))
    return std::numeric_limits<float>::infinity();
  return x + y;
}

}  // namespace orvel::utils
