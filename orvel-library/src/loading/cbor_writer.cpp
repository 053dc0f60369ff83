#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "orvel-library/loading/cbor_format.h"
#include "orvel-library/loading/serialize.h"
#include "serialize_walk.h"

namespace orvel::library {

namespace {

static_assert(std::endian::native == std::endian::little, "heads are byte-swapped words");

// The writer keeps its place in locals and member pointers rather than in
// a vector: a byte stored through the vector's own pointer may alias it,
// and the compiler would reload it after every byte. It writes into raw
// chunks, each twice the last, which the result takes in one copy: a
// vector's growth would zero every byte before it is written, and a
// buffer's, by vector or realloc, copy the written ones at each doubling.
class CborWriter final : public DataWriter {
 public:
  CborWriter() { grow(0); }
  ~CborWriter() override {
    for (const Chunk& c : full_) std::free(c.bytes);
    std::free(buf_);
  }
  CborWriter(const CborWriter&) = delete;
  CborWriter& operator=(const CborWriter&) = delete;

  void null() override { byte(0xF6); }
  void boolean(bool b) override { byte(b ? 0xF5 : 0xF4); }
  void integer(int64_t n) override {
    // A negative n is major type 1 with -1 - n, which is ~n in two's complement.
    if (n >= 0)
      head(0, static_cast<uint64_t>(n));
    else
      head(1, ~static_cast<uint64_t>(n));
  }
  void floating(double x) override {
    room(9);
    p_[0] = 0xFB;
    const uint64_t word = __builtin_bswap64(std::bit_cast<uint64_t>(x));
    std::memcpy(p_ + 1, &word, 8);
    p_ += 9;
  }
  void text(std::string_view s) override { string(3, s); }
  // A text of at most fifteen bytes lies inside its Str, and its sixteen
  // bytes go over in one copy; the bytes past the text are overwritten by
  // the next item or cut when the output is taken.
  void text(const Str& s) {
    static_assert(sizeof(Str) == 16, "an inline text fills its Str");
    if (!s.is_inline()) return string(3, s.view());
    const size_t n = s.size();
    room(1 + 16);
    p_[0] = static_cast<uint8_t>(0x60 | n);
    std::memcpy(p_ + 1, static_cast<const void*>(&s), 16);
    p_ += 1 + n;
  }
  void bytes(std::span<const uint8_t> b) override {
    string(2, {reinterpret_cast<const char*>(b.data()), b.size()});
  }
  void begin_seq(size_t len) override { head(4, len); }
  void end_seq() override {}
  void begin_map(size_t len) override { head(5, len); }
  void key(std::string_view k) override { text(k); }
  void key(const Str& k) { text(k); }
  void end_map() override {}

  std::vector<uint8_t> take() const {
    std::vector<uint8_t> out;
    out.reserve(full_size_ + static_cast<size_t>(p_ - buf_));
    for (const Chunk& c : full_) out.insert(out.end(), c.bytes, c.bytes + c.used);
    out.insert(out.end(), buf_, p_);
    return out;
  }

 private:
  void room(size_t n) {
    if (static_cast<size_t>(end_ - p_) < n) [[unlikely]]
      grow(n);
  }
  // What lies past p_ in the chunk it leaves (a head's unused bytes) is cut.
  [[gnu::noinline]] void grow(size_t n) {
    const size_t size = std::max(2 * static_cast<size_t>(end_ - buf_), n) + 256;
    if (buf_) {
      const size_t used = static_cast<size_t>(p_ - buf_);
      full_.push_back({buf_, used});
      full_size_ += used;
      buf_ = p_ = end_ = nullptr;
    }
    buf_ = p_ = static_cast<uint8_t*>(std::malloc(size));
    if (!buf_) throw std::bad_alloc();
    end_ = buf_ + size;
  }

  void byte(uint8_t b) {
    room(1);
    *p_++ = b;
  }

  void string(uint8_t major, std::string_view s) {
    head(major, s.size());
    // An empty byte vector has no data pointer, which memcpy must not get.
    if (s.empty()) return;
    room(s.size());
    std::memcpy(p_, s.data(), s.size());
    p_ += s.size();
  }

  // The shortest head for the argument.
  void head(uint8_t major, uint64_t n) {
    room(9);
    uint8_t* p = p_;
    const auto m = static_cast<uint8_t>(major << 5);
    if (n < 24) {
      p[0] = static_cast<uint8_t>(m | n);
      p_ = p + 1;
      return;
    }
    // The argument big-endian in one store of the widest width, its unused
    // bytes overwritten next.
    const uint64_t word = __builtin_bswap64(n);
    if (n <= 0xFF) {
      p[0] = m | 24;
      p[1] = static_cast<uint8_t>(n);
      p_ = p + 2;
    } else if (n <= 0xFFFF) {
      p[0] = m | 25;
      const uint64_t shifted = word >> 48;
      std::memcpy(p + 1, &shifted, 8);
      p_ = p + 3;
    } else if (n <= 0xFFFFFFFF) {
      p[0] = m | 26;
      const uint64_t shifted = word >> 32;
      std::memcpy(p + 1, &shifted, 8);
      p_ = p + 5;
    } else {
      p[0] = m | 27;
      std::memcpy(p + 1, &word, 8);
      p_ = p + 9;
    }
  }

  struct Chunk {
    uint8_t* bytes;
    size_t used;
  };
  std::vector<Chunk> full_;
  size_t full_size_ = 0;
  uint8_t* buf_ = nullptr;
  uint8_t* p_ = nullptr;
  uint8_t* end_ = nullptr;
};

}  // namespace

std::vector<uint8_t> encode_cbor(const Value& v) {
  CborWriter w;
  serialize_walk::walk(v, w);
  return w.take();
}

}  // namespace orvel::library
