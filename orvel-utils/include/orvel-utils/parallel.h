// parallel_map(n, fn): runs fn(0) .. fn(n-1) on the engine's worker pool and
// returns the results in job order, whatever order they finish in.
//
// The calling thread takes jobs too, so a call made while every worker is
// busy (a job that itself calls parallel_map, say) still finishes: at worst
// the caller does all its jobs alone. Workers have 8 MiB stacks. The pool is
// made on first use and lives for the process. If jobs throw, every job
// still runs and the first exception (by job index) is rethrown.
#pragma once

#include <cstddef>
#include <optional>
#include <type_traits>
#include <vector>

namespace orvel::utils {

inline constexpr std::size_t kWorkerStackSize = 8 * 1024 * 1024;

// Number of pool threads besides callers: one fewer than the processors
// the thread that first used the pool was allowed to run on.
std::size_t worker_count();

// While one lives on a thread, parallel_map calls made on that thread run
// their jobs there, in job order: the one-worker baseline that benchmarks
// and identity tests compare the pool against.
class SerialJobs {
 public:
  SerialJobs();
  ~SerialJobs();
  SerialJobs(const SerialJobs&) = delete;
  SerialJobs& operator=(const SerialJobs&) = delete;

 private:
  bool previous_;
};

namespace parallel_detail {
void run_jobs(std::size_t n, void (*job)(void*, std::size_t), void* ctx);
}

template <class F>
auto parallel_map(std::size_t n, F&& fn) -> std::vector<std::invoke_result_t<F&, std::size_t>> {
  using R = std::invoke_result_t<F&, std::size_t>;
  struct Ctx {
    std::remove_reference_t<F>* fn;
    std::vector<std::optional<R>> slots;
  } ctx{&fn, std::vector<std::optional<R>>(n)};
  parallel_detail::run_jobs(
      n,
      [](void* p, std::size_t i) {
        auto* c = static_cast<Ctx*>(p);
        c->slots[i].emplace((*c->fn)(i));
      },
      &ctx);
  std::vector<R> out;
  out.reserve(n);
  for (auto& slot : ctx.slots) out.push_back(std::move(*slot));
  return out;
}

}  // namespace orvel::utils
