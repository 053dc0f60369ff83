// A small pool of our own rather than oneTBB: the engine needs only an
// ordered map over page runs, and a pool built on standard mutexes and
// atomics stays visible to the thread sanitizer, which checks the memo
// caches the jobs share.
#include "orvel-utils/parallel.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "support/expect.h"

// mimalloc's, in the programs that link it: see Pool::loop.
extern "C" void mi_collect(bool force) __attribute__((weak));

namespace orvel::utils {

namespace {

struct Batch {
  std::size_t n;
  void (*job)(void*, std::size_t);
  void* ctx;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};
  std::mutex mutex;
  std::condition_variable finished;
  std::size_t error_index = SIZE_MAX;
  std::exception_ptr error;

  bool exhausted() const { return next.load(std::memory_order_relaxed) >= n; }

  // Runs jobs until none is left to claim.
  void work() {
    for (;;) {
      std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= n) return;
      try {
        job(ctx, i);
      } catch (...) {
        std::lock_guard lock(mutex);
        if (i < error_index) {
          error_index = i;
          error = std::current_exception();
        }
      }
      if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == n) {
        std::lock_guard lock(mutex);
        finished.notify_all();
      }
    }
  }
};

class Pool {
 public:
  explicit Pool(std::size_t workers) {
    for (std::size_t i = 0; i < workers; ++i) {
      pthread_attr_t attr;
      pthread_attr_init(&attr);
      pthread_attr_setstacksize(&attr, kWorkerStackSize);
      pthread_t thread;
      if (pthread_create(&thread, &attr, &Pool::main, this) == 0) {
        pthread_detach(thread);
        ++workers_;
      }
      pthread_attr_destroy(&attr);
    }
  }

  std::size_t workers() const { return workers_; }

  void run(std::size_t n, void (*job)(void*, std::size_t), void* ctx) {
    auto batch = std::make_shared<Batch>();
    batch->n = n;
    batch->job = job;
    batch->ctx = ctx;
    if (n > 1 && workers_ > 0) {
      std::lock_guard lock(mutex_);
      queue_.push_back(batch);
      wake_.notify_all();
    }
    batch->work();
    {
      std::unique_lock lock(batch->mutex);
      batch->finished.wait(lock, [&] { return batch->done.load(std::memory_order_acquire) == n; });
    }
    {
      std::lock_guard lock(mutex_);
      std::erase(queue_, batch);
    }
    // Take the error out of the batch so that a worker dropping its share of
    // the batch afterwards never touches the exception being rethrown here.
    std::exception_ptr error;
    {
      std::lock_guard lock(batch->mutex);
      error = std::move(batch->error);
    }
    if (error) std::rethrow_exception(error);
  }

 private:
  static void* main(void* self) {
    static_cast<Pool*>(self)->loop();
    return nullptr;
  }

  void loop() {
    // Blocks a worker allocated and another thread freed (the caller keeps
    // the jobs' results, the memo's ageing drops them) wait in the
    // worker's heap until its own allocations come upon them, in the
    // middle of its next jobs. A worker idle for a while takes them back
    // then, a few times over while it stays idle.
    int collections_left = 0;
    for (;;) {
      std::shared_ptr<Batch> batch;
      {
        std::unique_lock lock(mutex_);
        for (;;) {
          while (!queue_.empty() && queue_.front()->exhausted()) queue_.pop_front();
          if (!queue_.empty()) break;
          if (collections_left > 0 && mi_collect) {
            if (wake_.wait_for(lock, kIdleBeforeCollecting) == std::cv_status::timeout) {
              --collections_left;
              lock.unlock();
              mi_collect(false);
              lock.lock();
            }
          } else {
            wake_.wait(lock);
          }
        }
        batch = queue_.front();
      }
      batch->work();
      collections_left = kCollectionsWhileIdle;
    }
  }

  static constexpr std::chrono::milliseconds kIdleBeforeCollecting{2};
  static constexpr int kCollectionsWhileIdle = 4;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Batch>> queue_;
  std::size_t workers_ = 0;
};

// The processors this thread may run on: a process held to a few of the
// machine's (a container's share, a pinned run) would otherwise keep more
// workers than it has processors, and a worker waiting for a turn holds up
// the whole batch.
std::size_t usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

Pool& pool() {
  // Workers block on the pool for the whole process; it is never destroyed.
  static Pool* instance = new Pool(usable_processors() - 1);
  return *instance;
}

thread_local bool serial_jobs = false;

}  // namespace

std::size_t worker_count() { return pool().workers(); }

SerialJobs::SerialJobs() : previous_(serial_jobs) { serial_jobs = true; }
SerialJobs::~SerialJobs() { serial_jobs = previous_; }

namespace parallel_detail {

void run_jobs(std::size_t n, void (*job)(void*, std::size_t), void* ctx) {
  if (n == 0) return;
  if (serial_jobs) {
    std::exception_ptr first;
    for (std::size_t i = 0; i < n; ++i) {
      try {
        job(ctx, i);
      } catch (...) {
        if (!first) first = std::current_exception();
      }
    }
    if (first) std::rethrow_exception(first);
    return;
  }
  pool().run(n, job, ctx);
}

}  // namespace parallel_detail

}  // namespace orvel::utils
