#include "orvel-utils/memo_lock.h"

#include <thread>

namespace orvel::utils {

void MemoSharedMutex::unlock() noexcept {
  state_.fetch_and(~kWriter, std::memory_order_release);
  // Readers that stepped back sleep on the word; finding none asleep is a
  // load.
  state_.notify_all();
}

void MemoSharedMutex::wait_for_writer() noexcept {
  for (;;) {
    std::uint32_t s = state_.fetch_sub(kReader, std::memory_order_relaxed) - kReader;
    while (s & kWriter) {
      state_.wait(s, std::memory_order_relaxed);
      s = state_.load(std::memory_order_relaxed);
    }
    if (!(state_.fetch_add(kReader, std::memory_order_acquire) & kWriter)) return;
  }
}

void MemoSharedMutex::lock_contended() noexcept {
  std::uint32_t s = state_.load(std::memory_order_relaxed);
  for (;;) {
    if (s & kWriter) {
      state_.wait(s, std::memory_order_relaxed);
      s = state_.load(std::memory_order_relaxed);
      continue;
    }
    if (state_.compare_exchange_weak(s, s | kWriter, std::memory_order_acquire,
                                     std::memory_order_relaxed))
      break;
  }
  // Readers arriving from now on step back; those inside are leaving.
  while (state_.load(std::memory_order_acquire) != kWriter) std::this_thread::yield();
}

}  // namespace orvel::utils
