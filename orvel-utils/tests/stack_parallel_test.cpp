#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "orvel-utils/parallel.h"
#include "orvel-utils/stack.h"

namespace orvel::utils {
namespace {

// Every eighth frame goes through the guard, as evaluation does at calls;
// the others are plain frames (the barrier keeps them from being folded
// into a loop).
std::size_t recurse(std::size_t n);

[[gnu::noinline]] std::size_t guarded(std::size_t n) {
  return maybe_grow_stack([n] { return recurse(n - 1); }).value();
}

std::size_t recurse(std::size_t n) {
  if (n == 0) return 0;
  std::size_t below = n % 8 == 0 ? guarded(n) : recurse(n - 1);
  asm volatile("" : "+r"(below));
  return below + 1;
}

// Runs fn on a thread with a 128 KiB stack.
template <class F>
void on_small_thread(F fn) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 128 * 1024);
  pthread_t t;
  ASSERT_EQ(pthread_create(
                &t, &attr,
                [](void* p) -> void* {
                  (*static_cast<F*>(p))();
                  return nullptr;
                },
                &fn),
            0);
  pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(StackGuard, MillionFramesOnASmallThread) {
  std::size_t depth = 0;
  on_small_thread([&] { depth = recurse(1000000); });
  EXPECT_EQ(depth, 1000000u);
}

TEST(StackGuard, RunsDirectlyWithRoomAndCarriesExceptionsBack) {
  auto room = remaining_stack();
  ASSERT_TRUE(room);
  EXPECT_GT(*room, kStackRedZone);
  const void* outer = __builtin_frame_address(0);
  auto same = maybe_grow_stack([&] {
    auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    return here <= reinterpret_cast<std::uintptr_t>(outer) &&
           reinterpret_cast<std::uintptr_t>(outer) - here < 64 * 1024;
  });
  EXPECT_TRUE(same.value());

  // A red zone larger than any stack forces a switch.
  std::size_t huge = std::size_t(1) << 60;
  auto on_new = maybe_grow_stack(huge, kNewStackSize, [] { return remaining_stack().value(); });
  EXPECT_GT(on_new.value(), kNewStackSize - 64 * 1024);
  EXPECT_LE(on_new.value(), kNewStackSize);

  EXPECT_THROW((void)maybe_grow_stack(huge, kNewStackSize,
                                      []() -> int { throw std::runtime_error("deep"); }),
               std::runtime_error);
  auto fine = maybe_grow_stack(huge, kNewStackSize, [] {});
  EXPECT_TRUE(fine.ok());
}

TEST(StackGuard, NoStackIsAnErrorNotACrash) {
  bool ran = false;
  auto r = maybe_grow_stack(std::size_t(1) << 60, std::size_t(1) << 62, [&] {
    ran = true;
    return 1;
  });
  ASSERT_FALSE(r.ok());
  EXPECT_FALSE(ran);
  EXPECT_NE(r.error().message.find("cannot allocate a new stack"), std::string::npos);
}

TEST(ParallelMap, ResultsInJobOrderAndNestedCallsFinish) {
  auto squares = parallel_map(40, [](std::size_t i) { return i * i; });
  ASSERT_EQ(squares.size(), 40u);
  for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(squares[i], i * i);
  EXPECT_TRUE(parallel_map(0, [](std::size_t i) { return i; }).empty());

  // More outer jobs than workers, each waiting on inner jobs: the callers
  // take part, so nothing waits forever.
  auto sums = parallel_map(3 * (worker_count() + 1), [](std::size_t i) {
    auto inner = parallel_map(16, [i](std::size_t j) { return std::to_string(i + j); });
    std::size_t total = 0;
    for (auto& s : inner) total += std::stoul(s);
    return total;
  });
  for (std::size_t i = 0; i < sums.size(); ++i) EXPECT_EQ(sums[i], 16 * i + 120);

  // Two outside threads at once.
  std::atomic<int> bad{0};
  std::thread a([&] {
    for (int k = 0; k < 20; ++k)
      if (parallel_map(10, [](std::size_t i) { return int(i); })[9] != 9) ++bad;
  });
  std::thread b([&] {
    for (int k = 0; k < 20; ++k)
      if (parallel_map(10, [](std::size_t i) { return int(i) * 2; })[9] != 18) ++bad;
  });
  a.join();
  b.join();
  EXPECT_EQ(bad, 0);
}

TEST(ParallelMap, FirstExceptionByJobIsRethrownAfterAllRan) {
  std::atomic<int> ran{0};
  try {
    (void)parallel_map(20, [&](std::size_t i) {
      ++ran;
      if (i == 7 || i == 13) throw std::runtime_error("job " + std::to_string(i));
      return i;
    });
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "job 7");
  }
  EXPECT_EQ(ran, 20);
}

TEST(ParallelMap, WorkersHaveLargeStacks) {
  auto rooms = parallel_map(32, [](std::size_t) { return remaining_stack().value_or(0); });
  for (auto r : rooms) EXPECT_GT(r, 1024u * 1024u);
}

// Workers that were idle long enough to tidy their heaps (a few times
// over) still take the next batch's jobs: each job here waits until a
// second thread has joined the batch, which the caller alone never does.
TEST(ParallelMap, WorkersIdleForAWhileTakeJobsAgain) {
  if (worker_count() == 0) GTEST_SKIP() << "needs a worker";
  for (int round = 0; round < 3; ++round) {
    (void)parallel_map(8, [](std::size_t i) { return i; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::atomic<int> inside{0};
    auto joined = parallel_map(2, [&](std::size_t) {
      inside.fetch_add(1);
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (inside.load() < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      return inside.load() >= 2;
    });
    EXPECT_TRUE(joined[0] && joined[1]) << "round " << round;
  }
}

// Holds this process to the first two processors of `allowed` and exits
// with 0 if the pool then keeps one worker besides its callers.
[[noreturn]] void exit_with_workers_on_two(const cpu_set_t& allowed) {
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0, kept = 0; kept < 2; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    CPU_SET(cpu, &two);
    ++kept;
  }
  if (sched_setaffinity(0, sizeof two, &two) != 0) std::exit(2);
  std::exit(worker_count() == 1 ? 0 : 1);
}

// Checked in a fresh process, since the pool is made once, on first use.
TEST(ParallelMap, WorkersMatchTheProcessorsTheProcessMayUse) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  if (CPU_COUNT(&allowed) < 2) GTEST_SKIP() << "needs two processors";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exit_with_workers_on_two(allowed), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvel::utils
