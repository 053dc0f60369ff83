// QuickHasher128: a fast 128-bit hash of a byte stream, for keys that live
// in one process only (the laid-out frames' and text runs' cached hashes,
// which memo tables and equality checks compare as identities).
//
// Contract: finish() depends only on the bytes written, never on how the
// writes cut them, and a stream and the same stream followed by zero bytes
// differ (the length is mixed in). Fixed seeds and no resistance to crafted
// collisions; the values may change with any version, so nothing stored or
// sent to another process may hold one: those identities use SipHash
// (hash.h), whose values are pinned.
//
// The stream goes in 64-byte stripes over four lanes of 128 bits, each lane
// taking 16 bytes of every stripe through a full 64x64->128-bit product; the
// lanes do not wait on each other, so the four products overlap. finish()
// folds the lanes and the length together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "orvel-utils/hash.h"

namespace orvel::utils {

class QuickHasher128 {
 public:
  void write(const void* data, std::size_t n) noexcept {
    if (n == 0) return;  // data may then be null, which memcpy may not take
    auto* p = static_cast<const unsigned char*>(data);
    len_ += n;
    if (ntail_) {
      const std::size_t take = n < kStripe - ntail_ ? n : kStripe - ntail_;
      std::memcpy(tail_ + ntail_, p, take);
      ntail_ += take;
      p += take;
      n -= take;
      if (ntail_ < kStripe) return;
      stripes(tail_, 1);
      ntail_ = 0;
    }
    stripes(p, n / kStripe);
    p += n - n % kStripe;
    ntail_ = n % kStripe;
    std::memcpy(tail_, p, ntail_);
  }

  Hash128 finish() const noexcept {
    QuickHasher128 s = *this;
    if (s.ntail_) {
      std::memset(s.tail_ + s.ntail_, 0, kStripe - s.ntail_);
      s.stripes(s.tail_, 1);
    }
    const std::uint64_t* l = s.lane_;
    // Each word of the result draws on every lane, paired differently.
    const std::uint64_t a =
        fold(l[0] ^ 0x9e3779b97f4a7c15ull, l[3] ^ len_) ^ fold(l[4] ^ 0xc2b2ae3d27d4eb4full, l[7]);
    const std::uint64_t b =
        fold(l[2] ^ 0x165667b19e3779f9ull, l[1]) ^ fold(l[6] ^ 0x27d4eb2f165667c5ull, l[5] ^ len_);
    Hash128 h;
    h.lo = fold(a ^ 0xa0761d6478bd642full, b ^ 0xe7037ed1a0b428dbull);
    h.hi = fold(b ^ 0x8ebc6af09c88c6e3ull, a ^ 0x589965cc75374cc3ull);
    return h;
  }

 private:
  static constexpr std::size_t kStripe = 64;

  // The 128-bit product folded to 64 bits: each output bit depends on every
  // input bit of both factors.
  static std::uint64_t fold(std::uint64_t a, std::uint64_t b) noexcept {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
  }

  static std::uint64_t load(const unsigned char* p) noexcept {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  }

  // One lane's step over the 16 bytes at p. Each factor is the data mixed
  // with one half of the lane, and each half of the result keeps the other
  // factor beside the product: a zero factor means that half equalled its
  // data, so the step then still loses nothing the data does not restore.
  [[gnu::always_inline]] static void step(std::uint64_t& lo, std::uint64_t& hi,
                                          const unsigned char* p) noexcept {
    const std::uint64_t u = load(p) ^ lo;
    const std::uint64_t v = load(p + 8) ^ hi;
    const unsigned __int128 product = static_cast<unsigned __int128>(u) * v;
    lo = static_cast<std::uint64_t>(product >> 64) ^ v;
    hi = static_cast<std::uint64_t>(product) + u;
  }

  void stripes(const unsigned char* p, std::size_t count) noexcept {
    // The lanes as locals, spelled out: kept in an array the compiler
    // leaves them in memory and each step waits on a store.
    std::uint64_t a0 = lane_[0], a1 = lane_[1], b0 = lane_[2], b1 = lane_[3];
    std::uint64_t c0 = lane_[4], c1 = lane_[5], d0 = lane_[6], d1 = lane_[7];
    for (; count; --count, p += kStripe) {
      step(a0, a1, p);
      step(b0, b1, p + 16);
      step(c0, c1, p + 32);
      step(d0, d1, p + 48);
    }
    lane_[0] = a0, lane_[1] = a1, lane_[2] = b0, lane_[3] = b1;
    lane_[4] = c0, lane_[5] = c1, lane_[6] = d0, lane_[7] = d1;
  }

  std::uint64_t lane_[8] = {0x243f6a8885a308d3ull, 0x13198a2e03707344ull, 0xa4093822299f31d0ull,
                            0x082efa98ec4e6c89ull, 0x452821e638d01377ull, 0xbe5466cf34e90c6cull,
                            0xc0ac29b7c97c50ddull, 0x3f84d5b5b5470917ull};
  std::uint64_t len_ = 0;
  std::size_t ntail_ = 0;
  unsigned char tail_[kStripe];
};

}  // namespace orvel::utils
