#include "orvel-utils/memo.h"

#include <algorithm>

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

}  // namespace

MemoCacheBase::MemoCacheBase(std::string name) : name_(std::move(name)) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.caches.push_back(this);
}

MemoCacheBase::~MemoCacheBase() {
  Registry& r = registry();
  std::lock_guard ageing(r.ageing);
  std::lock_guard lock(r.mutex);
  std::erase(r.caches, this);
}

void memo_evict(std::size_t max_age) {
  Registry& r = registry();
  std::lock_guard ageing(r.ageing);
  memo_detail::g_run.fetch_add(1, std::memory_order_relaxed);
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

std::size_t memo_entry_count() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::size_t n = 0;
  for (MemoCacheBase* c : r.caches) n += c->size();
  return n;
}

void set_memoization_enabled(bool enabled) { g_enabled.store(enabled, std::memory_order_relaxed); }

bool memoization_enabled() noexcept { return g_enabled.load(std::memory_order_relaxed); }

}  // namespace orvel::utils
