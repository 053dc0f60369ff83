#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "orvel-utils/hash.h"
#include "orvel-utils/hash_cell.h"
#include "support/test_paths.h"

namespace orvel::utils {
namespace {

struct Vector {
  int bits;
  std::size_t len;
  std::string hex;
};

std::vector<Vector> read_vectors(const std::string& name) {
  // Appended in place: GCC 12 misreads a chain of string + as writing past
  // a temporary's inline buffer (-Warray-bounds).
  std::string path = support::test_dir();
  path.append("/fixtures/siphash/").append(name);
  std::ifstream in(path);
  EXPECT_TRUE(in) << "missing fixture: " << path;
  std::vector<Vector> out;
  Vector v;
  while (in >> v.bits >> v.len >> v.hex) out.push_back(v);
  return out;
}

std::string hex_le(std::uint64_t w) {
  std::string s;
  char buf[3];
  for (int i = 0; i < 8; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned>((w >> (8 * i)) & 0xFF));
    s += buf;
  }
  return s;
}

// Feeds the message in uneven pieces so the tail handling is exercised too.
template <int C, int D>
std::string run(std::uint64_t k0, std::uint64_t k1, const Vector& v) {
  SipHasher<C, D> h(k0, k1, v.bits == 128);
  std::vector<unsigned char> msg(v.len);
  for (std::size_t i = 0; i < v.len; ++i) msg[i] = static_cast<unsigned char>(i);
  std::size_t pos = 0, step = 1;
  while (pos < msg.size()) {
    std::size_t n = std::min(step, msg.size() - pos);
    h.write(msg.data() + pos, n);
    pos += n;
    step = step % 5 + 2;
  }
  if (v.bits == 64) return hex_le(h.finish64());
  Hash128 out = h.finish128();
  return hex_le(out.lo) + hex_le(out.hi);
}

TEST(SipHash, MatchesSharedVectors) {
  const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
  struct File {
    const char* name;
    bool rounds24;
    bool zero_key;
  };
  for (File f : {File{"siphash-2-4-key-00..0f.txt", true, false},
                 File{"siphash-1-3-key-00..0f.txt", false, false},
                 File{"siphash-1-3-zero-key.txt", false, true}}) {
    auto vectors = read_vectors(f.name);
    EXPECT_EQ(vectors.size(), 128u) << f.name;
    for (const Vector& v : vectors) {
      std::uint64_t a = f.zero_key ? 0 : k0, b = f.zero_key ? 0 : k1;
      std::string got = f.rounds24 ? run<2, 4>(a, b, v) : run<1, 3>(a, b, v);
      EXPECT_EQ(got, v.hex) << f.name << " " << v.bits << " bits, length " << v.len;
    }
  }
}

TEST(SipHash, EngineHasherIsZeroKeyed13Wide) {
  auto vectors = read_vectors("siphash-1-3-zero-key.txt");
  for (const Vector& v : vectors) {
    if (v.bits != 128) continue;
    std::vector<unsigned char> msg(v.len);
    for (std::size_t i = 0; i < v.len; ++i) msg[i] = static_cast<unsigned char>(i);
    Hash128 h = hash_bytes(msg.data(), msg.size());
    EXPECT_EQ(hex_le(h.lo) + hex_le(h.hi), v.hex) << v.len;
  }
}

// The conventions decide where one field ends and the next begins: equal
// structures hash equal, and shifting bytes between fields changes the hash.
TEST(HashConventions, SeparateFieldsAndKinds) {
  auto texts = [](std::initializer_list<std::string_view> items) {
    return hash128([&](Hasher& h) {
      h.write_len(items.size());
      for (auto t : items) h.write_str(t);
    });
  };
  EXPECT_EQ(texts({"ab", "c"}), texts({"ab", "c"}));
  EXPECT_NE(texts({"ab", "c"}), texts({"a", "bc"}));
  EXPECT_NE(texts({"abc"}), texts({"abc", ""}));
  EXPECT_NE(texts({}), texts({""}));

  // A text is its bytes then 0xFF: the same as writing them by hand.
  EXPECT_EQ(hash128([](Hasher& h) { h.write_str("hi"); }),
            hash128([](Hasher& h) { h.write_bytes("hi\xff", 3); }));

  // Widths are part of the stream: a 1-byte flag is not an 8-byte word.
  auto flag = hash128([](Hasher& h) { h.write_bool(true); });
  auto word = hash128([](Hasher& h) { h.write_len(1); });
  EXPECT_NE(flag, word);
  EXPECT_EQ(word, hash128([](Hasher& h) { h.write_presence(true); }));
  EXPECT_EQ(word, hash128([](Hasher& h) { h.write_bytes("\x01\0\0\0\0\0\0\0", 8); }));

  // Integer 1 and float 1.0 differ; floats go in as bit patterns (NaN too).
  EXPECT_NE(hash128([](Hasher& h) { h.write_i64(1); }),
            hash128([](Hasher& h) { h.write_f64(1.0); }));
  double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(hash128([&](Hasher& h) { h.write_f64(nan); }),
            hash128([&](Hasher& h) { h.write_f64(nan); }));

  // An absent optional is not a present zero.
  std::optional<std::uint32_t> none, zero = 0;
  auto opt = [](const std::optional<std::uint32_t>& o) {
    return hash128([&](Hasher& h) {
      h.write_optional(o, [](Hasher& s, std::uint32_t v) { s.write_u32(v); });
    });
  };
  EXPECT_NE(opt(none), opt(zero));

  // A 128-bit hash goes in low half first, and unaligned words still work.
  Hash128 inner{0x1122334455667788ULL, 0x99aabbccddeeff00ULL};
  EXPECT_EQ(hash128([&](Hasher& h) {
              h.write_u8(7);
              h.write_hash(inner);
            }),
            hash128([&](Hasher& h) {
              h.write_u8(7);
              h.write_u64(inner.lo);
              h.write_u64(inner.hi);
            }));
}

// Fixed-width writes go in whole-word steps: at every position in the
// stream (after 0 to 8 bytes already written) each width gives the bytes
// written one at a time, and what follows lands right after it.
TEST(HashConventions, FixedWidthWritesAtEveryOffsetAreTheirBytes) {
  const unsigned char lead[9] = {0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0xf6, 0x07, 0x18, 0x29};
  const std::uint64_t value = 0x8877665544332211ULL;
  struct Width {
    int bytes;
    void (*write)(Hasher&, std::uint64_t);
  };
  const Width widths[] = {
      {1, [](Hasher& h, std::uint64_t v) { h.write_u8(static_cast<std::uint8_t>(v)); }},
      {2, [](Hasher& h, std::uint64_t v) { h.write_u16(static_cast<std::uint16_t>(v)); }},
      {4, [](Hasher& h, std::uint64_t v) { h.write_u32(static_cast<std::uint32_t>(v)); }},
      {8, [](Hasher& h, std::uint64_t v) { h.write_u64(v); }},
  };
  for (const Width& w : widths) {
    for (std::size_t offset = 0; offset <= 8; ++offset) {
      Hasher typed, bytewise;
      typed.write_bytes(lead, offset);
      w.write(typed, value);
      typed.write_bytes(lead, 3);
      for (std::size_t i = 0; i < offset; ++i) bytewise.write_bytes(lead + i, 1);
      for (int i = 0; i < w.bytes; ++i) {
        unsigned char b = static_cast<unsigned char>(value >> (8 * i));
        bytewise.write_bytes(&b, 1);
      }
      bytewise.write_bytes(lead, 3);
      EXPECT_EQ(typed.finish(), bytewise.finish()) << w.bytes << " bytes after " << offset;
    }
  }
}

TEST(HashConventions, DynHasherMakesTheSameWrites) {
  auto feed = [](DynHasher& h) {
    h.write_len(2);
    h.write_str("x");
    h.write_u8(3);
    h.write_u64(42);
    h.write_hash({1, 2});
  };
  Hasher a;
  feed(a);
  Hasher b;
  b.write_len(2);
  b.write_str("x");
  b.write_u8(3);
  b.write_u64(42);
  b.write_hash({1, 2});
  EXPECT_EQ(a.finish(), b.finish());
}

TEST(HashCell, ComputesOnceAndClears) {
  HashCell cell;
  int calls = 0;
  auto compute = [&] {
    ++calls;
    return Hash128{static_cast<std::uint64_t>(calls), 0};
  };
  EXPECT_FALSE(cell.get());
  EXPECT_EQ(cell.get_or_compute(compute), (Hash128{1, 0}));
  EXPECT_EQ(cell.get_or_compute(compute), (Hash128{1, 0}));
  EXPECT_EQ(calls, 1);
  HashCell copy = cell;
  EXPECT_EQ(copy.get(), (Hash128{1, 0}));
  cell.clear();
  EXPECT_EQ(cell.get_or_compute(compute), (Hash128{2, 0}));
  EXPECT_EQ(copy.get(), (Hash128{1, 0}));
}

TEST(HashCell, ConcurrentFillsAgree) {
  for (int round = 0; round < 8; ++round) {
    HashCell cell;
    Hash128 want = hash_bytes("cell", 4);
    std::vector<std::thread> threads;
    std::atomic<int> bad{0};
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([&] {
        if (cell.get_or_compute([] { return hash_bytes("cell", 4); }) != want) ++bad;
      });
    for (auto& t : threads) t.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(cell.get(), want);
  }
}

}  // namespace
}  // namespace orvel::utils
