#include "orvel-utils/block_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace orvel::utils {
namespace {

// Places come aligned, each of its own bytes, 32 to a block (or as many as
// asked), and `ahead` names the places still to come in the block and
// nothing past it; a place is written whole (the sanitizer reports a write
// past its block).
TEST(BlockRun, PlacesAreAlignedApartAndThirtyTwoOrAsAskedToABlock) {
  struct Case {
    std::size_t size, align, count, per_block = BlockRun::kBlockPlaces;
  };
  for (const Case& c : {Case{48, 8, 70}, Case{64, 64, 33}, Case{16, 16, 1}, Case{8, 8, 32},
                        Case{24, 8, 1000, 300}, Case{64, 64, 5, 600}, Case{16, 8, 7, 1}}) {
    SCOPED_TRACE(c.size * 1000 + c.align);
    SCOPED_TRACE(c.per_block);
    std::vector<BlockRun::Place> places;
    {
      BlockRun run(c.size, c.align, c.count, c.per_block);
      while (!run.done()) {
        const unsigned char* coming = run.ahead(1);
        places.push_back(run.next());
        if (coming) {
          EXPECT_EQ(run.ahead(0), coming);
        }
        if (places.size() % c.per_block == 0 || places.size() == c.count) {
          EXPECT_EQ(run.ahead(0), nullptr) << places.size();
        }
      }
    }
    ASSERT_EQ(places.size(), c.count);
    std::set<RunBlock*> blocks;
    for (std::size_t i = 0; i < places.size(); ++i) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(places[i].at) % c.align, 0u) << i;
      std::memset(places[i].at, 0xab, c.size);
      blocks.insert(places[i].block);
      if (i % c.per_block != 0) {
        EXPECT_EQ(places[i].block, places[i - 1].block) << i;
        EXPECT_EQ(places[i].at, places[i - 1].at + c.size) << i;
      }
    }
    EXPECT_EQ(blocks.size(), (c.count + c.per_block - 1) / c.per_block);
    for (const BlockRun::Place& p : places) RunBlock::let_go(p.block);
  }
}

// Every block goes once, with its last hold, whichever way the holds come
// back: at once, counted on this thread, counted on a thread that ends with
// holds still counted, or never handed out because the run ended first (the
// leak checker reports a block never freed, the address checker one freed
// early or twice).
TEST(BlockRun, EachBlockGoesWithItsLastHold) {
  std::vector<BlockRun::Place> places;
  {
    BlockRun run(32, 8, 100);
    for (int i = 0; i < 90; ++i) places.push_back(run.next());
  }  // the third block's last six places never made, the fourth never started
  for (auto& p : places) std::memset(p.at, 0, 32);
  std::thread counting([&] {
    // Ends with the holds of the second block still counted.
    for (std::size_t i = 0; i < 40; ++i) RunBlock::let_go_counted(places[i].block);
  });
  counting.join();
  for (std::size_t i = 40; i < 90; i += 2) RunBlock::let_go_counted(places[i].block);
  for (std::size_t i = 41; i < 90; i += 2) RunBlock::let_go(places[i].block);
  // This thread's counted holds go back when it meets another block.
  BlockRun other(32, 8, 1);
  RunBlock::let_go_counted(other.next().block);
  std::thread ending([] {
    BlockRun last(16, 8, 2);
    RunBlock::let_go_counted(last.next().block);
  });
  ending.join();
}

// A thread that lets go of a place while it exits, after its counted holds
// went back, gives that hold back alone: the counted ones are not given
// back a second time, which would free the block under the places still
// held (here the thread's two counted holds and the late one are three,
// as many as the block has left once the two went back).
TEST(BlockRun, HoldsLetGoLateInAThreadsExitAreGivenBackOnce) {
  std::vector<BlockRun::Place> places;
  {
    BlockRun run(32, 8, 5);
    for (int i = 0; i < 5; ++i) places.push_back(run.next());
  }
  std::thread([&] {
    struct LateRelease {
      BlockRun::Place place;
      ~LateRelease() { RunBlock::let_go_counted(place.block); }
    };
    // Made before the thread's counted holds, so it goes after them.
    thread_local LateRelease late{places[2]};
    RunBlock::let_go_counted(places[0].block);
    RunBlock::let_go_counted(places[1].block);
  }).join();
  for (std::size_t i = 3; i < 5; ++i) {
    std::memset(places[i].at, 0, 32);
    RunBlock::let_go(places[i].block);
  }
}

}  // namespace
}  // namespace orvel::utils
