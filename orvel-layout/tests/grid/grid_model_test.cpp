// A randomised check of the layouter's state machine: random grids over
// random region sequences must lay out without a broken invariant, into
// finite frames, with every drawn stroke and fill inside its region frame
// and every cell's frames in the regions its rows are placed in.
#include <gtest/gtest.h>

#include <random>

#include "orvel-library/layout/frame_hash.h"
#include "orvel-utils/memo.h"
#include "random_grid.h"

namespace orvel::layout {
namespace {

using namespace testing;

TEST(GridModel, RandomGridsLayOutSoundly) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    RandomGrids gen([&](size_t n) { return std::uniform_int_distribution<size_t>(0, n)(rng); });
    GridSpec spec = gen.grid();
    Regions regions = gen.regions();
    std::optional<std::string> problem;
    ASSERT_NO_THROW(problem = check_grid_layout(spec, regions)) << "seed " << seed;
    EXPECT_EQ(problem, std::nullopt) << "seed " << seed;
  }
}

// A cell measured for its row may stand for its layout into the row; laid
// out again every time (no stored layouts), every frame is the same.
TEST(GridModel, TextCellsGiveTheSameFramesWithAndWithoutStoredLayouts) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    std::mt19937 rng(seed);
    RandomGrids gen([&](size_t n) { return std::uniform_int_distribution<size_t>(0, n)(rng); });
    gen.with_text(true);
    const CellGridPtr grid = make_grid(gen.grid());
    const Regions regions = gen.regions();
    auto hashes = [&] {
      FlowEnv env;
      env.engine.routines = &cell_routines();
      std::vector<Hash128> out;
      auto r = lay_out(env, grid, regions);
      if (!r.ok()) return out;
      for (const Frame& f : *r) out.push_back(frame_hash(f));
      return out;
    };
    const std::vector<Hash128> stored = hashes();
    utils::set_memoization_enabled(false);
    const std::vector<Hash128> fresh = hashes();
    utils::set_memoization_enabled(true);
    EXPECT_FALSE(stored.empty()) << "seed " << seed;
    EXPECT_EQ(stored, fresh) << "seed " << seed;
  }
}

}  // namespace
}  // namespace orvel::layout
