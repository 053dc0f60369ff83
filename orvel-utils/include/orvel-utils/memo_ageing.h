// Ageing the engine's caches off the caller's path.
//
// memo_evict_in_background(max_age) starts a run at once, exactly as
// memo_evict(max_age) does, and leaves the walk over the caches and the
// freeing of what it drops (whole documents, parsed data) to one background
// thread of low priority, so the caller returns without paying for them.
// Each cache is aged as memo_evict would age it when the walk reaches it:
// an entry hit in a later run is kept. Requests made while a walk is
// pending are merged into one walk with the smallest age asked for.
//
// memo_release_in_background(held) gives the same thread a caller's last
// hold on something large and dead (a layout's realized contents, say) to
// drop with the next walk, so its freeing leaves the caller's path and
// does not contend with the rest of the run for the allocator. It does so
// only on a thread inside a ReleasesAwaitWalk, the mark of a run that asks
// for a walk when it ends; anywhere else (a compile loop that never ages)
// no walk is coming, so the hold is dropped at once on the caller's thread,
// while its pages are still warm. What it holds must be safe to release on
// another thread; holds are dropped in the order given, and once eight
// wait they are dropped without a walk. memo_evict drops those waiting
// itself.
//
// memo_evict and memo_wait_for_ageing() wait for every walk (and release
// it carries) asked for before them; the destruction of a cache waits for
// a walk in progress. At exit, a walk in progress is finished and a pending
// one is not begun; what is still to be released stays held, unfreed.
#pragma once

#include <cstddef>
#include <memory>

namespace orvel::utils {

void memo_evict_in_background(std::size_t max_age);
void memo_release_in_background(std::shared_ptr<const void> held);
void memo_wait_for_ageing();

// Marks the calling thread's run as one that ages in the background when it
// ends, for as long as it lives (nesting is allowed).
class ReleasesAwaitWalk {
 public:
  ReleasesAwaitWalk() noexcept;
  ~ReleasesAwaitWalk();
  ReleasesAwaitWalk(const ReleasesAwaitWalk&) = delete;
  ReleasesAwaitWalk& operator=(const ReleasesAwaitWalk&) = delete;
};

}  // namespace orvel::utils
