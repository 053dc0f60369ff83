#include "orvel-utils/memo_lock.h"

#include <thread>

namespace orvel::utils {

namespace {

// Set by a thread before it sleeps on the word, cleared by the unlock that
// wakes it: an unlock with no sleeper then makes no call into the kernel
// (the library's own notify asks a table shared by every waiting atomic
// in the process, and wakes whenever any of them has a waiter). The top
// bit, which the readers' count never reaches.
constexpr std::uint32_t kSleepers = std::uint32_t{1} << 31;

// Sleeps while the writer bit is set in `s`, the word's value last read;
// the word's value after.
std::uint32_t sleep_while_written(std::atomic<std::uint32_t>& state, std::uint32_t s,
                                  std::uint32_t writer) noexcept {
  while (s & writer) {
    // The bit is set against a word that still has the writer's bit, so
    // that writer's unlock sees it; if the word changes in between, the
    // wait returns at once.
    if (!(s & kSleepers) &&
        !state.compare_exchange_weak(s, s | kSleepers, std::memory_order_relaxed))
      continue;
    state.wait(s | kSleepers, std::memory_order_relaxed);
    s = state.load(std::memory_order_relaxed);
  }
  return s;
}

}  // namespace

void MemoSharedMutex::unlock() noexcept {
  if (state_.fetch_and(~(kWriter | kSleepers), std::memory_order_release) & kSleepers)
    state_.notify_all();
}

void MemoSharedMutex::wait_for_writer() noexcept {
  for (;;) {
    std::uint32_t s = state_.fetch_sub(kReader, std::memory_order_relaxed) - kReader;
    sleep_while_written(state_, s, kWriter);
    if (!(state_.fetch_add(kReader, std::memory_order_acquire) & kWriter)) return;
  }
}

void MemoSharedMutex::lock_contended() noexcept {
  std::uint32_t s = state_.load(std::memory_order_relaxed);
  for (;;) {
    s = sleep_while_written(state_, s, kWriter);
    if (state_.compare_exchange_weak(s, s | kWriter, std::memory_order_acquire,
                                     std::memory_order_relaxed))
      break;
  }
  // Readers arriving from now on step back; those inside are leaving. (A
  // reader that stepped back may have marked itself asleep meanwhile.)
  while ((state_.load(std::memory_order_acquire) & ~kSleepers) != kWriter) std::this_thread::yield();
}

}  // namespace orvel::utils
