// An insertion-ordered map from compact-string keys to values, used by
// dictionaries and scopes. Small maps are scanned; larger ones keep an
// open-addressing index of entry positions.
//
// The entries live in a buffer of the map's own or in room its holder gives
// it (`use_room`), so a record and its first entries can be one allocation.
// Given room is never freed by the map: it belongs to the holder and must
// outlive the map. Growing past it, copying the map or moving it out moves
// the entries into a buffer of the map's own.
#pragma once

#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "orvel-library/foundations/shared.h"
#include "orvel-utils/debug_expect.h"
#include "orvel-utils/quick_hash.h"

namespace orvel::library {

// The map's own hash (fixed seeds, internal to the map): names and keys are
// mostly short, and the quick hash reads up to sixteen bytes in two words.
// Inline, since every lookup starts with it.
inline uint64_t ordered_map_key_hash(std::string_view key) { return utils::quick_hash(key); }

namespace ordered_map_detail {

// Key equality once the hashes agree: keys of up to sixteen bytes are
// compared in two loads each (overlapping, as the hash reads them), without
// a call to memcmp.
inline bool same_key(std::string_view a, std::string_view b) noexcept {
  const size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  auto word = [](const char* at, size_t bytes) {
    uint64_t v = 0;
    std::memcpy(&v, at, bytes);
    return v;
  };
  if (n >= 8 && n <= 16)
    return (word(p, 8) ^ word(q, 8)) == 0 && (word(p + n - 8, 8) ^ word(q + n - 8, 8)) == 0;
  if (n >= 4 && n < 8)
    return (word(p, 4) ^ word(q, 4)) == 0 && (word(p + n - 4, 4) ^ word(q + n - 4, 4)) == 0;
  if (n < 4)  // the first, middle and last bytes are every byte
    return n == 0 || (p[0] == q[0] && p[n / 2] == q[n / 2] && p[n - 1] == q[n - 1]);
  return std::memcmp(p, q, n) == 0;
}

}  // namespace ordered_map_detail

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

  OrderedMap() noexcept = default;
  OrderedMap(const OrderedMap& o) : slots_(o.slots_) {
    try {
      reserve(o.size_);
      for (const Entry& e : o.entries()) {
        new (data_ + size_) Entry(e);
        ++size_;  // only once built, so a throwing copy leaves nothing half made
      }
    } catch (...) {
      clear_entries();
      throw;
    }
  }
  // Stays noexcept, which scopes rely on: entries in given room must be
  // moved into a buffer of the map's own, and running out of memory there
  // ends the program.
  OrderedMap(OrderedMap&& o) noexcept : slots_(std::move(o.slots_)) { take_entries(o); }
  OrderedMap& operator=(const OrderedMap& o) {
    if (this != &o) {
      OrderedMap copy(o);
      *this = std::move(copy);
    }
    return *this;
  }
  OrderedMap& operator=(OrderedMap&& o) noexcept {
    if (this != &o) {
      clear_entries();
      slots_ = std::move(o.slots_);
      take_entries(o);
    }
    return *this;
  }
  ~OrderedMap() { clear_entries(); }

  // Lets the map keep up to `n` entries in `room`, uninitialised memory the
  // caller owns; only before the first entry is added.
  void use_room(void* room, size_t n) noexcept {
    ORVEL_DEBUG_EXPECT(size_ == 0 && data_ == nullptr, "an empty map without a buffer");
    data_ = static_cast<Entry*>(room);
    cap_ = static_cast<uint32_t>(n);
    given_ = 1;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::span<const Entry> entries() const { return {data_, size_}; }
  const Entry* begin() const { return data_; }
  const Entry* end() const { return data_ + size_; }

  const V* find(std::string_view key) const {
    size_t i = index_of(key, ordered_map_key_hash(key));
    return i == kNone ? nullptr : &data_[i].value;
  }
  V* find_mut(std::string_view key) {
    size_t i = index_of(key, ordered_map_key_hash(key));
    return i == kNone ? nullptr : &data_[i].value;
  }
  // Inserts at the end, or replaces the value in place when the key exists.
  // Returns true when the key was new.
  bool insert(Str key, V value) {
    uint64_t h = ordered_map_key_hash(key.view());
    size_t i = index_of(key.view(), h);
    if (i != kNone) {
      data_[i].value = std::move(value);
      return false;
    }
    push_entry(std::move(key), std::move(value), h);
    return true;
  }
  // Appends a key the map does not hold yet, without looking for it.
  void append_new(const HashedKey& key, V value) {
    append_made(key, [&]() -> V { return std::move(value); });
  }
  // As append_new, with the value `make()` returns built straight in its
  // slot: a value just stored as words and then moved in whole would be
  // read back before its stores retire.
  // The key is copied and its hash read before `make()` runs, so making the
  // value may replace the key where it is kept (a reader's table of the keys
  // it met last).
  template <class Make>
  void append_made(const HashedKey& key, Make&& make) {
    ORVEL_DEBUG_EXPECT(index_of(key.key.view(), key.hash) == kNone, "a key the map lacks");
    const uint64_t hash = key.hash;
    if (size_ == cap_) grow();
    // A braced list is built in order: the key is copied before the value.
    new (data_ + size_) Entry{key.key, std::forward<Make>(make)(), hash};
    ++size_;
    index_last();
  }
  // Removes a key, keeping the order of the others.
  bool remove(std::string_view key) {
    size_t i = index_of(key, ordered_map_key_hash(key));
    if (i == kNone) return false;
    erase_at(i);
    return true;
  }
  // Removes a key and hands out its value, keeping the order of the
  // others; a map of one entry compares that key alone, without hashing.
  std::optional<V> take(std::string_view key) {
    size_t i = size_ == 1 ? (data_[0].key.view() == key ? 0 : kNone)
                          : index_of(key, ordered_map_key_hash(key));
    if (i == kNone) return std::nullopt;
    std::optional<V> out(std::move(data_[i].value));
    erase_at(i);
    return out;
  }
  void reserve(size_t n) {
    if (n > cap_) move_to_buffer(n);
  }

 private:
  static constexpr size_t kNone = ~size_t{0};
  static constexpr size_t kScanLimit = 8;

  size_t index_of(std::string_view key, uint64_t h) const {
    if (slots_.empty()) {
      for (size_t i = 0; i < size_; ++i)
        if (data_[i].hash == h && ordered_map_detail::same_key(data_[i].key.view(), key)) return i;
      return kNone;
    }
    size_t mask = slots_.size() - 1;
    for (size_t s = h & mask;; s = (s + 1) & mask) {
      uint32_t slot = slots_[s];
      if (slot == 0) return kNone;
      const Entry& e = data_[slot - 1];
      if (e.hash == h && ordered_map_detail::same_key(e.key.view(), key)) return slot - 1;
    }
  }
  template <class K>
  void push_entry(K&& key, V&& value, uint64_t h) {
    if (size_ == cap_) grow();
    // Built in its slot: a temporary entry copied in would be read back
    // whole right after its parts were stored.
    new (data_ + size_) Entry{std::forward<K>(key), std::move(value), h};
    ++size_;
    index_last();
  }
  void grow() { move_to_buffer(cap_ == 0 ? 1 : size_t{cap_} * 2); }
  // Enters the entry just appended in the index, once the map has one;
  // the test stays inline, since most maps are small and only scanned.
  void index_last() {
    if (!slots_.empty() || size_ > kScanLimit) [[unlikely]] index_last_in_slots();
  }
  // Kept out of line: inlined, it made the test above too big to inline at
  // every append.
  [[gnu::noinline]] void index_last_in_slots() {
    if (slots_.size() < size_t{size_} * 2) {
      rebuild();
    } else {
      place(size_ - 1);
    }
  }
  void erase_at(size_t i) {
    for (size_t j = i + 1; j < size_; ++j) data_[j - 1] = std::move(data_[j]);
    data_[--size_].~Entry();
    if (!slots_.empty()) rebuild();
  }
  // Moves the entries into a new buffer of the map's own for `n` entries.
  void move_to_buffer(size_t n) {
    Entry* fresh = static_cast<Entry*>(::operator new(n * sizeof(Entry)));
    for (size_t i = 0; i < size_; ++i) {
      new (fresh + i) Entry(std::move(data_[i]));
      data_[i].~Entry();
    }
    free_buffer();
    data_ = fresh;
    cap_ = static_cast<uint32_t>(n);
    given_ = 0;
  }
  // The plain steal stays inline (scopes move maps on every block); only
  // entries in given room are moved one by one, out of line.
  void take_entries(OrderedMap& o) noexcept {
    if (o.given_) [[unlikely]] {
      take_from_room(o);
    } else {
      data_ = std::exchange(o.data_, nullptr);
      size_ = std::exchange(o.size_, 0);
      cap_ = o.cap_;
      o.cap_ = 0;
      given_ = 0;
    }
  }
  [[gnu::noinline, gnu::cold]] void take_from_room(OrderedMap& o) noexcept {
    data_ = nullptr;
    size_ = 0;
    cap_ = 0;
    given_ = 0;
    try {
      reserve(o.size_);
    } catch (...) {
      std::terminate();
    }
    for (size_t i = 0; i < o.size_; ++i) new (data_ + i) Entry(std::move(o.data_[i]));
    size_ = o.size_;
    // Leaves the moved-from map without room: what it is given next is its own.
    o.clear_entries();
  }
  void clear_entries() noexcept {
    for (size_t i = 0; i < size_; ++i) data_[i].~Entry();
    size_ = 0;
    free_buffer();
    data_ = nullptr;
    cap_ = 0;
    given_ = 0;
  }
  void free_buffer() noexcept {
    if (data_ && !given_) ::operator delete(data_);
  }
  void place(size_t i) {
    size_t mask = slots_.size() - 1;
    size_t s = data_[i].hash & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = static_cast<uint32_t>(i + 1);
  }
  void rebuild() {
    size_t cap = 16;
    while (cap < size_t{size_} * 4) cap *= 2;
    slots_.assign_free(cap);
    for (size_t i = 0; i < size_; ++i) place(i);
  }

  // The index: entry positions plus one (0 is a free slot), a power of two
  // of them. One word in the map, since every dictionary record carries a
  // map and most never index: the slot count is kept before the slots.
  class Slots {
   public:
    Slots() noexcept = default;
    Slots(const Slots& o) {
      if (!o.empty()) {
        alloc(o.size());
        std::memcpy(p_ + 1, o.p_ + 1, o.size() * sizeof(uint32_t));
      }
    }
    Slots(Slots&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Slots& operator=(Slots&& o) noexcept {
      if (this != &o) {
        if (p_) ::operator delete(p_);
        p_ = std::exchange(o.p_, nullptr);
      }
      return *this;
    }
    ~Slots() {
      if (p_) ::operator delete(p_);
    }
    bool empty() const noexcept { return p_ == nullptr; }
    size_t size() const noexcept { return p_ ? p_[0] : 0; }
    uint32_t& operator[](size_t i) noexcept { return p_[i + 1]; }
    uint32_t operator[](size_t i) const noexcept { return p_[i + 1]; }
    // `n` free slots, in place of the old ones.
    void assign_free(size_t n) {
      if (n != size()) {
        if (p_) ::operator delete(std::exchange(p_, nullptr));
        alloc(n);
      }
      std::memset(p_ + 1, 0, n * sizeof(uint32_t));
    }

   private:
    void alloc(size_t n) {
      p_ = static_cast<uint32_t*>(::operator new((n + 1) * sizeof(uint32_t)));
      p_[0] = static_cast<uint32_t>(n);
    }
    uint32_t* p_ = nullptr;
  };

  Entry* data_ = nullptr;
  Slots slots_;
  uint32_t size_ = 0;
  uint32_t cap_ : 31 = 0;
  uint32_t given_ : 1 = 0;  // the entries sit in room the holder gave
};

}  // namespace orvel::library
