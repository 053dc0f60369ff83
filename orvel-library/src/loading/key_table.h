// The map keys one read has met, each kept once with its hash. Data repeats
// its keys record after record, so a key taken from here is neither built
// nor hashed again, and a long one shares its buffer instead of allocating.
// The table is small and direct-mapped: a key that misses replaces the one
// in its slot. `map_holds` then tells a new key from a repeated one without
// hashing it again.
//
// A slot is found from the key's first and last eight bytes read as two
// words, and a key of up to sixteen bytes is told from the slot's by those
// words and its length alone: three compares, none waiting on the key's
// bytes one at a time nor on where its text keeps them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "orvel-library/foundations/ordered_map.h"

namespace orvel::library {

class KeyTable {
 public:
  // A key's words: its bytes zero-padded to sixteen when it is no longer,
  // else its first and last eight.
  struct Words {
    uint64_t first;
    uint64_t last;
    size_t size;
  };

  static Words words_of(std::string_view text) {
    const size_t n = text.size();
    Words w{0, 0, n};
    if (n > 16) {
      std::memcpy(&w.first, text.data(), 8);
      std::memcpy(&w.last, text.data() + n - 8, 8);
    } else {
      std::memcpy(&w.first, text.data(), n < 8 ? n : 8);
      if (n > 8) std::memcpy(&w.last, text.data() + 8, n - 8);
    }
    return w;
  }
  // As `words_of` for the `n` bytes at `at`, when at least sixteen bytes
  // from `at` may be read: whole loads, masked, with no copy of `n` bytes.
  static Words words_in_place(const char* at, size_t n) {
    Words w{0, 0, n};
    std::memcpy(&w.first, at, 8);
    if (n > 16) {
      std::memcpy(&w.last, at + n - 8, 8);
      return w;
    }
    std::memcpy(&w.last, at + 8, 8);
    w.first &= low_bytes(n);
    w.last &= low_bytes(n > 8 ? n - 8 : 0);
    return w;
  }

  // The key with its hash, valid until the next call.
  const HashedKey& get(std::string_view text) {
    const Words w = words_of(text);
    Slot& slot = slots_[slot_of(w)];
    if (!holds(slot, w, text)) {
      // Matching nothing until the key is made, should making it throw.
      slot.words.size = kNoKey;
      slot.key.emplace(text);
      slot.words = w;
    }
    return *slot.key;
  }
  // As `get`, when the table holds the key already; nothing otherwise. The
  // text was then met, and checked, before: a reader checks a key's bytes
  // only once this fails, then keeps it with `get`.
  const HashedKey* known(std::string_view text) const { return known(words_of(text), text); }
  // The same with the key's words already read.
  const HashedKey* known(const Words& w, std::string_view text) const {
    const Slot& slot = slots_[slot_of(w)];
    return holds(slot, w, text) ? &*slot.key : nullptr;
  }

  // The slot, below `kSlots`, that holds a key this table gave out. A text
  // always takes the same slot, so keys in different slots differ.
  static constexpr size_t kSlots = size_t{1} << 7;
  size_t slot_number(const HashedKey& key) const {
    return (reinterpret_cast<uintptr_t>(&key) - reinterpret_cast<uintptr_t>(slots_.data())) /
           sizeof(Slot);
  }

 private:
  static constexpr int kSlotBits = 7;
  static_assert(kSlots == size_t{1} << kSlotBits);
  // No key's length: an empty slot matches nothing.
  static constexpr size_t kNoKey = SIZE_MAX;

  // A line each: a slot's number is then its offset shifted, not divided.
  struct alignas(64) Slot {
    Words words{0, 0, kNoKey};
    std::optional<HashedKey> key;
  };
  static_assert(sizeof(Slot) == 64);

  static uint64_t low_bytes(size_t n) { return n >= 8 ? ~uint64_t{0} : (uint64_t{1} << (n * 8)) - 1; }

  static size_t slot_of(const Words& w) {
    const uint64_t h = (w.first ^ (w.last * 0xC2B2AE3D27D4EB4Full) ^ w.size) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h >> (64 - kSlotBits));
  }
  static bool holds(const Slot& slot, const Words& w, std::string_view text) {
    // Or-ed, not chained: most keys match, and one test costs less than three.
    const uint64_t differ =
        (slot.words.first ^ w.first) | (slot.words.last ^ w.last) | (slot.words.size ^ w.size);
    if (differ != 0) return false;
    // Sixteen bytes or fewer are the words themselves; a longer key has a
    // middle to compare.
    return w.size <= 16 || std::memcmp(slot.key->key.view().data(), text.data(), w.size) == 0;
  }

  std::array<Slot, size_t{1} << kSlotBits> slots_;
};

// Whether the map has the key already: a small map is scanned with the
// key's known hash, a larger one looked up. Inline: a reader asks it for
// every entry, and the scan of a small map is shorter than the call.
template <class V>
[[gnu::always_inline]] inline bool map_holds(const OrderedMap<V>& entries, const HashedKey& key) {
  constexpr size_t kScanned = 8;
  if (entries.size() > kScanned) return entries.find(key.key.view()) != nullptr;
  for (const auto& e : entries.entries())
    if (e.hash == key.hash && e.key.view() == key.key.view()) return true;
  return false;
}

}  // namespace orvel::library
