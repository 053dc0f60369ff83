// A small pool of threads for blocking jobs. The asynchronous commands hand
// their work here so the bridge keeps serving while it runs; a pool of one
// thread runs its jobs one after another, in the order posted.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lw::shell {

class JobPool {
 public:
  explicit JobPool(std::size_t threads);
  JobPool(const JobPool&) = delete;
  JobPool& operator=(const JobPool&) = delete;
  // Runs every job already queued, then joins the threads.
  ~JobPool();

  // Queues a job. The job must not throw: the dispatcher wraps each command's
  // work so a failure inside becomes that command's reply.
  void post(std::function<void()> job);

  // Blocks until no job is queued or running.
  void wait_idle();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;
  std::size_t running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace lw::shell
