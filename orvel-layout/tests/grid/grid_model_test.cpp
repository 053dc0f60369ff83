// A randomised check of the layouter's state machine: random grids over
// random region sequences must lay out without a broken invariant, into
// finite frames, with every drawn stroke and fill inside its region frame
// and every cell's frames in the regions its rows are placed in.
#include <gtest/gtest.h>

#include <random>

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

}  // namespace
}  // namespace orvel::layout
