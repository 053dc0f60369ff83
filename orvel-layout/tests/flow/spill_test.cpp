// The regions a spilled breakable block is laid out in again: the regions
// it filled, the present one and its backlog, less the trailing heights
// equal to the last one.
#include <gtest/gtest.h>

#include <cmath>

#include "../../src/flow/flow.h"

namespace orvel::layout {
namespace {

struct SpillCase {
  const char* name;
  std::vector<double> filled;
  double now;
  std::vector<double> now_backlog;
  std::optional<double> last;
  size_t min_backlog_len;
  std::vector<double> expected;
};

TEST(BreakableSpill, EarlierRegionsDropTrailingLastHeights) {
  const std::vector<double> run(1000, 127);
  const SpillCase cases[] = {
      {"a page run", run, 127, {}, 127.0, 0, {}},
      {"a first page of its own", {50, 127, 127}, 127, {}, 127.0, 0, {50}},
      {"a run broken in between", {127, 90, 127}, 127, {}, 127.0, 0, {127, 90}},
      {"the longest list given before stays", {127, 127, 127}, 127, {}, 127.0, 2, {127, 127}},
      {"that list ends inside the run", {50, 127, 127, 127}, 127, {}, 127.0, 3, {50, 127, 127}},
      {"a backlog ending elsewhere", {127, 127}, 127, {80}, 127.0, 0, {127, 127, 127, 80}},
      {"a run of another height", {90, 90, 90}, 127, {}, 127.0, 0, {90, 90, 90}},
      {"no last height", {127, 127}, 127, {}, std::nullopt, 0, {127, 127, 127}},
  };
  for (const SpillCase& c : cases) {
    BreakableSpill spill;
    spill.first = 60;
    spill.full = 200;
    spill.min_backlog_len = c.min_backlog_len;
    for (double h : c.filled) spill.fill(h);
    EXPECT_EQ(spill.filled(), c.filled.size()) << c.name;
    Regions now;
    now.size = {300, c.now};
    now.backlog = c.now_backlog;
    now.last = c.last;
    now.expand = {true, false};
    Regions earlier = spill.earlier_regions(now);
    EXPECT_EQ(earlier.backlog, c.expected) << c.name;
    EXPECT_EQ(earlier.size, (library::Size{300, 60})) << c.name;
    EXPECT_EQ(earlier.full, 200) << c.name;
    EXPECT_EQ(earlier.last, c.last) << c.name;
    EXPECT_EQ(earlier.expand, (library::Axes<bool>{true, false})) << c.name;
  }
}

// Copied with the flow's work at every column, the spill of a block over
// a thousand equal pages lists none of them.
TEST(BreakableSpill, ARunOfEqualRegionsIsCountedNotListed) {
  BreakableSpill spill;
  spill.fill(50);
  for (int i = 0; i < 1000; ++i) spill.fill(127);
  EXPECT_EQ(spill.backlog, (std::vector<double>{50}));
  EXPECT_EQ(spill.filled(), 1001u);
}

// Heights equal but for their sign come back as filled, each with its own.
TEST(BreakableSpill, SignedZerosAreListedAsFilled) {
  BreakableSpill spill;
  for (double h : {0.0, -0.0, -0.0}) spill.fill(h);
  Regions now;
  now.size = {300, 127};
  Regions earlier = spill.earlier_regions(now);
  ASSERT_EQ(earlier.backlog.size(), 4u);
  EXPECT_FALSE(std::signbit(earlier.backlog[0]));
  EXPECT_TRUE(std::signbit(earlier.backlog[1]));
  EXPECT_TRUE(std::signbit(earlier.backlog[2]));
}

}  // namespace
}  // namespace orvel::layout
