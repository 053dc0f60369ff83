#include "orvel-utils/memo.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <thread>
#include <utility>

#include "orvel-utils/memo_ageing.h"
#include "orvel-utils/memo_counts.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace orvel::utils {

namespace {

// `mutex` guards the list; `ageing` is held through a whole memo_evict and
// by a cache leaving the list, so no cache is destroyed while it ages. A
// cache made during the ageing (a worker's first call of a memoized
// function, say) takes only `mutex` and joins the next one.
struct Registry {
  std::mutex mutex;
  std::mutex ageing;
  std::vector<MemoCacheBase*> caches;
};

Registry& registry() {
  static Registry* instance = new Registry;  // outlives every cache, even static ones
  return *instance;
}

std::atomic<bool> g_enabled{true};

// How many ReleasesAwaitWalk the thread is inside.
thread_local int t_awaiting_walk = 0;

// Ages every filled cache at the current run; `ageing` must be held.
void age_caches(Registry& r, std::size_t max_age) {
  // One cache after another: ageing touches only the caches whose oldest
  // entry may have grown too old, and what it then costs is freeing the
  // dropped outputs (whole documents, parsed data), which waking the worker
  // pool for a few caches would not make cheaper. Empty caches are skipped.
  std::vector<MemoCacheBase*> filled;
  {
    std::lock_guard lock(r.mutex);
    for (MemoCacheBase* c : r.caches)
      if (c->size() > 0) filled.push_back(c);
  }
  for (MemoCacheBase* c : filled) c->evict(max_age);
}

struct BackgroundAger;
BackgroundAger& background_ager();

// The one thread that ages in the background, made at the first request and
// never destroyed (like the registry), so no exit-time destructor joins it.
struct BackgroundAger {
  std::mutex mutex;
  std::condition_variable wake;  // a request, or the exit
  std::condition_variable idle;  // a walk or a release ended
  bool started = false;
  bool requested = false;
  bool busy = false;
  bool stopped = false;
  std::size_t max_age = 0;
  // Dropped with the next walk, which comes at the end of a run: freeing
  // them from here while the run goes on would meet the caller's thread on
  // the allocator's locks. A full queue is dropped at once, so a caller
  // that never ages holds little.
  static constexpr std::size_t kHeldUntilWalk = 8;
  std::vector<std::shared_ptr<const void>> to_release;

  bool pending() const { return requested || to_release.size() >= kHeldUntilWalk; }

  void loop() {
#if defined(__linux__)
    // Nice values are per thread on Linux: the layout's workers come first.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return pending() || stopped; });
      if (stopped) return;
      // What was handed over goes first; neither depends on the other.
      std::vector<std::shared_ptr<const void>> releasing = std::move(to_release);
      to_release.clear();
      const bool walk = requested;
      const std::size_t age = max_age;
      requested = false;
      busy = true;
      lock.unlock();
      for (std::shared_ptr<const void>& held : releasing) held.reset();
      if (walk) {
        Registry& r = registry();
        std::lock_guard ageing(r.ageing);
        age_caches(r, age);
      }
      lock.lock();
      busy = false;
      idle.notify_all();
    }
  }

  // Starts the thread at the first request; `mutex` must be held.
  void start_once() {
    if (started) return;
    started = true;
    std::thread([this] { loop(); }).detach();
    std::atexit([] { background_ager().stop(); });
  }

  // At exit: a walk in progress ends before the statics it may reach are
  // destroyed; a pending one is dropped, and pending releases stay held.
  void stop() {
    std::unique_lock lock(mutex);
    stopped = true;
    requested = false;
    wake.notify_all();
    idle.wait(lock, [&] { return !busy; });
  }
};

BackgroundAger& background_ager() {
  static BackgroundAger* instance = new BackgroundAger;
  return *instance;
}

// The releases still queued, for a caller that drops them itself.
std::vector<std::shared_ptr<const void>> take_releases() {
  BackgroundAger& ager = background_ager();
  std::lock_guard lock(ager.mutex);
  return std::exchange(ager.to_release, {});
}

}  // namespace

MemoCacheBase::MemoCacheBase(std::string name) : name_(std::move(name)) {}

void MemoCacheBase::join_registry() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.caches.push_back(this);
}

void MemoCacheBase::leave_registry() noexcept {
  Registry& r = registry();
  std::lock_guard ageing(r.ageing);
  std::lock_guard lock(r.mutex);
  std::erase(r.caches, this);
}

MemoCacheBase::~MemoCacheBase() { leave_registry(); }

void memo_evict(std::size_t max_age) {
  memo_wait_for_ageing();  // walks already asked for come first
  for (std::shared_ptr<const void>& held : take_releases()) held.reset();
  Registry& r = registry();
  std::lock_guard ageing(r.ageing);
  memo_detail::g_run.fetch_add(1, std::memory_order_relaxed);
  age_caches(r, max_age);
}

void memo_evict_in_background(std::size_t max_age) {
  // The run starts now, so the next run's hits and stores carry its stamp
  // whenever the walk comes.
  memo_detail::g_run.fetch_add(1, std::memory_order_relaxed);
  BackgroundAger& ager = background_ager();
  std::lock_guard lock(ager.mutex);
  if (ager.stopped) return;
  ager.max_age = ager.requested ? std::min(ager.max_age, max_age) : max_age;
  ager.requested = true;
  ager.start_once();
  ager.wake.notify_one();
}

void memo_release_in_background(std::shared_ptr<const void> held) {
  if (!held) return;
  if (t_awaiting_walk == 0) {
    held.reset();
    return;
  }
  BackgroundAger& ager = background_ager();
  std::unique_lock lock(ager.mutex);
  if (ager.stopped) {
    // Exiting: the thread no longer drops anything, so the caller does.
    lock.unlock();
    held.reset();
    return;
  }
  ager.to_release.push_back(std::move(held));
  if (!ager.pending()) return;
  ager.start_once();
  ager.wake.notify_one();
}

void memo_wait_for_ageing() {
  BackgroundAger& ager = background_ager();
  std::unique_lock lock(ager.mutex);
  ager.idle.wait(lock, [&] { return ager.stopped ? !ager.busy : !ager.pending() && !ager.busy; });
}

ReleasesAwaitWalk::ReleasesAwaitWalk() noexcept { ++t_awaiting_walk; }

ReleasesAwaitWalk::~ReleasesAwaitWalk() { --t_awaiting_walk; }

std::size_t memo_entry_count() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::size_t n = 0;
  for (MemoCacheBase* c : r.caches) n += c->size();
  return n;
}

std::map<std::string, std::size_t> memo_entry_counts() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::map<std::string, std::size_t> counts;
  for (MemoCacheBase* c : r.caches) counts[c->name()] += c->size();
  return counts;
}

void set_memoization_enabled(bool enabled) { g_enabled.store(enabled, std::memory_order_relaxed); }

bool memoization_enabled() noexcept { return g_enabled.load(std::memory_order_relaxed); }

}  // namespace orvel::utils
