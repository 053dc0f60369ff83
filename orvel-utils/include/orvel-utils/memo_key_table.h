// MemoKeyTable: the keys of one memo shard and what each key holds, in one
// flat array.
//
// A closure or layout call that misses looks its key up and then stores it:
// in a node-based map that is a bucket, a chain of nodes and a node
// allocated per key, each a cache miss once the cache is large. Here a key
// is one slot of an open-addressing array (linear probing, a power of two
// of slots, at most half full so that a lookup of an absent key ends within
// a few slots), and storing a key allocates only when the array grows.
//
// The keys are hashes already: their low bits pick the slot. The zero key
// marks a free slot and is kept beside the array. `retain` walks every key
// and drops those its callback refuses, closing each gap at once by moving
// the later keys of its run back (no tombstones, no allocation); when the
// table is then mostly empty it moves to a smaller array. Pointers from
// find() and try_emplace() stay valid only until the table next changes.
// Reads of a table nobody changes are safe from any thread.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "orvel-utils/hash.h"

namespace orvel::utils::memo_detail {

template <class V>
class MemoKeyTable {
 public:
  std::size_t size() const noexcept { return size_ + (has_zero_ ? 1 : 0); }
  bool empty() const noexcept { return size() == 0; }
  std::size_t slot_count() const noexcept { return slots_.size(); }

  const V* find(Hash128 key) const noexcept {
    if (key.is_zero()) return has_zero_ ? &zero_value_ : nullptr;
    if (slots_.empty()) return nullptr;
    for (std::size_t i = home(key);; i = next(i)) {
      const Slot& s = slots_[i];
      if (s.key == key) return &s.value;
      if (s.key.is_zero()) return nullptr;
    }
  }
  V* find(Hash128 key) noexcept {
    return const_cast<V*>(static_cast<const MemoKeyTable*>(this)->find(key));
  }

  // Inserts unless the key is present; the value under the key and whether
  // it was inserted now. `value` is moved from only when it is inserted.
  template <class U>
  std::pair<V*, bool> try_emplace(Hash128 key, U&& value) {
    if (key.is_zero()) {
      if (has_zero_) return {&zero_value_, false};
      zero_value_ = std::forward<U>(value);
      has_zero_ = true;
      return {&zero_value_, true};
    }
    if ((size_ + 1) * 2 > slots_.size()) move_to(slots_.empty() ? kMinSlots : slots_.size() * 2);
    for (std::size_t i = home(key);; i = next(i)) {
      Slot& s = slots_[i];
      if (s.key == key) return {&s.value, false};
      if (s.key.is_zero()) {
        s.key = key;
        s.value = std::forward<U>(value);
        ++size_;
        return {&s.value, true};
      }
    }
  }

  // Calls keep(value) once for every key (it may change the value) and
  // drops the keys it answers false for.
  template <class Keep>
  void retain(Keep&& keep) {
    if (has_zero_ && !keep(zero_value_)) {
      zero_value_ = V();
      has_zero_ = false;
    }
    if (size_ == 0) return;
    // Starting after a free slot, no run of keys wraps past the start, so
    // a key moved back into a gap is one the walk has still to reach.
    std::size_t start = 0;
    while (!slots_[start].key.is_zero()) ++start;
    const std::size_t n = slots_.size();
    for (std::size_t step = 1; step <= n;) {
      const std::size_t i = (start + step) & mask();
      if (slots_[i].key.is_zero() || keep(slots_[i].value)) {
        ++step;
        continue;
      }
      erase_at(i);  // slot i now holds a later key of its run, or is free
    }
    if (slots_.size() > kMinSlots && size_ * 8 < slots_.size()) shrink();
  }

 private:
  struct Slot {
    Hash128 key;
    V value{};
  };
  static constexpr std::size_t kMinSlots = 16;

  std::size_t mask() const noexcept { return slots_.size() - 1; }
  std::size_t next(std::size_t i) const noexcept { return (i + 1) & mask(); }
  std::size_t home(Hash128 key) const noexcept { return static_cast<std::size_t>(key.lo) & mask(); }

  // Frees slot `gap` and moves back every later key of its run whose home
  // does not lie between the gap and the key, so every key stays reachable
  // from its home without passing a free slot.
  void erase_at(std::size_t gap) noexcept {
    for (std::size_t j = next(gap);; j = next(j)) {
      Slot& s = slots_[j];
      if (s.key.is_zero()) break;
      const std::size_t h = home(s.key);
      // Distances from the gap, cyclically: the key stays when its home
      // lies after the gap and not after the key itself.
      const std::size_t to_home = (h - gap) & mask();
      const std::size_t to_key = (j - gap) & mask();
      if (to_home != 0 && to_home <= to_key) continue;
      slots_[gap].key = s.key;
      slots_[gap].value = std::move(s.value);
      gap = j;
    }
    slots_[gap].key = Hash128{};
    slots_[gap].value = V();
    --size_;
  }

  void shrink() {
    std::size_t n = kMinSlots;
    while (size_ * 2 >= n) n *= 2;
    if (n < slots_.size()) move_to(n);
  }

  // Moves every key into a fresh array of `n` slots; the old array is
  // left as it was until the new one is made.
  void move_to(std::size_t n) {
    std::vector<Slot> fresh(n);
    std::vector<Slot> old = std::exchange(slots_, std::move(fresh));
    for (Slot& s : old) {
      if (s.key.is_zero()) continue;
      std::size_t i = home(s.key);
      while (!slots_[i].key.is_zero()) i = next(i);
      slots_[i].key = s.key;
      slots_[i].value = std::move(s.value);
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;  // keys in the slots, the zero key aside
  bool has_zero_ = false;
  V zero_value_{};
};

}  // namespace orvel::utils::memo_detail
