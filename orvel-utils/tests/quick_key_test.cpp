// The memo keys' quick hash: every byte written, in order, however the
// writes cut them and however far they run past the key's buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "orvel-utils/quick_key.h"

namespace orvel::utils {
namespace {

// The bytes of `n` writes cycling through every kind of write, beside the
// key they went into.
struct Written {
  std::vector<unsigned char> bytes;
  Hash128 key;
};

Written write_cycle(size_t writes) {
  Written out;
  QuickKey key;
  auto append = [&](const void* data, size_t n) {
    auto* p = static_cast<const unsigned char*>(data);
    out.bytes.insert(out.bytes.end(), p, p + n);
  };
  for (size_t i = 0; i < writes; ++i) {
    const uint64_t word = 0x9e3779b97f4a7c15ULL * (i + 1);
    switch (i % 5) {
      case 0: {
        const auto b = static_cast<uint8_t>(word >> 56);
        key.write_u8(b);
        append(&b, 1);
        break;
      }
      case 1:
        key.write_u64(word);
        append(&word, 8);
        break;
      case 2: {
        const Hash128 h{word, ~word};
        key.write_hash(h);
        append(&h.lo, 8);
        append(&h.hi, 8);
        break;
      }
      case 3: {
        // Texts up to longer than the whole buffer.
        const std::string text(i * 7 % 300, static_cast<char>('a' + i % 26));
        key.write_str(text);
        append(text.data(), text.size());
        const uint8_t end = 0xFF;
        append(&end, 1);
        break;
      }
      default:
        key.write_len(i);
        append(&i, 8);
        break;
    }
  }
  out.key = key.finish();
  return out;
}

TEST(QuickKey, IsTheQuickHashOfEveryByteWrittenInOrder) {
  // From nothing through keys that fit the buffer (23 writes: 455 bytes)
  // to ones that spill into the stream once (24: 617) and many times, by
  // long texts and by fixed fields (200: 7,000).
  for (size_t writes : {0u, 1u, 2u, 5u, 13u, 14u, 23u, 24u, 31u, 80u, 200u}) {
    const Written w = write_cycle(writes);
    EXPECT_EQ(w.key, quick_hash128(w.bytes.data(), w.bytes.size())) << writes;
    QuickHasher128 stream;
    stream.write(w.bytes.data(), w.bytes.size());
    EXPECT_EQ(w.key, stream.finish()) << writes;
  }
}

TEST(QuickKey, ATrailingZeroAndAnotherOrderAreOtherKeys) {
  QuickKey a, zero, swapped;
  a.write_u64(1);
  a.write_u8(2);
  zero.write_u64(1);
  zero.write_u8(2);
  zero.write_u8(0);
  swapped.write_u8(2);
  swapped.write_u64(1);
  const Hash128 key = a.finish();
  EXPECT_NE(key, zero.finish());
  EXPECT_NE(key, swapped.finish());
}

}  // namespace
}  // namespace orvel::utils
