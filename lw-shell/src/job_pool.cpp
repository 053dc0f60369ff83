/*
 * Runs posted jobs on a fixed number of threads that take them from one queue in posting order.
 * mutex_ guards the queue, the running count and the stop flag. The destructor lets the threads
 * empty the queue before it joins them.
 */
#include "lw-shell/job_pool.h"

#include "support/expect.h"

namespace lw::shell {

JobPool::JobPool(std::size_t threads) {
  support::expect(threads > 0, "a job pool has at least one thread");
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

JobPool::~JobPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void JobPool::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void JobPool::wait_idle() {
  std::unique_lock lock(mutex_);
  // A job must not call this: running_ counts that job too, so the wait would never end.
  idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
}

void JobPool::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping and drained
    auto job = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    // Released while the job runs, so other threads can take jobs and the job itself may post
    // more.
    lock.unlock();
    job();
    lock.lock();
    --running_;
    if (queue_.empty() && running_ == 0) idle_.notify_all();
  }
}

}  // namespace lw::shell
