// The application state: the open book, the engine lock, the layout cache
// and the last export path, each behind its own lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>

#include "app/guarded.h"
#include "app/reply.h"
#include "lw-store/open_book.h"
#include "lw-store/store_error.h"

namespace lw::layout {
struct LaidOutBook;     // the last laid-out book, owned by the layout side
struct LayoutProgress;  // where a running layout is
}

namespace lw::app {

// The laid-out book with the generation of the open book it was made from.
struct CachedLayout {
  std::shared_ptr<const layout::LaidOutBook> book;
  std::uint64_t generation = 0;
};

struct AppState {
  // From open_project or create_project until close_project (or the end).
  Guarded<std::optional<store::OpenBook>> book;
  // Counts the books held open: bumped, with the book's lock held, each time
  // another book (or none) takes the place of the open one. A layout made
  // from one generation is never shown as another's pages.
  std::atomic<std::uint64_t> book_generation{0};
  // Guards no data: one book layout at a time.
  Guarded<std::monostate> engine;
  // Replaced by a successful layout of the open book; emptied when the open
  // book changes; shared with running previews and exports.
  Guarded<CachedLayout> layout_cache;
  // The running layout's progress, none while no layout runs.
  Guarded<std::shared_ptr<const layout::LayoutProgress>> layout_progress;
  // Set after every successful export; read by show_export.
  Guarded<std::optional<std::filesystem::path>> last_export;
};

inline constexpr std::string_view kNoBookOpen = "No book is open. Create or open a book first.";
inline constexpr std::string_view kPleaseRestart = "Please restart the app.";
inline constexpr std::string_view kPagesNotReady =
    "The pages aren't ready yet. Give it a moment and try again.";

// A store error as a command's failure: its user sentence for the front end
// and its technical text for the log (written once, by the dispatcher).
Failure store_failure(const store::StoreError& error);

// A store result as a command's: its value, or its error as the failure.
// Handlers pass it on with LW_TRY / LW_TRY_VOID.
template <class T>
support::Result<T, Failure> from_store(store::StoreResult<T> result) {
  if (!result.ok()) return support::err(store_failure(result.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(result).value();
  }
}

// Runs `f(OpenBook&)` under the open book's lock. A lock broken by an earlier
// failure answers with the internal-failure sentence, no open book with
// kNoBookOpen; neither is logged and `f` does not run.
template <class F>
auto with_open_book(AppState& state, F&& f) -> decltype(f(std::declval<store::OpenBook&>())) {
  auto guard = state.book.lock();
  if (guard.broken()) return support::err(Failure(std::string(kInternalFailure)));
  if (!guard->has_value()) return support::err(Failure(std::string(kNoBookOpen)));
  return std::forward<F>(f)(**guard);
}

// A new shared reference to the cached layout, holding its lock only for the
// copy: kPleaseRestart for a broken lock, kPagesNotReady when nothing is cached.
support::Result<CachedLayout, Failure> cached_layout(AppState& state);

// Another book (or none) takes the open book's place: called with the book's
// lock held, it bumps the generation, so a layout of the old book still
// running caches nothing.
inline void book_replaced(AppState& state) { state.book_generation.fetch_add(1); }
// Empties the layout cache after book_replaced, once the book's lock is
// released (the two locks are never held at once). Previews and exports
// already running keep the book they hold.
void forget_layout(AppState& state);

}  // namespace lw::app
