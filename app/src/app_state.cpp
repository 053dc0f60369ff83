#include "app/app_state.h"

namespace lw::app {

Failure store_failure(const store::StoreError& error) {
  return Failure(store::user_message(error), store::technical_text(error));
}

support::Result<std::shared_ptr<const layout::LaidOutBook>, Failure> cached_layout(
    AppState& state) {
  auto guard = state.layout_cache.lock();
  if (guard.broken()) return support::err(Failure(std::string(kPleaseRestart)));
  if (!*guard) return support::err(Failure(std::string(kPagesNotReady)));
  return std::shared_ptr<const layout::LaidOutBook>(*guard);
}

}  // namespace lw::app
