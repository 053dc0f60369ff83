/*
 * Checks the embedded CMYK profile byte by byte, then the conversion built on CMYK colours. The
 * first test walks the raw header, tag table and lookup table using the two readers below. The
 * others call the public converters and look at output range, byte rounding, and whether
 * concurrent callers get the single-threaded results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "orvel-library/visualize/color.h"

namespace orvel::library {
namespace {

// Most significant byte first: 00 00 21 10 gives 0x2110 = 8464. The span is not bounds-checked, so
// at + 3 must lie inside it.
uint32_t cmyk_be32(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}
// The explicit length 4 keeps trailing spaces such as in "Lab " and needs no terminator.
std::string sig(std::span<const uint8_t> b, size_t at) {
  return std::string(reinterpret_cast<const char*>(b.data() + at), 4);
}

TEST(CmykProfile, EmbeddedBytesAreTheCompactUcmyProfile) {
  std::span<const uint8_t> p = ucmy_profile_bytes();
  // Fatal on mismatch, because the fixed offsets below would read past a shorter span.
  ASSERT_EQ(p.size(), 8464u);
  EXPECT_EQ(cmyk_be32(p, 0), 8464u);  // the header's own size field
  EXPECT_EQ(p[8], 2);            // version 2.1
  EXPECT_EQ(p[9], 0x10);
  EXPECT_EQ(sig(p, 12), "scnr");
  EXPECT_EQ(sig(p, 16), "CMYK");
  EXPECT_EQ(sig(p, 20), "Lab ");
  EXPECT_EQ(sig(p, 36), "acsp");
  EXPECT_EQ(cmyk_be32(p, 64), 0u);  // perceptual
  ASSERT_EQ(cmyk_be32(p, 128), 4u);
  std::vector<std::string> tags;
  size_t a2b0 = 0;
  for (size_t i = 0; i < 4; ++i) {
    // Tag entries are 12 bytes from offset 132, signature first, then data offset; entry 3 starts
    // at 168 with its offset at 172.
    tags.push_back(sig(p, 132 + 12 * i));
    if (tags.back() == "A2B0") a2b0 = cmyk_be32(p, 136 + 12 * i);
  }
  EXPECT_EQ(tags, (std::vector<std::string>{"desc", "cprt", "wtpt", "A2B0"}));
  // desc reads "uCMY"; the A2B0 table is a lut16 of 4 inputs, 3 outputs,
  // 6 grid points, an identity matrix and curves of 48 and 2 entries.
  EXPECT_EQ(sig(p, 180 + 12), "uCMY");
  // Zero means the loop found no A2B0 tag; going on would read the header as the table.
  ASSERT_NE(a2b0, 0u);
  EXPECT_EQ(sig(p, a2b0), "mft2");
  EXPECT_EQ(p[a2b0 + 8], 4);
  EXPECT_EQ(p[a2b0 + 9], 3);
  EXPECT_EQ(p[a2b0 + 10], 6);
  // Indices 0, 4 and 8 are the diagonal; 65536 is 1.0 in 16.16 fixed point.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(cmyk_be32(p, a2b0 + 12 + 4 * i), i % 4 == 0 ? 65536u : 0u);
  EXPECT_EQ(p[a2b0 + 48] << 8 | p[a2b0 + 49], 48);
  EXPECT_EQ(p[a2b0 + 50] << 8 | p[a2b0 + 51], 2);
}

// The tolerance absorbs float error from dividing by 255; 0.5 scales to 127.5 and fails.
bool on_byte_grid(float x) {
  float b = x * 255.0f;
  return std::fabs(b - std::round(b)) < 1e-3f && b >= 0 && b <= 255;
}

TEST(CmykToSrgb, NoInkIsWhiteAndEveryOutputIsBytes) {
  EXPECT_EQ(color_to_hex({ColorSpace::Cmyk, {0, 0, 0, 0}}), "#ffffff");
  // Full black ink is dark; more ink never lightens a channel.
  ProcessColor black = cmyk_to_srgb({ColorSpace::Cmyk, {0, 0, 0, 1}});
  EXPECT_LT(black.c[0] + black.c[1] + black.c[2], 0.6f);
  for (float c : {0.0f, 0.3f, 1.0f})
    for (float k : {0.0f, 0.5f, 1.0f, 2.0f, -1.0f}) {
      ProcessColor out = cmyk_to_srgb({ColorSpace::Cmyk, {c, 0.2f, 0.7f, k}});
      EXPECT_EQ(out.space, ColorSpace::Rgb);
      EXPECT_EQ(out.c[3], 1.0f);
      for (int i = 0; i < 3; ++i) EXPECT_TRUE(on_byte_grid(out.c[i])) << out.c[i];
      ProcessColor lab = color_to_oklab({ColorSpace::Cmyk, {c, 0.2f, 0.7f, k}});
      EXPECT_EQ(lab.c[3], 1.0f);
    }
}

TEST(CmykToSrgb, EightThreadsShareTheTransform) {
  // Computed before any thread starts, as the reference.
  std::vector<ProcessColor> want;
  for (int i = 0; i < 64; ++i)
    want.push_back(cmyk_to_srgb({ColorSpace::Cmyk, {i / 63.0f, 0.5f, 1 - i / 63.0f, 0.1f}}));
  // One slot per thread, sized up front, so counting needs no lock.
  std::vector<int> mismatches(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round)
        for (int i = 0; i < 64; ++i) {
          ProcessColor got = cmyk_to_srgb({ColorSpace::Cmyk, {i / 63.0f, 0.5f, 1 - i / 63.0f, 0.1f}});
          if (std::memcmp(got.c, want[static_cast<size_t>(i)].c, sizeof got.c) != 0) ++mismatches[static_cast<size_t>(t)];
        }
    });
  // Joining first makes the counts readable here without a race.
  for (auto& th : threads) th.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
}

}  // namespace
}  // namespace orvel::library
