// The quick 128-bit hash stands for its stream as a memo key: it must not
// depend on how the stream was cut, and streams that differ in any way the
// frame feeds produce (a bit, a trailing zero, two pieces swapped) must
// come out apart, with every output bit in play.
#include "orvel-utils/quick_hasher128.h"

#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orvel::utils {
namespace {

std::vector<unsigned char> sample_bytes(size_t n) {
  std::vector<unsigned char> bytes(n);
  uint64_t x = 0x9e3779b97f4a7c15ull;
  for (unsigned char& b : bytes) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    b = static_cast<unsigned char>(x);
  }
  return bytes;
}

Hash128 hash_of(const std::vector<unsigned char>& bytes) {
  QuickHasher128 h;
  h.write(bytes.data(), bytes.size());
  return h.finish();
}

int bits_apart(Hash128 a, Hash128 b) {
  return std::popcount(a.lo ^ b.lo) + std::popcount(a.hi ^ b.hi);
}

TEST(QuickHasher128, HashDependsOnlyOnTheBytesNotOnTheCuts) {
  const std::vector<unsigned char> bytes = sample_bytes(1000);
  const Hash128 whole = hash_of(bytes);
  for (size_t piece : {1, 3, 8, 17, 63, 64, 65, 128, 999}) {
    QuickHasher128 h;
    for (size_t at = 0; at < bytes.size(); at += piece)
      h.write(bytes.data() + at, std::min(piece, bytes.size() - at));
    EXPECT_EQ(h.finish(), whole) << "pieces of " << piece;
  }
  // Asking twice, and writing nothing in between, changes nothing.
  QuickHasher128 h;
  h.write(bytes.data(), 500);
  const Hash128 half = h.finish();
  EXPECT_EQ(h.finish(), half);
  h.write(bytes.data(), 0);
  h.write(bytes.data() + 500, 500);
  EXPECT_EQ(h.finish(), whole);
}

// Written through the processor's vector unit, the value is XXH3's own:
// lengths across its short, middle and long forms, in pieces as a frame
// writes them, against the library's one-shot hash of the whole.
TEST(QuickHasher128, StreamsHashAsXxh3OfTheWhole) {
  const std::vector<unsigned char> bytes = sample_bytes(20000);
  for (size_t n : {0, 1, 16, 17, 128, 129, 240, 241, 1000, 4096, 5000, 20000}) {
    const XXH128_hash_t want = XXH3_128bits(bytes.data(), n);
    for (size_t piece : {size_t{1000}, size_t{4096}}) {
      QuickHasher128 h;
      for (size_t at = 0; at < n; at += piece) h.write(bytes.data() + at, std::min(piece, n - at));
      const Hash128 got = h.finish();
      EXPECT_EQ(got.lo, want.low64) << n << " bytes in pieces of " << piece;
      EXPECT_EQ(got.hi, want.high64) << n << " bytes in pieces of " << piece;
    }
    const Hash128 once = quick_hash128(bytes.data(), n);
    EXPECT_EQ(once.lo, want.low64) << n << " bytes at once";
    EXPECT_EQ(once.hi, want.high64) << n << " bytes at once";
  }
}

TEST(QuickHasher128, EveryBitFlipMovesAboutHalfTheOutput) {
  // Long enough for several stripes and a partial last one.
  const std::vector<unsigned char> base = sample_bytes(150);
  const Hash128 h0 = hash_of(base);
  int fewest = 128, most = 0;
  for (size_t i = 0; i < base.size() * 8; ++i) {
    std::vector<unsigned char> flipped = base;
    flipped[i / 8] ^= static_cast<unsigned char>(1u << (i % 8));
    const int apart = bits_apart(hash_of(flipped), h0);
    fewest = std::min(fewest, apart);
    most = std::max(most, apart);
  }
  EXPECT_GE(fewest, 34);
  EXPECT_LE(most, 94);
}

TEST(QuickHasher128, StructuredStreamsStayApart) {
  std::set<std::pair<uint64_t, uint64_t>> seen;
  size_t streams = 0;
  auto add = [&](const std::vector<unsigned char>& bytes) {
    const Hash128 h = hash_of(bytes);
    seen.insert({h.lo, h.hi});
    ++streams;
  };
  // Runs of zeros of every length (0 included): a trailing zero counts.
  for (size_t n = 0; n <= 200; ++n) add(std::vector<unsigned char>(n, 0));
  // One set byte at each place of a two-stripe zero stream, every value.
  for (size_t at = 0; at < 128; at += 5)
    for (int v = 1; v < 256; ++v) {
      std::vector<unsigned char> bytes(128, 0);
      bytes[at] = static_cast<unsigned char>(v);
      add(bytes);
    }
  // Two 16-byte pieces swapped, within a stripe and across stripes.
  const std::vector<unsigned char> base = sample_bytes(192);
  add(base);
  for (auto [a, b] : {std::pair{0, 16}, {0, 64}, {16, 80}, {48, 176}}) {
    std::vector<unsigned char> swapped = base;
    std::swap_ranges(swapped.begin() + a, swapped.begin() + a + 16, swapped.begin() + b);
    add(swapped);
  }
  EXPECT_EQ(seen.size(), streams);
}

}  // namespace
}  // namespace orvel::utils
