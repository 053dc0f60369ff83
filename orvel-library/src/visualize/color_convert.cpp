#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "orvel-library/visualize/color.h"
#include "orvel-utils/libm_float.h"
#include "srgb_pow.h"

namespace orvel::library {

namespace {

// The steps below are forced inline: each conversion is a short chain of
// them, and as calls they cost as much as their arithmetic and keep the
// three channels' work from overlapping.

struct Rgb3 {
  float r, g, b;
};

// std::clamp's result (NaN stays NaN, -0 stays -0) as two branch-free
// min/max steps. The instructions return their second operand when the
// comparison fails, so with the bound first they are std::max(x, 0) and
// std::min(y, 1) exactly; gcc compiles the std forms to a branch each.
[[gnu::always_inline]] inline float clamp01(float x) {
#if defined(__SSE__)
  // Only the low lane is read: a broadcast fills the register without the
  // trip through an integer register that zeroing the other lanes takes.
  const __m128 low = _mm_max_ss(_mm_setzero_ps(), _mm_set1_ps(x));
  return _mm_cvtss_f32(_mm_min_ss(_mm_set_ss(1.0f), low));
#else
  return std::min(std::max(x, 0.0f), 1.0f);
#endif
}

// ---- sRGB transfer function ----

[[gnu::always_inline]] inline float srgb_encode(float x) {
  if (x <= 0.0031308f) return 12.92f * x;
  return 1.055f * srgb_pow::pow_by_table(x, 0.41666666f, srgb_pow::kPowEncode) - 0.055f;
}

// fmaf(x, 0.94786727f, 0.0521327f) above the linear segment. Below 2^24
// the exact sum has at most 53 significant bits (x·a's lowest bit is no
// finer than 2^-52, b's is 2^-28), so in double it is exact and its one
// rounding to float is the fused one, without the library call the target
// makes for fmaf when it has no fused instruction.
[[gnu::always_inline]] inline float decode_affine(float x) {
  if (x < 0x1p24f) return static_cast<float>(static_cast<double>(x) * 0.94786727f + 0.0521327f);
  return std::fma(x, 0.94786727f, 0.0521327f);
}

[[gnu::always_inline]] inline float srgb_decode_by_formula(float x) {
  if (x <= 0.04045f) return x * 0.07739938f;
  // Below 2 the affine step is exact in double and lands in (0.09, 1.95),
  // inside the power's table, which needs no range test there.
  if (x < 2.0f) [[likely]] {
    const float u = static_cast<float>(static_cast<double>(x) * 0.94786727f + 0.0521327f);
    return srgb_pow::pow_in_range(u, 2.4f, srgb_pow::kPowDecode);
  }
  return srgb_pow::pow_by_table(decode_affine(x), 2.4f, srgb_pow::kPowDecode);
}

// The 256 levels b / 255 (as the float division gives them) that the
// channels of colours from hexadecimal texts, byte components and the CMYK
// transform hold, as bits, each beside its decode by the formula.
struct SrgbByteLevel {
  std::uint32_t bits;
  float decode;
};
struct ByteLevels {
  SrgbByteLevel level[256];
};

constexpr float kByteLevelDecodes[256] = {
#include "srgb_byte_decodes.inc"
};

constexpr ByteLevels make_byte_levels() {
  ByteLevels t{};
  for (int b = 0; b < 256; ++b)
    t.level[b] = {std::bit_cast<std::uint32_t>(static_cast<float>(b) / 255.0f), kByteLevelDecodes[b]};
  return t;
}

constexpr ByteLevels kByteLevels = make_byte_levels();

// The index of the level nearest to x in [0, 1]: x · 255 rounded in the
// current rounding mode, in one instruction where there is one. Another
// mode may pick a neighbouring level, whose bits then do not match.
[[gnu::always_inline]] inline int srgb_nearest_byte_level(float x) {
#if defined(__SSE__)
  return _mm_cvtss_si32(_mm_set_ss(x * 255.0f));
#else
  return static_cast<int>(x * 255.0f + 0.5f);
#endif
}

// A byte level is looked up: most colours' channels are one, and the
// lookup is a fraction of the power's chain. The nearest level's bits are
// compared, so values between the levels are none; nor are -0 and NaN,
// whose bits as an integer lie above those of 1, as do all floats outside
// [0, 1].
[[gnu::always_inline]] inline float srgb_decode(float x) {
  if (std::bit_cast<std::uint32_t>(x) <= 0x3f800000u) {
    const SrgbByteLevel& level = kByteLevels.level[srgb_nearest_byte_level(x)];
    if (level.bits == std::bit_cast<std::uint32_t>(x)) return level.decode;
  }
  return srgb_decode_by_formula(x);
}

// ---- Oklab ----

struct Lab {
  float l, a, b;
};

// The 3×3 matrices below as three columns of four lanes (the fourth 0), so
// that a product is three vector products and two sums. Each lane sums its
// terms in the written order, (x·c0 + y·c1) + z·c2, and a subtracted term
// is the added product of the negated factor, which is exact: the lanes
// are the scalar formulas' bits.
using Floats4 = float __attribute__((vector_size(16)));

struct Columns3 {
  Floats4 col[3];
};

[[gnu::always_inline]] inline Floats4 times_columns(const Columns3& m, float x, float y, float z) {
  return (m.col[0] * x + m.col[1] * y) + m.col[2] * z;
}

// Cube roots of the cone responses to Oklab.
constexpr Columns3 kLmsRootsToOklab = {{
    {0.2104542553f, 1.9779984951f, 0.0259040371f, 0},
    {0.7936177850f, -2.4285922050f, 0.7827717662f, 0},
    {-0.0040720468f, 0.4505937099f, -0.8086757660f, 0},
}};

// Linear RGB to the cone responses.
constexpr Columns3 kLinearRgbToLms = {{
    {0.4122214708f, 0.2119034982f, 0.0883024619f, 0},
    {0.5363325363f, 0.6806995451f, 0.2817188376f, 0},
    {0.0514459929f, 0.1073969566f, 0.6299787005f, 0},
}};

// Oklab to the cube roots of the cone responses; L is taken whole (times 1).
constexpr Columns3 kOklabToLmsRoots = {{
    {1, 1, 1, 0},
    {0.3963377774f, -0.1055613458f, -0.0894841775f, 0},
    {0.2158037573f, -0.0638541728f, -1.2914855480f, 0},
}};

// The cone responses to linear RGB.
constexpr Columns3 kLmsToLinearRgb = {{
    {4.0767416621f, -1.2684380046f, -0.0041960863f, 0},
    {-3.3077115913f, 2.6097574011f, -0.7034186147f, 0},
    {0.2309699292f, -0.3413193965f, 1.7076147010f, 0},
}};

[[gnu::always_inline]] inline Lab lms_to_oklab(float l, float m, float s) {
  // The cube root keeps the sign, so negative LMS values (colours outside
  // the sRGB gamut) stay on the curve.
  const Floats4 lab =
      times_columns(kLmsRootsToOklab, utils::cbrt_f(l), utils::cbrt_f(m), utils::cbrt_f(s));
  return {lab[0], lab[1], lab[2]};
}

#if defined(__SSE2__)
// utils::cbrt_f of the first three lanes, the first two side by side in
// one vector of doubles and the third beside them: the same cubic, scale
// and rounding per lane, so the same bits, in two thirds of the steps.
// Lanes that are not normal floats, or whose value lies near a midpoint,
// send all three to cbrt_f itself.
[[gnu::always_inline]] inline Floats4 cbrt_lanes(Floats4 x) {
  using utils::libm_detail::kCbrtNormal;
  const __m128i bits = _mm_castps_si128(std::bit_cast<__m128>(x));
  // Not normal: (bits << 1) − 2^24 at or above 0xfe000000 unsigned, tested
  // signed with the sign bit flipped.
  const __m128i not_normal = _mm_cmpgt_epi32(
      _mm_xor_si128(_mm_sub_epi32(_mm_slli_epi32(bits, 1), _mm_set1_epi32(0x01000000)),
                    _mm_set1_epi32(INT32_MIN)),
      _mm_set1_epi32(0x7dffffff));
  // The mantissa's low 18 bits less half a part, as cbrt_f takes it.
  const __m128i offsets = _mm_sub_epi32(_mm_and_si128(bits, _mm_set1_epi32(0x3ffff)), _mm_set1_epi32(0x20000));
  const __m128d u01 = _mm_cvtepi32_pd(offsets);
  const double u2 = _mm_cvtsd_f64(_mm_cvtepi32_pd(_mm_shuffle_epi32(offsets, 2)));
  // The parts (times 4) and the sign and exponent fields fit 16 bits.
  const __m128i parts = _mm_and_si128(_mm_srli_epi32(bits, 16), _mm_set1_epi32(0x7c));
  const __m128i fields = _mm_srli_epi32(bits, 23);
  const double* p0 = &kCbrtNormal.poly[_mm_cvtsi128_si32(parts)];
  const double* p1 = &kCbrtNormal.poly[_mm_extract_epi16(parts, 2)];
  const double* p2 = &kCbrtNormal.poly[_mm_extract_epi16(parts, 4)];
  auto pair = [](const double* a, const double* b) { return _mm_loadh_pd(_mm_load_sd(a), b); };
  const __m128d scale01 = pair(&kCbrtNormal.scale[_mm_cvtsi128_si32(fields)],
                               &kCbrtNormal.scale[_mm_extract_epi16(fields, 2)]);
  const __m128d y01 = _mm_mul_pd(
      _mm_add_pd(_mm_add_pd(pair(p0, p1), _mm_mul_pd(pair(p0 + 1, p1 + 1), u01)),
                 _mm_mul_pd(_mm_add_pd(pair(p0 + 2, p1 + 2), _mm_mul_pd(pair(p0 + 3, p1 + 3), u01)),
                            _mm_mul_pd(u01, u01))),
      scale01);
  const double y2 = ((p2[0] + p2[1] * u2) + (p2[2] + p2[3] * u2) * (u2 * u2)) *
                    kCbrtNormal.scale[_mm_extract_epi16(fields, 4)];
  // Near a midpoint: the low 29 bits of a lane's value in [2^28 − 2^23,
  // 2^28 + 2^23], read from the doubles' low halves.
  auto near_midpoint = [](__m128i low) {
    const __m128i dropped = _mm_and_si128(low, _mm_set1_epi32(0x1fffffff));
    return _mm_andnot_si128(_mm_cmpgt_epi32(dropped, _mm_set1_epi32(0x10800000)),
                            _mm_cmpgt_epi32(dropped, _mm_set1_epi32(0x0f7fffff)));
  };
  const __m128i near01 = near_midpoint(_mm_castpd_si128(y01));
  const __m128i near2 = near_midpoint(_mm_castpd_si128(_mm_set_sd(y2)));
  // Lanes 0 to 2 of the tests: the first two in the low halves (words 0
  // and 2) of the pair's test, the third in word 0 of its own.
  const int rare = (_mm_movemask_ps(_mm_castsi128_ps(not_normal)) & 7) |
                   (_mm_movemask_ps(_mm_castsi128_ps(near01)) & 5) |
                   (_mm_movemask_ps(_mm_castsi128_ps(near2)) & 1);
  if (rare != 0) [[unlikely]]
    return Floats4{utils::cbrt_f(x[0]), utils::cbrt_f(x[1]), utils::cbrt_f(x[2]), 0};
  const __m128 f01 = _mm_cvtpd_ps(y01);
  const __m128 f2 = _mm_cvtsd_ss(_mm_setzero_ps(), _mm_set_sd(y2));
  return std::bit_cast<Floats4>(_mm_movelh_ps(f01, f2));
}
#else
[[gnu::always_inline]] inline Floats4 cbrt_lanes(Floats4 x) {
  return Floats4{utils::cbrt_f(x[0]), utils::cbrt_f(x[1]), utils::cbrt_f(x[2]), 0};
}
#endif

[[gnu::always_inline]] inline Lab linear_rgb_to_oklab(Rgb3 c) {
  // The cube root keeps the sign, so negative LMS values (colours outside
  // the sRGB gamut) stay on the curve.
  const Floats4 roots = cbrt_lanes(times_columns(kLinearRgbToLms, c.r, c.g, c.b));
  const Floats4 lab = times_columns(kLmsRootsToOklab, roots[0], roots[1], roots[2]);
  return {lab[0], lab[1], lab[2]};
}

struct Lms {
  float l, m, s;
};

// The cubed cone responses of an Oklab colour, as lanes.
[[gnu::always_inline]] inline Floats4 oklab_to_lms_lanes(Lab c) {
  const Floats4 roots = times_columns(kOklabToLmsRoots, c.l, c.a, c.b);
  return roots * roots * roots;
}

[[gnu::always_inline]] inline Lms oklab_to_lms(Lab c) {
  const Floats4 x = oklab_to_lms_lanes(c);
  return {x[0], x[1], x[2]};
}

[[gnu::always_inline]] inline Rgb3 oklab_to_linear_rgb(Lab c) {
  const Floats4 x = oklab_to_lms_lanes(c);
  const Floats4 rgb = times_columns(kLmsToLinearRgb, x[0], x[1], x[2]);
  return {rgb[0], rgb[1], rgb[2]};
}

[[gnu::always_inline]] inline Lab srgb_to_oklab(Rgb3 c) {
  return linear_rgb_to_oklab({srgb_decode(c.r), srgb_decode(c.g), srgb_decode(c.b)});
}

[[gnu::always_inline]] inline Rgb3 oklab_to_srgb(Lab c) {
  Rgb3 lin = oklab_to_linear_rgb(c);
  return {srgb_encode(lin.r), srgb_encode(lin.g), srgb_encode(lin.b)};
}

// A D65 grey straight to LMS; this matrix is not the published XYZ-to-LMS
// one, and grey levels must keep converting exactly as they always have.
[[gnu::always_inline]] inline Lab luma_to_oklab_by_formula(float grey) {
  float y = srgb_decode(grey);
  float x = 0.95047f * y, z = 1.08883f * y;
  return lms_to_oklab(0.81902242f * x + 0.36190626f * y - 0.12887378f * z,
                      0.032983668f * x + 0.92928684f * y + 0.036144666f * z,
                      0.048177201f * x + 0.26423952f * y + 0.63354784f * z);
}

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;
constexpr float kPi = 3.14159265358979f;

[[gnu::always_inline]] inline Lab oklch_to_oklab(const ProcessColor& c) {
  float chroma = std::max(c.c[1], 0.0f);
  float h = c.c[2] * kDegToRad;
  return {c.c[0], chroma * std::cos(h), chroma * std::sin(h)};
}

// The square root of a sum of squares, which is never negative: the
// instruction alone, without the library's test for a negative argument,
// which gcc cannot prove away. Correctly rounded either way.
[[gnu::always_inline]] inline double double_sqrt_of_nonnegative(double x) {
#if defined(__SSE2__)
  const __m128d v = _mm_set_sd(x);
  return _mm_cvtsd_f64(_mm_sqrt_sd(v, v));
#else
  return std::sqrt(x);
#endif
}

// Chroma and hue in [0, 360]; a grey (a = b = 0) gets hue 0 because
// atan2(-0, -0) is -pi. The hue is (atan2(−b, −a) + π) · 180/π. Two
// finite non-zero components whose exponents lie within 60 of each other,
// −a not 1, are the case utils::atan2_f reaches after all its special
// cases: there the hue takes its steps without the tests, and the chroma
// hypot_f's root in double of finite components, which is never negative
// or NaN, so it needs no clamp. Everything else takes the whole functions.
[[gnu::always_inline]] inline void oklab_to_polar(Lab c, float& chroma, float& hue) {
  const float a = c.a, b = c.b;
  constexpr float kPiLo = -0x1.777a5cp-24f;  // π − float π, as atan2_f corrects by it
  static_assert(kPi == 0x1.921fb6p+1f, "the float pi atan2_f works with");
  const std::uint32_t hx = std::bit_cast<std::uint32_t>(-a), hy = std::bit_cast<std::uint32_t>(-b);
  const std::uint32_t ix = hx & 0x7fffffffu, iy = hy & 0x7fffffffu;
  if (ix - 1u >= 0x7f7fffffu || iy - 1u >= 0x7f7fffffu || hx == 0x3f800000u ||
      iy - ix + (60u << 23) >= (121u << 23)) [[unlikely]] {
    chroma = std::max(0.0f, utils::hypot_f(a, b));
    hue = (utils::atan2_f(-b, -a) + kPi) * kRadToDeg;
    return;
  }
  const double da = a, db = b;
  chroma = static_cast<float>(double_sqrt_of_nonnegative(da * da + db * db));
  // |(−b) / (−a)|, the same float.
  const float z = utils::libm_detail::atan_f(std::fabs(b) / std::fabs(a));
  float angle;
  if ((hx >> 31) == 0)
    angle = (hy >> 31) == 0 ? z : -z;
  else
    angle = (hy >> 31) == 0 ? kPi - (z - kPiLo) : (z - kPiLo) - kPi;
  hue = (angle + kPi) * kRadToDeg;
}

// The Oklab and polar values of the 256 byte-level greys, by the formulas
// above: black, white and the greys of luma(n) are most of the greys
// converted, and each would otherwise take the whole chain of decode,
// cube roots and arctangent. Built on first use, so the entries are the
// formulas' own results.
struct OklabGreyLevel {
  Lab lab;
  float chroma, hue;
};
struct OklabGreyLevels {
  OklabGreyLevel level[256];
};

OklabGreyLevels make_oklab_grey_levels() {
  OklabGreyLevels t;
  for (int b = 0; b < 256; ++b) {
    OklabGreyLevel& g = t.level[b];
    g.lab = luma_to_oklab_by_formula(std::bit_cast<float>(kByteLevels.level[b].bits));
    oklab_to_polar(g.lab, g.chroma, g.hue);
  }
  return t;
}

// The level of a byte-level grey (found as srgb_decode finds it), or null.
[[gnu::always_inline]] inline const OklabGreyLevel* oklab_grey_level_of(float grey) {
  if (std::bit_cast<std::uint32_t>(grey) > 0x3f800000u) return nullptr;
  const int b = srgb_nearest_byte_level(grey);
  if (kByteLevels.level[b].bits != std::bit_cast<std::uint32_t>(grey)) return nullptr;
  static const OklabGreyLevels levels = make_oklab_grey_levels();
  return &levels.level[b];
}

[[gnu::always_inline]] inline Lab luma_to_oklab(float grey) {
  if (const OklabGreyLevel* g = oklab_grey_level_of(grey)) return g->lab;
  return luma_to_oklab_by_formula(grey);
}

[[gnu::always_inline]] inline float luminance_of_linear(Rgb3 c) { return 0.2126729f * c.r + 0.7151522f * c.g + 0.072175f * c.b; }

[[gnu::always_inline]] inline float luminance_of_oklab(Lab c) {
  Lms x = oklab_to_lms(c);
  return -0.04057576f * x.l + 1.1122868f * x.m - 0.07171106f * x.s;
}

// ---- HSL and HSV ----

[[gnu::always_inline]] inline Rgb3 hue_sector(float h, float chroma, float m) {
  // The sector's offset from the middle of its pair, sector − 2·⌊sector / 2⌋ − 1.
  float sector, offset;
  int k;
  if (h >= 0.0f && h < 360.0f) [[likely]] {
    // h' = h − 360·⌊h / 360⌋ is the hue itself here (the quotient stays
    // below 1: the largest float under 360 gives 1 − 2^-24), −0 becoming 0
    // as in the formula, and h' / 60 stays below 6 (5.9999995 rounds down),
    // so nearly every hue skips the division, the floors and the range
    // tests. A branch, not a select, so that the common case does not wait
    // on the formula.
    const float hp = h + 0.0f;
    // A subnormal h' is noise: a non-negative float is one when its bits,
    // less one, lie below the smallest normal's.
    sector = std::bit_cast<std::uint32_t>(hp) - 1u < 0x007fffffu ? 0.0f : hp / 60.0f;
    k = static_cast<int>(sector);
    // ⌊sector / 2⌋ is k / 2 within [0, 6). sector − 2·⌊sector / 2⌋ is then
    // exact (the two lie within a factor of 2, or the second is 0), so the
    // offset is one rounding of sector − (2·⌊k / 2⌋ + 1), the odd number k | 1:
    // one subtraction from the index already converted, not two and a product.
    offset = sector - static_cast<float>(k | 1);
  } else {
    const float hp = h - 360.0f * std::floor(h / 360.0f);
    // Float error can land h' on 360 itself; a subnormal h' is noise.
    sector = (hp >= 360.0f || std::fpclassify(hp) == FP_SUBNORMAL) ? 0.0f : hp / 60.0f;
    // A sector below 0 (float error) or NaN reads as the last.
    const bool in_range = sector >= 0 && sector < 6;
    k = in_range ? static_cast<int>(sector) : 5;
    const float half = in_range ? static_cast<float>(k >> 1) : std::floor(sector / 2.0f);
    offset = sector - 2.0f * half - 1.0f;
  }
  float x = chroma * (1.0f - std::fabs(offset));
#if defined(__SSE2__)
  // Which of (chroma, x, 0) each channel takes in sectors 0 to 5, as lane
  // masks: the three channels are picked at once, with no store and reload
  // of an indexed array on the way, and no branches the hues of
  // neighbouring colours would mispredict.
  struct SectorMasks {
    alignas(16) std::uint32_t chroma[4], x[4];
  };
  constexpr std::uint32_t kAll = 0xffffffffu;
  static constexpr SectorMasks kSectors[6] = {
      {{kAll, 0, 0, 0}, {0, kAll, 0, 0}}, {{0, kAll, 0, 0}, {kAll, 0, 0, 0}},
      {{0, kAll, 0, 0}, {0, 0, kAll, 0}}, {{0, 0, kAll, 0}, {0, kAll, 0, 0}},
      {{0, 0, kAll, 0}, {kAll, 0, 0, 0}}, {{kAll, 0, 0, 0}, {0, 0, kAll, 0}},
  };
  const SectorMasks& mask = kSectors[k];
  const __m128 of_chroma = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(mask.chroma)));
  const __m128 of_x = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(mask.x)));
  const __m128 picked =
      _mm_or_ps(_mm_and_ps(_mm_set1_ps(chroma), of_chroma), _mm_and_ps(_mm_set1_ps(x), of_x));
  const __m128 rgb = _mm_add_ps(picked, _mm_set1_ps(m));
  return {_mm_cvtss_f32(rgb), _mm_cvtss_f32(_mm_shuffle_ps(rgb, rgb, 1)),
          _mm_cvtss_f32(_mm_movehl_ps(rgb, rgb))};
#else
  // Which of (chroma, x, 0) each channel takes in sectors 0 to 5.
  static constexpr uint8_t kR[] = {0, 1, 2, 2, 1, 0}, kG[] = {1, 0, 0, 1, 2, 2},
                           kB[] = {2, 2, 1, 0, 0, 1};
  const float v[3] = {chroma, x, 0};
  return {v[kR[k]] + m, v[kG[k]] + m, v[kB[k]] + m};
#endif
}

[[gnu::always_inline]] inline Rgb3 hsl_to_rgb(const ProcessColor& c) {
  float s = c.c[1], l = c.c[2];
  float chroma = (1.0f - std::fabs(2.0f * l - 1.0f)) * s;
  return hue_sector(c.c[0], chroma, l - chroma / 2.0f);
}

[[gnu::always_inline]] inline Rgb3 hsv_to_rgb(const ProcessColor& c) {
  float s = c.c[1], v = c.c[2];
  float chroma = v * s;
  return hue_sector(c.c[0], chroma, v - chroma);
}

struct HueParts {
  float hue, max, min;
};

[[gnu::always_inline]] inline HueParts rgb_hue(Rgb3 c) {
  float r = std::max(c.r, 0.0f), g = std::max(c.g, 0.0f), b = std::max(c.b, 0.0f);
  float max, min, offset, d;
  if (r > g) {
    if (b > r) {
      max = b, min = g, offset = 4, d = r - g;
    } else {
      max = r, min = std::min(g, b), offset = 0, d = g - b;
    }
  } else if (b > g) {
    max = b, min = r, offset = 4, d = r - g;
  } else {
    max = g, min = std::min(b, r), offset = 2, d = b - r;
  }
  float hue = max == min ? 0.0f : (offset + d / (max - min)) * 60.0f;
  return {hue, max, min};
}

[[gnu::always_inline]] inline ProcessColor rgb_to_hsl(Rgb3 c, float alpha) {
  HueParts p = rgb_hue(c);
  float sum = p.max + p.min;
  float s = p.max == p.min ? 0.0f : (p.max - p.min) / (sum > 1.0f ? 2.0f - sum : sum);
  return {ColorSpace::Hsl, {p.hue, clamp01(s), clamp01(sum / 2.0f), clamp01(alpha)}};
}

[[gnu::always_inline]] inline ProcessColor rgb_to_hsv(Rgb3 c, float alpha) {
  HueParts p = rgb_hue(c);
  float s = p.max == p.min ? 0.0f : (p.max - p.min) / p.max;
  return {ColorSpace::Hsv, {p.hue, clamp01(s), clamp01(p.max), clamp01(alpha)}};
}

ProcessColor hsv_to_hsl(const ProcessColor& c) {
  float s = c.c[1], v = c.c[2];
  float t = (2.0f - s) * v;
  float sat = 0;
  if (std::isnormal(v)) {
    float divisor = t < 1.0f ? t : 2.0f - t;
    if (std::isnormal(divisor)) sat = s * v / divisor;
  }
  return {ColorSpace::Hsl, {c.c[0], clamp01(sat), clamp01(t / 2.0f), clamp01(c.c[3])}};
}

ProcessColor hsl_to_hsv(const ProcessColor& c) {
  float s = c.c[1], l = c.c[2];
  float t = (l < 0.5f ? l : 1.0f - l) * s;
  float v = l + t;
  float sat = std::isnormal(v) ? 2.0f * t / v : 0.0f;
  return {ColorSpace::Hsv, {c.c[0], clamp01(sat), clamp01(v), clamp01(c.c[3])}};
}

// ---- CMYK ----

[[gnu::always_inline]] inline ProcessColor rgb_to_cmyk(Rgb3 c) {
  float k = 1.0f - std::max({c.r, c.g, c.b});
  if (k == 1.0f) return {ColorSpace::Cmyk, {0, 0, 0, 1}};
  float w = 1.0f - k;
  return {ColorSpace::Cmyk, {(1.0f - c.r - k) / w, (1.0f - c.g - k) / w, (1.0f - c.b - k) / w, k}};
}

// ---- Helpers over whole colours ----

[[gnu::always_inline]] inline Rgb3 rgb_of(const ProcessColor& c) { return {c.c[0], c.c[1], c.c[2]}; }
[[gnu::always_inline]] inline Lab lab_of(const ProcessColor& c) { return {c.c[0], c.c[1], c.c[2]}; }
[[gnu::always_inline]] inline Rgb3 clamped(Rgb3 c) { return {clamp01(c.r), clamp01(c.g), clamp01(c.b)}; }
[[gnu::always_inline]] inline Rgb3 decoded(Rgb3 c) { return {srgb_decode(c.r), srgb_decode(c.g), srgb_decode(c.b)}; }
[[gnu::always_inline]] inline Rgb3 encoded(Rgb3 c) { return {srgb_encode(c.r), srgb_encode(c.g), srgb_encode(c.b)}; }

// The alpha slot of a process colour; CMYK has none and reads as opaque.
[[gnu::always_inline]] inline float alpha_of(const ProcessColor& c) {
  switch (c.space) {
    case ColorSpace::Luma:
      return c.c[1];
    case ColorSpace::Cmyk:
      return 1.0f;
    case ColorSpace::Oklab:
    case ColorSpace::Oklch:
    case ColorSpace::Rgb:
    case ColorSpace::LinearRgb:
    case ColorSpace::Hsl:
    case ColorSpace::Hsv:
      break;
  }
  return c.c[3];
}

// A luma colour keeps only its two components.
[[gnu::always_inline]] inline ProcessColor luma(float grey, float alpha) { return {ColorSpace::Luma, {grey, alpha, 0, 0}}; }

// Every NaN component becomes 0, so no exporter is handed one: the four
// as one vector, each kept where it equals itself, in three operations
// where one select per component took four.
[[gnu::always_inline]] inline ProcessColor finite_of(ProcessColor c, Floats4 v) {
  using Words4 = std::int32_t __attribute__((vector_size(16)));
  const Words4 kept = std::bit_cast<Words4>(v) & (v == v);
  std::memcpy(c.c, &kept, sizeof kept);
  return c;
}

// A colour computed here, whose components are in registers.
[[gnu::always_inline]] inline ProcessColor finite(ProcessColor c) {
  Floats4 v;
  std::memcpy(&v, c.c, sizeof v);
  return finite_of(c, v);
}

// The caller's colour as it lies in memory, its components gathered lane
// by lane: a colour copied in pieces (the tag and three components, then
// the last) cannot be read back by one 16-byte load without waiting for
// the copy to reach the cache.
[[gnu::always_inline]] inline ProcessColor finite_input(const ProcessColor& c) {
#if defined(__SSE__)
  const __m128 lo = _mm_unpacklo_ps(_mm_load_ss(&c.c[0]), _mm_load_ss(&c.c[1]));
  const __m128 hi = _mm_unpacklo_ps(_mm_load_ss(&c.c[2]), _mm_load_ss(&c.c[3]));
  return finite_of(c, std::bit_cast<Floats4>(_mm_movelh_ps(lo, hi)));
#else
  return finite(c);
#endif
}

// The sRGB values (unclamped) of the spaces that reach RGB by formula.
[[gnu::always_inline]] inline Rgb3 srgb_by_formula(const ProcessColor& c) {
  switch (c.space) {
    case ColorSpace::Oklab:
      return oklab_to_srgb(lab_of(c));
    case ColorSpace::Oklch:
      return oklab_to_srgb(oklch_to_oklab(c));
    case ColorSpace::Hsl:
      return hsl_to_rgb(c);
    case ColorSpace::Hsv:
      return hsv_to_rgb(c);
    case ColorSpace::Luma:
    case ColorSpace::Rgb:
    case ColorSpace::LinearRgb:
    case ColorSpace::Cmyk:
      break;
  }
  return rgb_of(color_to_srgb(c));
}

// Oklab of any colour, L and alpha not yet clamped.
[[gnu::always_inline]] inline ProcessColor oklab_unclamped(const ProcessColor& c) {
  float alpha = alpha_of(c);
  Lab lab{};
  switch (c.space) {
    case ColorSpace::Luma:
      lab = luma_to_oklab(c.c[0]);
      break;
    case ColorSpace::Oklab:
      lab = lab_of(c);
      break;
    case ColorSpace::Oklch:
      lab = oklch_to_oklab(c);
      break;
    case ColorSpace::Rgb:
      lab = srgb_to_oklab(rgb_of(c));
      break;
    case ColorSpace::LinearRgb:
      lab = linear_rgb_to_oklab(rgb_of(c));
      break;
    case ColorSpace::Cmyk:
      lab = srgb_to_oklab(rgb_of(cmyk_to_srgb(c)));
      break;
    case ColorSpace::Hsl:
      lab = srgb_to_oklab(hsl_to_rgb(c));
      break;
    case ColorSpace::Hsv:
      lab = srgb_to_oklab(hsv_to_rgb(c));
      break;
  }
  return {ColorSpace::Oklab, {lab.l, lab.a, lab.b, alpha}};
}

// RGB values that go into the HSL and HSV formulas, with their alpha.
[[gnu::always_inline]] inline Rgb3 srgb_for_hue_spaces(const ProcessColor& c) {
  switch (c.space) {
    case ColorSpace::Rgb:
      return rgb_of(c);
    case ColorSpace::LinearRgb:
      return encoded(rgb_of(c));
    case ColorSpace::Cmyk:
      return rgb_of(cmyk_to_srgb(c));
    case ColorSpace::Luma:
    case ColorSpace::Oklab:
    case ColorSpace::Oklch:
    case ColorSpace::Hsl:
    case ColorSpace::Hsv:
      break;
  }
  return srgb_by_formula(c);
}

}  // namespace

ProcessColor color_to_srgb(const ProcessColor& c) {
  Rgb3 rgb{};
  switch (c.space) {
    case ColorSpace::Rgb:
      return finite_input(c);
    case ColorSpace::LinearRgb: {
      Rgb3 e = encoded(rgb_of(c));
      return finite({ColorSpace::Rgb, {e.r, e.g, e.b, c.c[3]}});
    }
    case ColorSpace::Cmyk:
      return cmyk_to_srgb(c);
    case ColorSpace::Luma:
      rgb = {c.c[0], c.c[0], c.c[0]};
      break;
    case ColorSpace::Oklab:
    case ColorSpace::Oklch:
    case ColorSpace::Hsl:
    case ColorSpace::Hsv:
      rgb = srgb_by_formula(c);
      break;
  }
  Rgb3 k = clamped(rgb);
  return finite({ColorSpace::Rgb, {k.r, k.g, k.b, clamp01(alpha_of(c))}});
}

ProcessColor color_to_oklab(const ProcessColor& c) {
  if (c.space == ColorSpace::Oklab) return finite_input(c);
  ProcessColor out = oklab_unclamped(c);
  out.c[0] = clamp01(out.c[0]);
  out.c[3] = clamp01(out.c[3]);
  return finite(out);
}

ProcessColor color_to_oklch(const ProcessColor& c) {
  if (c.space == ColorSpace::Oklch) return finite_input(c);
  if (c.space == ColorSpace::Luma) {
    if (const OklabGreyLevel* g = oklab_grey_level_of(c.c[0]))
      return finite({ColorSpace::Oklch, {clamp01(g->lab.l), g->chroma, g->hue, clamp01(c.c[1])}});
  }
  ProcessColor lab = oklab_unclamped(c);
  float chroma, hue;
  oklab_to_polar(lab_of(lab), chroma, hue);
  return finite({ColorSpace::Oklch, {clamp01(lab.c[0]), chroma, hue, clamp01(lab.c[3])}});
}

ProcessColor color_to_luma(const ProcessColor& c) {
  float y = 0;
  switch (c.space) {
    case ColorSpace::Luma:
      return finite(luma(c.c[0], c.c[1]));
    case ColorSpace::LinearRgb:
      y = luminance_of_linear(rgb_of(c));
      break;
    case ColorSpace::Oklab:
      y = luminance_of_oklab(lab_of(c));
      break;
    case ColorSpace::Oklch:
      y = luminance_of_oklab(oklch_to_oklab(c));
      break;
    case ColorSpace::Rgb:
      y = luminance_of_linear(decoded(rgb_of(finite_input(c))));
      break;
    case ColorSpace::Cmyk:
      y = luminance_of_linear(decoded(rgb_of(cmyk_to_srgb(c))));
      break;
    case ColorSpace::Hsl:
    case ColorSpace::Hsv: {
      // The channels color_to_srgb gives, without its alpha, which the grey
      // drops.
      const Rgb3 k = clamped(c.space == ColorSpace::Hsl ? hsl_to_rgb(c) : hsv_to_rgb(c));
      y = luminance_of_linear(decoded(rgb_of(finite({ColorSpace::Rgb, {k.r, k.g, k.b, 0}}))));
      break;
    }
  }
  return finite(luma(clamp01(srgb_encode(y)), 1.0f));
}

ProcessColor color_to_linear_rgb(const ProcessColor& c) {
  Rgb3 lin{};
  float alpha = alpha_of(c);
  switch (c.space) {
    case ColorSpace::LinearRgb:
      return finite_input(c);
    case ColorSpace::Luma: {
      float y = srgb_decode(c.c[0]);
      lin = {y, y, y};
      break;
    }
    case ColorSpace::Oklab:
      lin = oklab_to_linear_rgb(lab_of(c));
      break;
    case ColorSpace::Oklch:
      lin = oklab_to_linear_rgb(oklch_to_oklab(c));
      break;
    case ColorSpace::Rgb:
      lin = decoded(rgb_of(c));
      break;
    case ColorSpace::Cmyk:
      lin = decoded(rgb_of(cmyk_to_srgb(c)));
      break;
    case ColorSpace::Hsl:
      lin = decoded(clamped(hsl_to_rgb(c)));
      break;
    case ColorSpace::Hsv:
      lin = decoded(clamped(hsv_to_rgb(c)));
      break;
  }
  Rgb3 k = clamped(lin);
  return finite({ColorSpace::LinearRgb, {k.r, k.g, k.b, clamp01(alpha)}});
}

ProcessColor color_to_hsl(const ProcessColor& c) {
  switch (c.space) {
    case ColorSpace::Hsl:
      return finite_input(c);
    case ColorSpace::Hsv:
      return finite(hsv_to_hsl(c));
    case ColorSpace::Luma:
      return finite({ColorSpace::Hsl, {0, 0, clamp01(c.c[0]), clamp01(c.c[1])}});
    case ColorSpace::Oklab:
    case ColorSpace::Oklch:
    case ColorSpace::Rgb:
    case ColorSpace::LinearRgb:
    case ColorSpace::Cmyk:
      break;
  }
  return finite(rgb_to_hsl(srgb_for_hue_spaces(c), alpha_of(c)));
}

ProcessColor color_to_hsv(const ProcessColor& c) {
  switch (c.space) {
    case ColorSpace::Hsv:
      return finite_input(c);
    case ColorSpace::Hsl:
      return finite(hsl_to_hsv(c));
    case ColorSpace::Luma:
      return finite({ColorSpace::Hsv, {0, 0, clamp01(c.c[0]), clamp01(c.c[1])}});
    case ColorSpace::Oklab:
    case ColorSpace::Oklch:
    case ColorSpace::Rgb:
    case ColorSpace::LinearRgb:
    case ColorSpace::Cmyk:
      break;
  }
  return finite(rgb_to_hsv(srgb_for_hue_spaces(c), alpha_of(c)));
}

ProcessColor color_to_cmyk(const ProcessColor& c) {
  switch (c.space) {
    case ColorSpace::Cmyk:
      return finite_input(c);
    case ColorSpace::Luma: {
      float ink = 1.0f - c.c[0];
      return finite({ColorSpace::Cmyk, {ink * 0.75f, ink * 0.68f, ink * 0.67f, ink * 0.90f}});
    }
    case ColorSpace::Rgb:
      return finite(rgb_to_cmyk(rgb_of(c)));
    case ColorSpace::LinearRgb:
      return finite(rgb_to_cmyk(encoded(rgb_of(c))));
    case ColorSpace::Oklab:
    case ColorSpace::Oklch:
    case ColorSpace::Hsl:
    case ColorSpace::Hsv:
      break;
  }
  return finite(rgb_to_cmyk(rgb_of(color_to_srgb(c))));
}

ProcessColor process_color_to_space(const ProcessColor& c, ProcessSpace space) {
  switch (space) {
    case ProcessSpace::Oklab:
      return color_to_oklab(c);
    case ProcessSpace::Oklch:
      return color_to_oklch(c);
    case ProcessSpace::Srgb:
      return color_to_srgb(c);
    case ProcessSpace::D65Gray:
      return color_to_luma(c);
    case ProcessSpace::LinearRgb:
      return color_to_linear_rgb(c);
    case ProcessSpace::Hsl:
      return color_to_hsl(c);
    case ProcessSpace::Hsv:
      return color_to_hsv(c);
    case ProcessSpace::Cmyk:
      return color_to_cmyk(c);
  }
  return c;
}

ProcessColor color_lighten_by(const ProcessColor& c, double factor) {
  // The factor is narrowed like every other colour quantity; a factor
  // beyond the float range saturates instead of being undefined.
  constexpr float kMax = std::numeric_limits<float>::max();
  float f = std::isnan(factor) ? 0.0f : static_cast<float>(std::clamp<double>(factor, -kMax, kMax));
  ProcessColor out = c;
  auto move = [&](float& x) {
    x = f >= 0 ? x + f * std::max(0.0f, 1.0f - x) : x + f * std::max(0.0f, x);
    x = clamp01(x);
  };
  switch (c.space) {
    case ColorSpace::Luma:
    case ColorSpace::Oklab:
    case ColorSpace::Oklch:
      move(out.c[0]);
      break;
    case ColorSpace::Rgb:
    case ColorSpace::LinearRgb:
      move(out.c[0]);
      move(out.c[1]);
      move(out.c[2]);
      break;
    case ColorSpace::Hsl:
    case ColorSpace::Hsv:
      move(out.c[2]);
      break;
    case ColorSpace::Cmyk:
      for (float& x : out.c) x = clamp01(x * (1.0f - f));
      break;
  }
  return finite(out);
}

}  // namespace orvel::library
