// RecordRun: the inner records of one parse carved from a few blocks.
//
//   {
//     RecordRun run;                        // opens on this thread
//     ... SyntaxNode::inner_moved(...) ...  // records come from the run
//   }                                       // closes; the records live on
//
// A parse makes thousands of small records in a row and a tree usually goes
// as a whole, so while a run is open on a thread the records made there are
// carved from 8 KiB blocks instead of costing an allocation and a free each.
// Every record holds its block and the last one to go frees it, so a record
// kept after the rest of its tree keeps its block's memory until it goes too
// (at most one block per kept record). Records of more than 1 KiB, and those
// made with no run open, take an allocation of their own. Runs nest; each
// closes on the thread that opened it, innermost first. Records may go on
// any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvel::syntax::detail {

struct RecordBlock;
class RecordRun;

inline void* allocate_record(std::size_t bytes);

class RecordRun {
 public:
  RecordRun() noexcept;
  ~RecordRun();
  RecordRun(const RecordRun&) = delete;
  RecordRun& operator=(const RecordRun&) = delete;

 private:
  friend void* allocate_record(std::size_t bytes);
  friend void* allocate_record_elsewhere(std::size_t bytes);
  void* carve(std::size_t total);
  void leave_block() noexcept;

  // Records of more bytes take an allocation of their own.
  static constexpr std::size_t kMaxCarved = 1024;

  RecordRun* outer_;
  RecordBlock* block_ = nullptr;
  unsigned char* at_ = nullptr;
  std::size_t room_ = 0;
  std::int64_t carved_ = 0;  // records carved from the current block
};

// The run open on this thread, innermost first; null when none is.
extern constinit thread_local RecordRun* t_open_record_run;

// A record that the open run's current block has no room for, or one made
// with no run open.
void* allocate_record_elsewhere(std::size_t bytes);

// `bytes` (a multiple of 8) for one record, aligned to 8; from the open run
// when there is one. Inline: a parse makes a record for every inner node,
// and most are carved from the current block in a few steps.
inline void* allocate_record(std::size_t bytes) {
  const std::size_t total = bytes + sizeof(RecordBlock*);
  RecordRun* run = t_open_record_run;
  if (!run || total > RecordRun::kMaxCarved || total > run->room_)
    return allocate_record_elsewhere(bytes);
  auto** head = reinterpret_cast<RecordBlock**>(run->at_);
  *head = run->block_;
  run->at_ += total;
  run->room_ -= total;
  ++run->carved_;
  return head + 1;
}

// Gives back memory from `allocate_record`.
void free_record(void* record) noexcept;

// Gives back the memory of records freed one after another (a tree going
// as a whole): a row of records from one block lets go of the block in one
// step when the row ends, not one locked step each. A block outlives its
// records only until the freer goes.
class RecordFreer {
 public:
  RecordFreer() noexcept = default;
  ~RecordFreer() { flush(); }
  RecordFreer(const RecordFreer&) = delete;
  RecordFreer& operator=(const RecordFreer&) = delete;

  void free(void* record) noexcept;

 private:
  void flush() noexcept;

  RecordBlock* block_ = nullptr;
  std::int64_t held_ = 0;  // records of `block_` freed since the last flush
};

}  // namespace orvel::syntax::detail
