#include "orvel-utils/recycled_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace orvel::utils {
namespace {

TEST(RecycledMemory, KeepsUpToItsLimitAndHandsTheLastKeptBlockOutFirst) {
  using Memory = RecycledMemory<3000, 2>;
  void* a = Memory::take();
  void* b = Memory::take();
  void* c = Memory::take();
  EXPECT_EQ(Memory::kept_count(), 0u);
  Memory::give(a);
  Memory::give(b);
  Memory::give(c);  // over the limit: freed
  EXPECT_EQ(Memory::kept_count(), 2u);
  EXPECT_EQ(Memory::take(), b);
  EXPECT_EQ(Memory::take(), a);
  EXPECT_EQ(Memory::kept_count(), 0u);
  // The whole block is usable memory again.
  std::memset(a, 0xAB, 3000);
  std::memset(b, 0xCD, 3000);
  Memory::give(a);
  Memory::give(b);
}

TEST(RecycledMemory, AClassOwnOperatorsKeepOnlyBlocksOfTheirSize) {
  using Memory = RecycledMemory<3016, 2>;
  void* own = Memory::take(3016);
  void* larger = Memory::take(3100);  // a derived class's request
  std::memset(larger, 0xEF, 3100);
  Memory::give(larger, 3100);  // freed, not kept
  EXPECT_EQ(Memory::kept_count(), 0u);
  Memory::give(own, 3016);
  EXPECT_EQ(Memory::kept_count(), 1u);
  EXPECT_EQ(Memory::take(3016), own);
  Memory::give(own, 3016);
}

TEST(RecycledMemory, ABlockGivenBackOnAnotherThreadIsKeptThereAndFreedWhenItEnds) {
  using Memory = RecycledMemory<3008, 4>;
  std::vector<void*> taken{Memory::take(), Memory::take()};
  size_t kept_there = 0;
  void* retaken = nullptr;
  std::thread other([&] {
    for (void* p : taken) Memory::give(p);
    kept_there = Memory::kept_count();
    retaken = Memory::take();
    Memory::give(retaken);
  });  // ends with both blocks kept: they are freed then (the leak check sees it)
  other.join();
  EXPECT_EQ(kept_there, 2u);
  EXPECT_EQ(retaken, taken[1]);
  EXPECT_EQ(Memory::kept_count(), 0u);
}

// A thread-local made before the thread first gives a block back is
// destroyed after the thread's kept blocks are freed: what it gives back
// then goes straight to the global operator (the leak check sees a block
// kept after that), and no block is kept any more.
TEST(RecycledMemory, ABlockGivenBackAfterTheThreadsBlocksWereFreedIsNotKept) {
  using Memory = RecycledMemory<3024, 4>;
  static size_t kept_after_end = 99;
  struct Holder {
    void* block = Memory::take();
    ~Holder() {
      Memory::give(block);
      kept_after_end = Memory::kept_count();
    }
  };
  std::thread other([] {
    thread_local Holder holder;  // made first, so destroyed last
    (void)holder.block;
    Memory::give(Memory::take());  // starts the keeping
    EXPECT_EQ(Memory::kept_count(), 1u);
  });
  other.join();
  EXPECT_EQ(kept_after_end, 0u);
}

}  // namespace
}  // namespace orvel::utils
