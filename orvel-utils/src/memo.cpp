#include "orvel-utils/memo.h"

#include <algorithm>

#include "orvel-utils/parallel.h"

namespace orvel::utils {

namespace {

struct Registry {
  std::mutex mutex;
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
  std::lock_guard lock(r.mutex);
  std::erase(r.caches, this);
}

void memo_evict(std::size_t max_age) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // Each cache has a lock of its own and ageing one never touches another,
  // so the caches age side by side: after a large document a few of them
  // hold most entries, and walking those one after another is most of the
  // cost. Empty caches are skipped.
  std::vector<MemoCacheBase*> filled;
  for (MemoCacheBase* c : r.caches)
    if (c->size() > 0) filled.push_back(c);
  parallel_map(filled.size(), [&](std::size_t i) {
    filled[i]->evict(max_age);
    return 0;
  });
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
