// The map keys one read has met, each kept once with its hash. Data repeats
// its keys record after record, so a key taken from here is neither built
// nor hashed again, and a long one shares its buffer instead of allocating.
// The table is small and direct-mapped: a key that misses replaces the one
// in its slot. `map_holds` then tells a new key from a repeated one without
// hashing it again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "orvel-library/foundations/ordered_map.h"
#include "text_slot.h"

namespace orvel::library {

class KeyTable {
 public:
  // The key with its hash, valid until the next call.
  const HashedKey& get(std::string_view text) {
    std::optional<HashedKey>& slot = slots_[slot_of(text)];
    if (!slot || !ordered_map_detail::same_key(slot->key.view(), text)) slot.emplace(text);
    return *slot;
  }
  // As `get`, when the table holds the key already; nothing otherwise. The
  // text was then met, and checked, before: a reader checks a key's bytes
  // only once this fails, then keeps it with `get`.
  const HashedKey* known(std::string_view text) const {
    const std::optional<HashedKey>& slot = slots_[slot_of(text)];
    return slot && ordered_map_detail::same_key(slot->key.view(), text) ? &*slot : nullptr;
  }

 private:
  static constexpr int kSlotBits = 7;

  static size_t slot_of(std::string_view text) { return text_slot<kSlotBits>(text); }

  std::array<std::optional<HashedKey>, size_t{1} << kSlotBits> slots_;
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
