#include "orvel-utils/block_run.h"

#include <algorithm>
#include <new>

namespace orvel::utils {

namespace {

// Blocks that need no more than plain new's alignment take plain new: the
// aligned form goes through memalign's checks on every block, for nothing.
bool plain_new(std::size_t align) noexcept { return align <= __STDCPP_DEFAULT_NEW_ALIGNMENT__; }

std::size_t places_start(std::size_t align) noexcept {
  return (sizeof(RunBlock) + align - 1) / align * align;
}

// Set once the thread's counted holds went at its exit: objects it frees
// later in its exit give each hold back at once. Kept apart from them, as
// the compiler drops a destructor's stores to its own object, dead after it.
thread_local bool t_counted_holds_closed = false;

// The holds this thread has dropped on one block and not given back yet.
struct CountedHolds {
  RunBlock* block = nullptr;
  std::int64_t count = 0;
  void give_back() noexcept {
    if (block) RunBlock::drop_holds(block, count);
    block = nullptr;
    count = 0;
  }
  ~CountedHolds() {
    give_back();
    t_counted_holds_closed = true;
  }
};

thread_local CountedHolds t_counted_holds;

}  // namespace

void RunBlock::free_block(RunBlock* block) noexcept {
  const std::size_t align = block->align;
  block->~RunBlock();
  if (plain_new(align))
    ::operator delete(static_cast<void*>(block));
  else
    ::operator delete(static_cast<void*>(block), std::align_val_t(align));
}

void RunBlock::let_go_counted(RunBlock* block) noexcept {
  if (t_counted_holds_closed) [[unlikely]] {
    drop_holds(block, 1);
    return;
  }
  CountedHolds& d = t_counted_holds;
  if (d.block != block) {
    d.give_back();
    d.block = block;
  }
  ++d.count;
  // The holds dropped here are still counted, so they are all the block
  // has left exactly when the count equals them; another thread's holds
  // given back meanwhile are seen at the next place or the next block.
  if (block->holders.load(std::memory_order_relaxed) == d.count) d.give_back();
}

void BlockRun::start_block() {
  const std::size_t n = std::min(left_, block_places_);
  const std::size_t bytes = places_start(align_) + n * size_;
  void* memory = plain_new(align_) ? ::operator new(bytes)
                                   : ::operator new(bytes, std::align_val_t(align_));
  // Each place still to be made holds the block, so it outlives the run
  // even when every object made so far is gone.
  block_ = ::new (memory) RunBlock(static_cast<std::int64_t>(n), align_);
  at_ = static_cast<unsigned char*>(memory) + places_start(align_);
  in_block_ = n;
}

}  // namespace orvel::utils
