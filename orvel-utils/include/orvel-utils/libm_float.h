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
// replaced by the plain calls.
//
// cbrt_f is this project's own: the correctly rounded cube root (checked
// against every float). The C library's cbrtf is off by one in the last
// bit for about one float in ten, so the two differ there; the C library's
// code is under a licence this project does not take in.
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
// infinity and an 11-term odd polynomial, all in float. Forced inline, as
// is cbrt_f: the colour conversions call them in chains where a call
// keeps the steps of neighbouring channels from overlapping.
[[gnu::always_inline]] inline float atan_f(float x) {
  // Static: indexed by the reduction's part, a plain local array would be
  // copied to the stack on every call.
  static constexpr float kAtanHi[] = {0x1.dac67p-2f, 0x1.921fb4p-1f, 0x1.f730bcp-1f,
                                      0x1.921fb4p+0f};
  static constexpr float kAtanLo[] = {0x1.586ed2p-28f, 0x1.4442dp-25f, 0x1.281f68p-25f,
                                      0x1.4442dp-24f};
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

namespace libm_detail {

// Cubic fits of the cube root on the 32 equal parts of [1, 2), each in
// s = 64 · (m − the part's centre) in [−1, 1]: relative error below 2^-31.6.
constexpr double kCbrtPoly[32][4] = {
    {0x1.015392231351bp+0, 0x1.51d2ccf59edcp-8, -0x1.bb8a59442f6dp-16, 0x1.e54121a042p-23},
    {0x1.03f06772bfebp+0, 0x1.4b1112624eb9ep-8, -0x1.a5b11e3436f3p-16, 0x1.bf9421dcde8p-23},
    {0x1.06800e639d4a4p+0, 0x1.44a350da2d11ep-8, -0x1.91840ef9f7c3p-16, 0x1.9dcf9479d4p-23},
    {0x1.09032874045a2p+0, 0x1.3e8331cee31bp-8, -0x1.7ed75c15eaf6p-16, 0x1.7f730b3ac3p-23},
    {0x1.0b7a4b1ca6689p+0, 0x1.38ab0274f3a52p-8, -0x1.6d84c2e9d6f2p-16, 0x1.6411936404p-23},
    {0x1.0de601030c332p+0, 0x1.33159f4abe146p-8, -0x1.5d6ab8eaf21ap-16, 0x1.4b4e52e7168p-23},
    {0x1.1046cb064224p+0, 0x1.2dbe62a65da18p-8, -0x1.4e6bbb5bb8a5p-16, 0x1.34d9ce6579p-23},
    {0x1.129d212b3771fp+0, 0x1.28a115c70abc6p-8, -0x1.406dbc85b3dfp-16, 0x1.206fb3c9c98p-23},
    {0x1.14e9736d69164p+0, 0x1.23b9e3ff9d3c1p-8, -0x1.3359a8e96563p-16, 0x1.0dd50daf1d8p-23},
    {0x1.172c2a77b14a2p+0, 0x1.1f054fa38a24ep-8, -0x1.271b00003c67p-16, 0x1.f9ad944b81p-24},
    {0x1.1965a8487738ep+0, 0x1.1a80286f697c5p-8, -0x1.1b9f7d0fe8dfp-16, 0x1.da91085778p-24},
    {0x1.1b9648c3f9b51p+0, 0x1.162783329e9dfp-8, -0x1.10d6cd3fa655p-16, 0x1.be0705a234p-24},
    {0x1.1dbe62370564bp+0, 0x1.11f8b289d7249p-8, -0x1.06b250ab269fp-16, 0x1.a3cbc78da9p-24},
    {0x1.1fde45cc0eba6p+0, 0x1.0df140823fb1p-8, -0x1.fa49c938fe9ep-17, 0x1.8ba3d2752p-24},
    {0x1.21f63ff45ea94p+0, 0x1.0a0ee903f1ddbp-8, -0x1.e8456adb24cep-17, 0x1.755ac912a1p-24},
    {0x1.240698c6c3a5ep+0, 0x1.064f94e78b5d7p-8, -0x1.d7422dadccf6p-17, 0x1.60c2713c6fp-24},
    {0x1.260f945504fdbp+0, 0x1.02b1559f51fp-8, -0x1.c72cc3533c24p-17, 0x1.4db1dfa9dep-24},
    {0x1.281172f92b208p+0, 0x1.fe64c2bfe680bp-9, -0x1.b7f3ac3e53a4p-17, 0x1.3c04c4088bp-24},
    {0x1.2a0c719b8ab59p+0, 0x1.f7a21f6ff2d28p-9, -0x1.a987041b64c2p-17, 0x1.2b9acfed98p-24},
    {0x1.2c00c9f261236p+0, 0x1.f117ad0f26685p-9, -0x1.9bd854db9dccp-17, 0x1.1c573430c7p-24},
    {0x1.2deeb2bbb699ap+0, 0x1.eac28e98d4e23p-9, -0x1.8eda6f6c97d4p-17, 0x1.0e20310d91p-24},
    {0x1.2fd65ff222f2ap+0, 0x1.e4a0196e0cdb9p-9, -0x1.8281494d393p-17, 0x1.00deb60bd4p-24},
    {0x1.31b802fcff444p+0, 0x1.deadd10168572p-9, -0x1.76c1de51d046p-17, 0x1.e8fc1e6f6p-25},
    {0x1.3393cadc7d34ap+0, 0x1.d8e962f45c2e8p-9, -0x1.6b9216045064p-17, 0x1.d1d73b38dp-25},
    {0x1.3569e4520eb05p+0, 0x1.d350a39897d03p-9, -0x1.60e8ac240832p-17, 0x1.bc2d329e26p-25},
    {0x1.373a7a057c1edp+0, 0x1.cde18ac9d273ap-9, -0x1.56bd1bdad744p-17, 0x1.a7dfb73a0cp-25},
    {0x1.3905b4a6fc553p+0, 0x1.c89a3115ea73ep-9, -0x1.4d078d4d84d6p-17, 0x1.94d3605c34p-25},
    {0x1.3acbbb0e981a6p+0, 0x1.c378cd2a89d89p-9, -0x1.43c0c539f064p-17, 0x1.82ef58361ap-25},
    {0x1.3c8cb2591ad4ap+0, 0x1.be7bb180a163bp-9, -0x1.3ae21660d70cp-17, 0x1.721d14412ep-25},
    {0x1.3e48be02cac63p+0, 0x1.b9a14a3f01542p-9, -0x1.3265548232dep-17, 0x1.624816736ap-25},
    {0x1.400000001cf5ap+0, 0x1.b4e81b4e2ab83p-9, -0x1.2a44c8bb145ep-17, 0x1.535db60cd4p-25},
    {0x1.41b298d493535p+0, 0x1.b04ebe982adc6p-9, -0x1.227b271a82bap-17, 0x1.454ceef8aep-25},
};

// The float nearest to the cube root of d, given its approximation y and
// the float f nearest to y, which may be one off: the midpoint between f and
// its neighbour on y's side (exact in double: 25 bits) is cubed exactly,
// mid^2 (50 bits) split in 26-bit halves, and compared with d.
inline float settle_cbrt(double d, double y, float f) {
  const double fd = f;
  const std::uint32_t fb = bits(f);
  const bool up = y >= fd;
  const std::uint32_t nb = up ? fb + 1 : fb - 1;
  const double mid = (fd + static_cast<double>(from_bits(nb))) * 0.5;
  const double m2 = mid * mid;
  const double split = 134217729.0 * m2;
  const double hi = split - (split - m2), lo = m2 - hi;
  const double rest = d - hi * mid;  // exact: the two are within a factor of 2
  const double low = lo * mid;
  return from_bits((up ? rest > low : rest < low) ? nb : fb);
}

// The same cubics in the mantissa's low 18 bits less half a part, u =
// 2^23 · t (each coefficient times a power of 2, so every product is the
// one the scaled form gives, bit for bit, without the step that scales u),
// and ±2^(e/3) by a float's sign and exponent fields for every normal
// float, so a normal float's root needs neither its widening to double,
// the exponent's split by 3 nor the sign's restoring on the way.
struct CbrtNormalTables {
  // Part i's four coefficients at 4i: a float's bits shifted by 16 and
  // masked are the index itself, one step less than part · 4.
  double poly[32 * 4];
  double scale[512];  // by sign and exponent field; fields 0 and 255 unused
};

constexpr CbrtNormalTables make_cbrt_normal_tables() {
  CbrtNormalTables t{};
  for (int i = 0; i < 32; ++i) {
    t.poly[4 * i + 0] = kCbrtPoly[i][0];
    t.poly[4 * i + 1] = kCbrtPoly[i][1] * 0x1p-17;  // 64 · 2^-23
    t.poly[4 * i + 2] = kCbrtPoly[i][2] * 0x1p-34;  // 64^2 · 2^-46
    t.poly[4 * i + 3] = kCbrtPoly[i][3] * 0x1p-51;  // 64^3 · 2^-69
  }
  constexpr double kRootOf2[3] = {1.0, 0x1.428a2f98d728bp+0, 0x1.965fea53d6e3dp+0};
  for (int e = -126; e <= 127; ++e) {
    const int q = (e + 300) / 3 - 100;  // floor(e / 3)
    double power = 1;
    for (int k = 0; k < (q < 0 ? -q : q); ++k) power = q < 0 ? power / 2 : power * 2;
    t.scale[e + 127] = kRootOf2[e - 3 * q] * power;
    t.scale[e + 127 + 256] = -t.scale[e + 127];
  }
  return t;
}

inline constexpr CbrtNormalTables kCbrtNormal = make_cbrt_normal_tables();

// Whether y, the approximation of a float's value to 29 bits beyond it,
// lies within its error of a midpoint between two floats: the 29 bits
// rounding drops, 2^28 being a midpoint, y's error below 2^22 of them.
inline bool near_float_midpoint(double y) {
  const std::uint64_t dropped = std::bit_cast<std::uint64_t>(y) & ((std::uint64_t(1) << 29) - 1);
  return dropped - ((std::uint64_t(1) << 28) - (std::uint64_t(1) << 23)) <= (std::uint64_t(1) << 24);
}

// cbrt_f for subnormals, zeros, infinities and NaN, from the double's own
// exponent.
inline float cbrt_f_wide(float x) {
  const double d = std::fabs(static_cast<double>(x));
  const std::uint64_t b = std::bit_cast<std::uint64_t>(d);
  const int e = static_cast<int>(b >> 52) - 1023;
  if (!(d > 0) || e == 1024) return x;
  // Every float, subnormals included, is a normal double.
  const double m = std::bit_cast<double>((b & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL);
  const int part = static_cast<int>((b >> 47) & 31);
  const double s = (m - (1.0 + (2 * part + 1) / 64.0)) * 64;
  const double* p = libm_detail::kCbrtPoly[part];
  const double poly = (p[0] + p[1] * s) + (p[2] + p[3] * s) * (s * s);
  const int q = (e + 300) / 3 - 100;  // floor(e / 3) for e in [-149, 127]
  constexpr double kRootOf2[3] = {1.0, 0x1.428a2f98d728bp+0, 0x1.965fea53d6e3dp+0};
  const double scale =
      kRootOf2[e - 3 * q] * std::bit_cast<double>(static_cast<std::uint64_t>(q + 1023) << 52);
  const double y = poly * scale;
  float f = static_cast<float>(y);
  if (near_float_midpoint(y)) f = settle_cbrt(d, y, f);
  return std::copysign(f, x);
}

}  // namespace libm_detail

// The cube root of x rounded to nearest, keeping the sign; zeros,
// infinities and NaN come back as they are. In double: a cubic on one of 32
// parts of the mantissa's range [1, 2), times 2^(e/3) from a table. Only
// where that lands within its error of a midpoint between two floats (about
// one call in 32) is the rounding settled exactly. A normal float's parts
// are read from its own bits; the rest take the wider path, with the same
// results.
[[gnu::always_inline]] inline float cbrt_f(float x) {
  using namespace libm_detail;
  const std::uint32_t bx = bits(x);
  if ((bx << 1) - 0x01000000u >= 0xfe000000u) return cbrt_f_wide(x);  // not a normal float
  // The mantissa's low 18 bits less half a part: 2^23 times the mantissa
  // less the part's centre, exactly.
  const double u = static_cast<double>(static_cast<int>(bx & 0x3ffffu) - 0x20000);
  const double* p = &kCbrtNormal.poly[(bx >> 16) & 0x7cu];  // the part (bits 18 to 22), times 4
  // Negative for a negative x: rounding to nearest is symmetric, and the
  // bits the midpoint test reads do not hold the sign.
  const double y = ((p[0] + p[1] * u) + (p[2] + p[3] * u) * (u * u)) * kCbrtNormal.scale[bx >> 23];
  float f = static_cast<float>(y);
  if (near_float_midpoint(y)) [[unlikely]]
    f = std::copysign(settle_cbrt(std::fabs(static_cast<double>(x)), std::fabs(y), std::fabs(f)), x);
  return f;
}

}  // namespace orvel::utils
