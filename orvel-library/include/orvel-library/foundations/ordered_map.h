// An insertion-ordered map from compact-string keys to values, used by
// dictionaries and scopes. Small maps are scanned; larger ones keep an
// open-addressing index of entry positions.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "orvel-library/foundations/shared.h"
#include "orvel-utils/debug_expect.h"

namespace orvel::library {

uint64_t ordered_map_key_hash(std::string_view key);

// A fixed key with its hash taken once, for records built with the same
// keys over and over.
struct HashedKey {
  explicit HashedKey(std::string_view text) : key(text), hash(ordered_map_key_hash(text)) {}
  Str key;
  uint64_t hash;
};

template <class V>
class OrderedMap {
 public:
  struct Entry {
    Str key;
    V value;
    uint64_t hash;
  };

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const std::vector<Entry>& entries() const { return entries_; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  const V* find(std::string_view key) const {
    size_t i = index_of(key, ordered_map_key_hash(key));
    return i == kNone ? nullptr : &entries_[i].value;
  }
  V* find_mut(std::string_view key) {
    size_t i = index_of(key, ordered_map_key_hash(key));
    return i == kNone ? nullptr : &entries_[i].value;
  }
  // Inserts at the end, or replaces the value in place when the key exists.
  // Returns true when the key was new.
  bool insert(Str key, V value) {
    uint64_t h = ordered_map_key_hash(key.view());
    size_t i = index_of(key.view(), h);
    if (i != kNone) {
      entries_[i].value = std::move(value);
      return false;
    }
    push_entry(std::move(key), std::move(value), h);
    return true;
  }
  // Appends a key the map does not hold yet, without looking for it.
  void append_new(const HashedKey& key, V value) {
    ORVEL_DEBUG_EXPECT(index_of(key.key.view(), key.hash) == kNone, "a key the map lacks");
    push_entry(key.key, std::move(value), key.hash);
  }
  // Removes a key, keeping the order of the others.
  bool remove(std::string_view key) {
    size_t i = index_of(key, ordered_map_key_hash(key));
    if (i == kNone) return false;
    entries_.erase(entries_.begin() + static_cast<ptrdiff_t>(i));
    if (!slots_.empty()) rebuild();
    return true;
  }
  // Removes a key and hands out its value, keeping the order of the
  // others; a map of one entry compares that key alone, without hashing.
  std::optional<V> take(std::string_view key) {
    size_t i = entries_.size() == 1 ? (entries_[0].key.view() == key ? 0 : kNone)
                                    : index_of(key, ordered_map_key_hash(key));
    if (i == kNone) return std::nullopt;
    std::optional<V> out(std::move(entries_[i].value));
    entries_.erase(entries_.begin() + static_cast<ptrdiff_t>(i));
    if (!slots_.empty()) rebuild();
    return out;
  }
  void reserve(size_t n) { entries_.reserve(n); }

 private:
  static constexpr size_t kNone = ~size_t{0};
  static constexpr size_t kScanLimit = 8;

  size_t index_of(std::string_view key, uint64_t h) const {
    if (slots_.empty()) {
      for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].hash == h && entries_[i].key.view() == key) return i;
      return kNone;
    }
    size_t mask = slots_.size() - 1;
    for (size_t s = h & mask;; s = (s + 1) & mask) {
      uint32_t slot = slots_[s];
      if (slot == 0) return kNone;
      const Entry& e = entries_[slot - 1];
      if (e.hash == h && e.key.view() == key) return slot - 1;
    }
  }
  void push_entry(Str key, V value, uint64_t h) {
    entries_.push_back(Entry{std::move(key), std::move(value), h});
    if (!slots_.empty() || entries_.size() > kScanLimit) {
      if (slots_.size() < entries_.size() * 2) {
        rebuild();
      } else {
        place(entries_.size() - 1);
      }
    }
  }
  void place(size_t i) {
    size_t mask = slots_.size() - 1;
    size_t s = entries_[i].hash & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = static_cast<uint32_t>(i + 1);
  }
  void rebuild() {
    size_t cap = 16;
    while (cap < entries_.size() * 4) cap *= 2;
    slots_.assign(cap, 0);
    for (size_t i = 0; i < entries_.size(); ++i) place(i);
  }

  std::vector<Entry> entries_;
  std::vector<uint32_t> slots_;
};

}  // namespace orvel::library
