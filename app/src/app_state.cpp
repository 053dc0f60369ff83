/*
 * Turns store errors into command failures and hands out or empties the cached page layout under
 * its own lock.
 */
#include "app/app_state.h"

namespace lw::app {

Failure store_failure(const store::StoreError& error) {
  return Failure(store::user_message(error), store::technical_text(error));
}

support::Result<CachedLayout, Failure> cached_layout(AppState& state) {
  auto guard = state.layout_cache.lock();
  if (guard.broken()) return support::err(Failure(std::string(kPleaseRestart)));
  if (!guard->book) return support::err(Failure(std::string(kPagesNotReady)));
  // The copy shares ownership of the laid-out book, so a job can go on using it after the cache is
  // replaced.
  return CachedLayout(*guard);
}

void forget_layout(AppState& state) {
  auto guard = state.layout_cache.lock();
  // A broken cache answers every reader with kPleaseRestart already.
  if (!guard.broken()) *guard = CachedLayout{};
}

}  // namespace lw::app
