// Hash128Map: a map from 128-bit hashes to small values, for tables that
// only grow and are asked far more often than filled (locations in a laid
// out document, the warnings a sink has kept).
//
// Contract: the keys are hashes already, so their bits pick the slot with
// no second hash; open addressing with linear probing over a power-of-two
// slot array at most 7/8 full keeps a lookup within one or two cache lines,
// where a node-based map reads its bucket, the node before and the node.
// The zero key is stored beside the slots (a zero key marks a free slot).
// Inserting may move the values: pointers from find() and try_emplace()
// stay valid only until the next insertion. Nothing is ever erased except
// by clear(). Reads on a map nobody changes are safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "orvel-utils/hash.h"

namespace orvel::utils {

template <class V>
class Hash128Map {
 public:
  std::size_t size() const noexcept { return size_ + (has_zero_ ? 1 : 0); }
  bool empty() const noexcept { return size() == 0; }

  const V* find(Hash128 key) const noexcept {
    if (key.is_zero()) return has_zero_ ? &zero_value_ : nullptr;
    if (slots_.empty()) return nullptr;
    for (std::size_t i = home(key);; i = (i + 1) & mask()) {
      const Slot& s = slots_[i];
      if (s.key == key) return &s.value;
      if (s.key.is_zero()) return nullptr;
    }
  }
  V* find(Hash128 key) noexcept {
    return const_cast<V*>(static_cast<const Hash128Map*>(this)->find(key));
  }

  // Inserts unless the key is present; the value stored under the key and
  // whether it was inserted now.
  std::pair<V*, bool> try_emplace(Hash128 key, V value) {
    if (key.is_zero()) {
      if (has_zero_) return {&zero_value_, false};
      has_zero_ = true;
      zero_value_ = std::move(value);
      return {&zero_value_, true};
    }
    if ((size_ + 1) * 8 > slots_.size() * 7) grow();
    for (std::size_t i = home(key);; i = (i + 1) & mask()) {
      Slot& s = slots_[i];
      if (s.key == key) return {&s.value, false};
      if (s.key.is_zero()) {
        s.key = key;
        s.value = std::move(value);
        ++size_;
        return {&s.value, true};
      }
    }
  }

  // Room for `n` keys without growing, for a table whose size is known
  // before it is filled: growing step by step moves every key each time.
  void reserve(std::size_t n) {
    std::size_t slots = slots_.empty() ? 16 : slots_.size();
    while (n * 8 > slots * 7) slots *= 2;
    if (slots != slots_.size()) rehash(slots);
  }

  void clear() {
    slots_.clear();
    size_ = 0;
    has_zero_ = false;
    zero_value_ = V();
  }

 private:
  struct Slot {
    Hash128 key;
    [[no_unique_address]] V value{};
  };

  std::size_t mask() const noexcept { return slots_.size() - 1; }
  // Both halves take part, so keys that differ only in the high half spread
  // as well as hashes do.
  std::size_t home(Hash128 key) const noexcept {
    return static_cast<std::size_t>(key.lo ^ (key.hi * 0x9e3779b97f4a7c15ULL)) & mask();
  }

  // A small table grows fourfold: a map filled afresh (a sink's warnings
  // after it was emptied) then allocates half as often and moves a third as
  // many keys, which is most of what filling it costs. Large ones double,
  // so a big table is at most twice the size it needs.
  void grow() {
    const std::size_t n = slots_.size();
    rehash(n == 0 ? 16 : n * (n < kFourfoldBelow ? 4 : 2));
  }

  // Every key moved into a table of `slots` slots.
  void rehash(std::size_t slots) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(slots, Slot{});
    size_ = 0;
    for (Slot& s : old)
      if (!s.key.is_zero()) try_emplace(s.key, std::move(s.value));
  }

  static constexpr std::size_t kFourfoldBelow = std::size_t{1} << 16;

  std::vector<Slot> slots_;
  std::size_t size_ = 0;  // keys in the slots, the zero key aside
  bool has_zero_ = false;
  V zero_value_{};
};

}  // namespace orvel::utils
