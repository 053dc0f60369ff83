// BlockRun: places of one size carved a few dozen to an allocation.
//
//   BlockRun run(size, align, count);
//   while (!run.done()) {
//     BlockRun::Place p = run.next();   // p.at: `size` bytes; p.block: its block
//     ... build an object at p.at, keeping p.block beside it ...
//   }
//   // each object, when it goes: RunBlock::let_go(p.block)
//
// A run makes `count` places of `size` bytes (a multiple of `align`), up to
// 32 to a block (or as many as it is told), so that many objects of one shape (a reader's rows, a
// pattern's matches) cost one allocation and one free per block instead of
// one per object. Every place made and every place still to be made holds
// its block: the last one to go frees it, so a place kept after its
// neighbours and after the run keeps its block's memory until it goes too.
// Places the run never hands out are given back when it ends.
//
// A hold is given back at once (`let_go`) or counted per thread
// (`let_go_counted`): a thread counts the holds it drops on one block and
// gives them back in one locked step, when it meets another block or when
// they are all the block has left, so that a walk freeing a run's objects
// has no locked step per object. Until then the block stays (at most one
// per thread); a thread's counted holds are given back when it ends.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace orvel::utils {

// The allocation a BlockRun carves its places from.
class RunBlock {
 public:
  RunBlock(const RunBlock&) = delete;
  RunBlock& operator=(const RunBlock&) = delete;

  // Gives back one place's hold; the last one frees the block.
  static void let_go(RunBlock* block) noexcept { drop_holds(block, 1); }
  // The same, counted on this thread (see above).
  static void let_go_counted(RunBlock* block) noexcept;
  // Gives back `n` holds, freeing the block when they were its last.
  static void drop_holds(RunBlock* block, std::int64_t n) noexcept {
    if (block->holders.fetch_sub(n, std::memory_order_acq_rel) == n) free_block(block);
  }

 private:
  friend class BlockRun;
  static void free_block(RunBlock* block) noexcept;
  RunBlock(std::int64_t places, std::size_t align) noexcept : holders(places), align(align) {}
  std::atomic<std::int64_t> holders;
  std::size_t align;  // of the allocation, to free it as it was made
};

class BlockRun {
 public:
  struct Place {
    unsigned char* at;
    RunBlock* block;
  };

  static constexpr std::size_t kBlockPlaces = 32;

  // `count` places of `size` bytes aligned to `align` (a power of two),
  // `block_places` (at least 1) to a block; `size` is a multiple of `align`.
  BlockRun(std::size_t size, std::size_t align, std::size_t count,
           std::size_t block_places = kBlockPlaces) noexcept
      : size_(size), align_(align), left_(count), block_places_(block_places) {}
  BlockRun(const BlockRun&) = delete;
  BlockRun& operator=(const BlockRun&) = delete;
  ~BlockRun() { give_back_unmade(); }

  // True once `count` places were handed out.
  bool done() const noexcept { return left_ == 0; }

  // The next place (only before done()); it holds its block.
  Place next() {
    if (in_block_ == 0) start_block();
    Place out{at_, block_};
    at_ += size_;
    --in_block_;
    --left_;
    return out;
  }

  // The place `k` on from the next one when it is in the same block, else
  // null: a long run writes memory the cache has long dropped, so its
  // users may ask for a coming place's lines ahead.
  const unsigned char* ahead(std::size_t k) const noexcept {
    return k < in_block_ ? at_ + k * size_ : nullptr;
  }

 private:
  void start_block();
  void give_back_unmade() noexcept {
    if (in_block_ != 0) RunBlock::drop_holds(block_, static_cast<std::int64_t>(in_block_));
  }

  std::size_t size_;
  std::size_t align_;
  std::size_t left_;  // places still to make, this block's included
  std::size_t block_places_;
  RunBlock* block_ = nullptr;
  unsigned char* at_ = nullptr;  // where the block's next place goes
  std::size_t in_block_ = 0;     // places the block still has room for
};

}  // namespace orvel::utils
