#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "orvel-utils/libm_float.h"

namespace orvel::utils {
namespace {

// Bit for bit, any NaN matching any NaN.
bool same_bits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) ||
         (std::isnan(a) && std::isnan(b));
}

// Every float whose bit pattern is a multiple of a prime stride, which
// visits every exponent of both signs, subnormals, infinities and NaNs,
// and the edges the argument reductions switch at.
std::vector<float> float_sample() {
  std::vector<float> out;
  for (std::uint64_t b = 0; b < (std::uint64_t(1) << 32); b += 4099)
    out.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(b)));
  for (std::uint32_t edge : {0x00000000u, 0x00000001u, 0x007fffffu, 0x00800000u, 0x30ffffffu,
                             0x31000000u, 0x3edfffffu, 0x3ee00000u, 0x3f2fffffu, 0x3f300000u,
                             0x3f7fffffu, 0x3f800000u, 0x3f97ffffu, 0x3f980000u, 0x401bffffu,
                             0x401c0000u, 0x4bffffffu, 0x4c000000u, 0x7f7fffffu, 0x7f800000u,
                             0x7fc00000u, 0x7fa00000u}) {
    out.push_back(std::bit_cast<float>(edge));
    out.push_back(std::bit_cast<float>(edge | 0x80000000u));
  }
  return out;
}

TEST(LibmFloat, AtanMatchesLibm) {
  // atan2(y, 1) is atan(y) in both.
  for (float y : float_sample())
    ASSERT_TRUE(same_bits(atan2_f(y, 1.0f), std::atan2(y, 1.0f))) << std::hexfloat << y;
}

TEST(LibmFloat, Atan2AndHypotMatchLibmOnPairs) {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> special = {0.0f,  -0.0f, 1.0f,   -1.0f, inf,   -inf,  std::nanf(""),
                                1e-45f, -1e-45f, 3e38f, -3e38f, 0.5f, 2.0f, 1e-20f, 1e20f};
  for (float y : special)
    for (float x : special) {
      ASSERT_TRUE(same_bits(atan2_f(y, x), std::atan2(y, x))) << std::hexfloat << y << " " << x;
      ASSERT_TRUE(same_bits(hypot_f(y, x), std::hypot(y, x))) << std::hexfloat << y << " " << x;
    }
  // Random pairs: raw bit patterns, and values of nearby magnitudes, where
  // the quotient's reduction and the quadrant fix-ups do their work.
  std::mt19937_64 rng(20261216);
  auto pick = [&]() -> float {
    std::uint64_t r = rng();
    if (r & 1) return std::bit_cast<float>(static_cast<std::uint32_t>(r >> 32));
    float unit = static_cast<float>(static_cast<std::int32_t>(r >> 32)) / 2147483648.0f;
    return std::ldexp(unit, static_cast<int>((r >> 8) % 40) - 20);
  };
  for (int i = 0; i < 400000; ++i) {
    float y = pick(), x = pick();
    ASSERT_TRUE(same_bits(atan2_f(y, x), std::atan2(y, x))) << std::hexfloat << y << " " << x;
    ASSERT_TRUE(same_bits(hypot_f(y, x), std::hypot(y, x))) << std::hexfloat << y << " " << x;
  }
}

TEST(LibmFloat, CubeRootIsCorrectlyRounded) {
  // The double cube root rounded to float is the correctly rounded one for
  // every float (checked once over all of them); over the sample it is the
  // reference. The C library's cbrtf differs from it for many of these.
  for (float x : float_sample())
    ASSERT_TRUE(same_bits(cbrt_f(x), static_cast<float>(std::cbrt(static_cast<double>(x)))))
        << std::hexfloat << x;
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float x, root;
  };
  for (Case c : {Case{27.0f, 3.0f}, Case{-8.0f, -2.0f}, Case{0.125f, 0.5f}, Case{1.0f, 1.0f},
                 Case{0.0f, 0.0f}, Case{-0.0f, -0.0f}, Case{inf, inf}, Case{-inf, -inf},
                 Case{0x1p-149f, 0x1.428a3p-50f}, Case{0x1.fffffep127f, 0x1.965feap42f}})
    EXPECT_TRUE(same_bits(cbrt_f(c.x), c.root)) << std::hexfloat << c.x << " " << cbrt_f(c.x);
  EXPECT_TRUE(std::isnan(cbrt_f(std::nanf(""))));
}

}  // namespace
}  // namespace orvel::utils
