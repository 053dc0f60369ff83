// The engine's one hash: SipHash-1-3, 128-bit output, all-zero key.
//
// `Hasher` is the stream every memo key and cached hash is fed into; its
// write_* methods are the writing conventions every feed follows:
//   fixed-width integers   little-endian bytes of that width (write_u8..write_i64)
//   variant numbers, kinds, counts, lengths   8 bytes (write_len)
//   optional values        presence as 8 bytes (0/1), then the value (write_presence)
//   floats                 bit patterns (write_f64: 8 bytes, write_f32: 4 bytes)
//   texts                  UTF-8 bytes, then 0xFF (write_str)
//   128-bit hashes         16 bytes, low half first (write_hash)
//   flags, 1-byte codes    1 byte (write_bool, write_u8)
// A list is fed as its count, then each item.
//
// `DynHasher` is the same stream behind virtual calls, for feeds that go
// through type-erased records; `Hasher` is one (final, so direct calls do
// not go through the table).
//
// Hash128::lo is the first 64-bit word the algorithm emits, hi the second.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

namespace orvel::utils {

static_assert(std::endian::native == std::endian::little,
              "the hash stream assumes a little-endian host");

struct Hash128 {
  std::uint64_t lo = 0;
  std::uint64_t hi = 0;

  bool is_zero() const noexcept { return (lo | hi) == 0; }
  friend bool operator==(const Hash128&, const Hash128&) = default;
  friend auto operator<=>(const Hash128&, const Hash128&) = default;
};

// Plain SipHash-C-D, streaming, with 64- or 128-bit output.
template <int C, int D>
class SipHasher {
 public:
  explicit SipHasher(std::uint64_t k0 = 0, std::uint64_t k1 = 0, bool wide = true) noexcept
      : wide_(wide) {
    v0_ = k0 ^ 0x736f6d6570736575ULL;
    v1_ = k1 ^ 0x646f72616e646f6dULL;
    v2_ = k0 ^ 0x6c7967656e657261ULL;
    v3_ = k1 ^ 0x7465646279746573ULL;
    if (wide) v1_ ^= 0xee;
  }

  void write(const void* data, std::size_t n) noexcept {
    auto* p = static_cast<const unsigned char*>(data);
    len_ += n;
    if (ntail_) {
      std::size_t take = std::min<std::size_t>(8 - ntail_, n);
      tail_ |= load_partial(p, take) << (8 * ntail_);
      ntail_ += static_cast<std::uint32_t>(take);
      p += take;
      n -= take;
      if (ntail_ < 8) return;
      compress(tail_);
      tail_ = 0;
      ntail_ = 0;
    }
    if (n >= 8) {
      // The state goes through locals: the input is read through a byte
      // pointer, which may alias the members, so otherwise every word
      // would store the state back and load it again.
      std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
      for (; n >= 8; n -= 8, p += 8) {
        std::uint64_t m;
        std::memcpy(&m, p, 8);
        v3 ^= m;
        for (int i = 0; i < C; ++i) round(v0, v1, v2, v3);
        v0 ^= m;
      }
      v0_ = v0;
      v1_ = v1;
      v2_ = v2;
      v3_ = v3;
    }
    tail_ = load_partial(p, n);
    ntail_ = static_cast<std::uint32_t>(n);
  }

  // The k bytes (1 to 8) held in the low bytes of v, whose other bytes are
  // zero: the fixed-width writes, at any position in the stream, without
  // the byte-wise path.
  void write_part(std::uint64_t v, std::uint32_t k) noexcept {
    len_ += k;
    const std::uint32_t t = ntail_;
    tail_ |= v << (8 * t);
    if (t + k < 8) {
      ntail_ = t + k;
      return;
    }
    compress(tail_);
    // What did not fit above the t bytes already held (nothing when t is 0).
    tail_ = t ? v >> (8 * (8 - t)) : 0;
    ntail_ = t + k - 8;
  }

  std::uint64_t finish64() const noexcept {
    SipHasher s = *this;
    s.finalize_first();
    return s.v0_ ^ s.v1_ ^ s.v2_ ^ s.v3_;
  }
  Hash128 finish128() const noexcept {
    SipHasher s = *this;
    s.finalize_first();
    Hash128 h;
    h.lo = s.v0_ ^ s.v1_ ^ s.v2_ ^ s.v3_;
    s.v1_ ^= 0xdd;
    // Unrolled: left to itself the compiler keeps the final rounds as
    // loops, whose counting is about a tenth of a finish.
#pragma GCC unroll 4
    for (int i = 0; i < D; ++i) s.round();
    h.hi = s.v0_ ^ s.v1_ ^ s.v2_ ^ s.v3_;
    return h;
  }

 private:
  // The k < 8 bytes at p as the low bytes of a word, by two overlapping
  // loads instead of a loop over the bytes.
  static std::uint64_t load_partial(const unsigned char* p, std::size_t k) noexcept {
    if (k >= 4) {
      std::uint32_t lo, hi;
      std::memcpy(&lo, p, 4);
      std::memcpy(&hi, p + k - 4, 4);
      return lo | (std::uint64_t(hi) << (8 * (k - 4)));
    }
    if (k == 0) return 0;
    return std::uint64_t(p[0]) | (std::uint64_t(p[k / 2]) << (8 * (k / 2))) |
           (std::uint64_t(p[k - 1]) << (8 * (k - 1)));
  }

  static void round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2,
                    std::uint64_t& v3) noexcept {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
  void round() noexcept { round(v0_, v1_, v2_, v3_); }
  void compress(std::uint64_t m) noexcept {
    v3_ ^= m;
    for (int i = 0; i < C; ++i) round();
    v0_ ^= m;
  }
  void finalize_first() noexcept {
    std::uint64_t b = (std::uint64_t(len_) << 56) | tail_;
    compress(b);
    v2_ ^= wide_ ? 0xee : 0xff;
#pragma GCC unroll 4
    for (int i = 0; i < D; ++i) round();
  }

  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;
  std::uint64_t len_ = 0;
  std::uint32_t ntail_ = 0;
  bool wide_;
};

class DynHasher {
 public:
  virtual void write_u8(std::uint8_t v) = 0;
  virtual void write_u64(std::uint64_t v) = 0;
  virtual void write_hash(Hash128 h) = 0;
  virtual void write_len(std::uint64_t n) = 0;
  virtual void write_str(std::string_view text) = 0;

 protected:
  ~DynHasher() = default;
};

class Hasher final : public DynHasher {
 public:
  Hasher() noexcept = default;

  void write_bytes(const void* data, std::size_t n) noexcept { sip_.write(data, n); }

  void write_u8(std::uint8_t v) noexcept override { sip_.write_part(v, 1); }
  void write_u16(std::uint16_t v) noexcept { sip_.write_part(v, 2); }
  void write_u32(std::uint32_t v) noexcept { sip_.write_part(v, 4); }
  void write_u64(std::uint64_t v) noexcept override { sip_.write_part(v, 8); }
  void write_i8(std::int8_t v) noexcept { write_u8(static_cast<std::uint8_t>(v)); }
  void write_i16(std::int16_t v) noexcept { write_u16(static_cast<std::uint16_t>(v)); }
  void write_i32(std::int32_t v) noexcept { write_u32(static_cast<std::uint32_t>(v)); }
  void write_i64(std::int64_t v) noexcept { write_u64(static_cast<std::uint64_t>(v)); }
  void write_bool(bool v) noexcept { write_u8(v ? 1 : 0); }
  void write_f64(double v) noexcept { write_u64(std::bit_cast<std::uint64_t>(v)); }
  void write_f32(float v) noexcept { write_u32(std::bit_cast<std::uint32_t>(v)); }

  void write_len(std::uint64_t n) noexcept override { write_u64(n); }
  void write_presence(bool present) noexcept { write_u64(present ? 1 : 0); }
  void write_str(std::string_view text) noexcept override {
    sip_.write(text.data(), text.size());
    write_u8(0xFF);
  }
  void write_hash(Hash128 h) noexcept override {
    write_u64(h.lo);
    write_u64(h.hi);
  }

  // Presence, then `feed(hasher, value)` when present.
  template <class Opt, class Feed>
  void write_optional(const Opt& opt, Feed&& feed) {
    write_presence(static_cast<bool>(opt));
    if (opt) feed(*this, *opt);
  }

  Hash128 finish() const noexcept { return sip_.finish128(); }

 private:
  SipHasher<1, 3> sip_;
};

// A fresh stream fed by `feed(Hasher&)`.
template <class Feed>
Hash128 hash128(Feed&& feed) {
  Hasher h;
  feed(h);
  return h.finish();
}

inline Hash128 hash_bytes(const void* data, std::size_t n) noexcept {
  Hasher h;
  h.write_bytes(data, n);
  return h.finish();
}

}  // namespace orvel::utils

template <>
struct std::hash<orvel::utils::Hash128> {
  std::size_t operator()(const orvel::utils::Hash128& h) const noexcept {
    return h.lo ^ (h.hi * 0x9e3779b97f4a7c15ULL);
  }
};
