// HashCell: a lazily filled 128-bit hash next to a shared record's data.
//
// Two 64-bit atomic halves and a ready flag, so no 128-bit atomics are
// needed: a reader that sees the flag (acquire) sees both halves of the same
// fill. Two threads that fill the cell at once compute and store the same
// value, which is harmless. clear() is for the sole owner of the record,
// after it changed the data; copies carry the cached value along.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "orvel-utils/hash.h"

namespace orvel::utils {

class HashCell {
 public:
  HashCell() noexcept = default;
  HashCell(const HashCell& o) noexcept {
    if (auto h = o.get()) set(*h);
  }
  HashCell& operator=(const HashCell& o) noexcept {
    if (this != &o) {
      if (auto h = o.get())
        set(*h);
      else
        clear();
    }
    return *this;
  }

  std::optional<Hash128> get() const noexcept {
    if (!ready_.load(std::memory_order_acquire)) return std::nullopt;
    return Hash128{lo_.load(std::memory_order_relaxed), hi_.load(std::memory_order_relaxed)};
  }

  void set(Hash128 h) const noexcept {
    lo_.store(h.lo, std::memory_order_relaxed);
    hi_.store(h.hi, std::memory_order_relaxed);
    ready_.store(true, std::memory_order_release);
  }

  // The cached hash, computing it with `compute()` (returning Hash128) on
  // first use.
  template <class Compute>
  Hash128 get_or_compute(Compute&& compute) const {
    if (auto h = get()) return *h;
    Hash128 h = compute();
    set(h);
    return h;
  }

  void clear() noexcept { ready_.store(false, std::memory_order_relaxed); }

 private:
  mutable std::atomic<std::uint64_t> lo_{0};
  mutable std::atomic<std::uint64_t> hi_{0};
  mutable std::atomic<bool> ready_{false};
};

}  // namespace orvel::utils
