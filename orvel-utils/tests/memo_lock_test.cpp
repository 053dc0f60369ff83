#include "orvel-utils/memo_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace orvel::utils {
namespace {

TEST(MemoSharedMutex, ReadersShareItAndWritersHaveItAlone) {
  MemoSharedMutex mutex;
  // A second reader gets in beside the first.
  {
    std::shared_lock first(mutex);
    std::thread([&] { std::shared_lock second(mutex); }).join();
  }
  // Writers keep the pair equal; readers, coming on without pause until
  // the writers are done, must never see it torn, and must not keep the
  // writers out.
  long a = 0, b = 0;
  std::atomic<bool> written{false};
  std::atomic<long> torn{0};
  constexpr long kWrites = 20000;
  std::vector<std::thread> readers;
  for (int r = 0; r < 2; ++r)
    readers.emplace_back([&] {
      while (!written.load(std::memory_order_relaxed)) {
        std::shared_lock lock(mutex);
        if (a != b) torn.fetch_add(1, std::memory_order_relaxed);
      }
    });
  std::vector<std::thread> writers;
  for (int w = 0; w < 2; ++w)
    writers.emplace_back([&] {
      for (long i = 0; i < kWrites; ++i) {
        std::unique_lock lock(mutex);
        ++a;
        ++b;
      }
    });
  for (std::thread& t : writers) t.join();
  written.store(true, std::memory_order_relaxed);
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(a, 2 * kWrites);
  EXPECT_EQ(b, 2 * kWrites);
}

// Readers and a writer that find the lock held long enough to fall asleep
// on it are all woken by the one unlock; a lost wake-up hangs here.
TEST(MemoSharedMutex, AnUnlockWakesEveryoneAsleepOnIt) {
  MemoSharedMutex mutex;
  std::atomic<int> through{0};
  std::vector<std::thread> waiting;
  {
    std::unique_lock held(mutex);
    for (int r = 0; r < 3; ++r)
      waiting.emplace_back([&] {
        std::shared_lock lock(mutex);
        through.fetch_add(1);
      });
    waiting.emplace_back([&] {
      std::unique_lock lock(mutex);
      through.fetch_add(1);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(through.load(), 0);
  }
  for (std::thread& t : waiting) t.join();
  EXPECT_EQ(through.load(), 4);
}

}  // namespace
}  // namespace orvel::utils
