#include "record_run.h"

#include <atomic>
#include <new>

namespace orvel::syntax::detail {

// Each record is preceded by the block it was carved from (null for one
// with its own allocation).
struct RecordBlock {
  explicit RecordBlock(std::int64_t holds) : holders(holds) {}
  std::atomic<std::int64_t> holders;
};

namespace {

constexpr std::size_t kBlockBytes = 8192;
// A block holds itself this many times while its run carves from it; the
// holds no record took are given back when the run leaves it, so the count
// cannot reach zero before then however records come and go.
constexpr std::int64_t kRunHolds = std::int64_t{1} << 40;

void drop_record_holds(RecordBlock* block, std::int64_t n) noexcept {
  if (block->holders.fetch_sub(n, std::memory_order_acq_rel) == n) {
    block->~RecordBlock();
    ::operator delete(block);
  }
}

}  // namespace

constinit thread_local RecordRun* t_open_record_run = nullptr;

RecordRun::RecordRun() noexcept : outer_(t_open_record_run) { t_open_record_run = this; }

RecordRun::~RecordRun() {
  leave_block();
  t_open_record_run = outer_;
}

void RecordRun::leave_block() noexcept {
  if (block_) drop_record_holds(block_, kRunHolds - carved_);
  block_ = nullptr;
  room_ = 0;
}

void* RecordRun::carve(std::size_t total) {
  if (total > room_) {
    void* mem = ::operator new(kBlockBytes);
    leave_block();
    block_ = new (mem) RecordBlock(kRunHolds);
    at_ = static_cast<unsigned char*>(mem) + sizeof(RecordBlock);
    room_ = kBlockBytes - sizeof(RecordBlock);
    carved_ = 0;
  }
  auto** head = reinterpret_cast<RecordBlock**>(at_);
  *head = block_;
  at_ += total;
  room_ -= total;
  ++carved_;
  return head + 1;
}

void* allocate_record_elsewhere(std::size_t bytes) {
  std::size_t total = bytes + sizeof(RecordBlock*);
  if (RecordRun* run = t_open_record_run; run && total <= RecordRun::kMaxCarved)
    return run->carve(total);
  auto** head = static_cast<RecordBlock**>(::operator new(total));
  *head = nullptr;
  return head + 1;
}

void free_record(void* record) noexcept {
  auto** head = static_cast<RecordBlock**>(record) - 1;
  if (RecordBlock* block = *head)
    drop_record_holds(block, 1);
  else
    ::operator delete(head);
}

void RecordFreer::free(void* record) noexcept {
  auto** head = static_cast<RecordBlock**>(record) - 1;
  RecordBlock* block = *head;
  if (!block) {
    ::operator delete(head);
  } else if (block == block_) {
    ++held_;
  } else {
    flush();
    block_ = block;
    held_ = 1;
  }
}

void RecordFreer::flush() noexcept {
  if (block_) drop_record_holds(block_, held_);
  block_ = nullptr;
  held_ = 0;
}

}  // namespace orvel::syntax::detail
