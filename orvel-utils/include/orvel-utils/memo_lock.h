// MemoSharedMutex: the reader-writer lock of a memo shard and of a key's
// index.
//
// A lookup holds each only to read a few slots, and a store only to add
// one entry, so the lock's own cost is most of the time it is held: a
// pthread reader-writer lock takes a few dozen instructions each way, this
// one a single atomic addition. Readers count themselves in the word; a
// writer claims the writer bit first and then waits for the readers inside
// to leave, while readers arriving after it step back until it is done, so
// a stream of lookups cannot keep a store out. A reader waiting for a
// writer sleeps on the word (a writer may hold a shard for a whole ageing
// walk); a writer waiting for readers yields, as they leave within a few
// hundred instructions. Not recursive; meets the standard's shared mutex
// requirements as far as std::shared_lock and std::unique_lock use them.
#pragma once

#include <atomic>
#include <cstdint>

namespace orvel::utils {

class MemoSharedMutex {
 public:
  MemoSharedMutex() = default;
  MemoSharedMutex(const MemoSharedMutex&) = delete;
  MemoSharedMutex& operator=(const MemoSharedMutex&) = delete;

  void lock_shared() noexcept {
    if (state_.fetch_add(kReader, std::memory_order_acquire) & kWriter) [[unlikely]]
      wait_for_writer();
  }
  void unlock_shared() noexcept { state_.fetch_sub(kReader, std::memory_order_release); }

  void lock() noexcept {
    std::uint32_t free = 0;
    if (!state_.compare_exchange_strong(free, kWriter, std::memory_order_acquire,
                                        std::memory_order_relaxed)) [[unlikely]]
      lock_contended();
  }
  void unlock() noexcept;

 private:
  // Steps back out of the count and sleeps until the writer is gone.
  void wait_for_writer() noexcept;
  void lock_contended() noexcept;

  static constexpr std::uint32_t kWriter = 1;
  static constexpr std::uint32_t kReader = 2;
  // The writer bit and twice the number of readers inside or stepping in.
  std::atomic<std::uint32_t> state_{0};
};

}  // namespace orvel::utils
