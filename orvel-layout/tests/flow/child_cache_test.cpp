/*
 * Checks when a child layout cache runs the layout callback it is handed and when it answers from
 * what it holds. The callbacks count their runs, so a hit shows as an unchanged count and an old
 * result in spite of a new callback. The cache has one slot, keyed by a region, a size or a list
 * of regions, and a failed layout occupies it just like a successful one.
 */
#include "orvel-layout/flow/child_cache.h"

#include <gtest/gtest.h>

namespace orvel::layout {
namespace {

using library::DiagList;
using library::Frame;
using library::LayoutRegion;
using library::Regions;

TEST(ChildLayoutCache, EqualKeysHitAndOthersReplaceTheSlot) {
  ChildLayoutCache<Frame> cache;
  int runs = 0;
  auto lay_out = [&](double h) {
    return [&runs, h]() -> library::SourceResult<Frame> {
      ++runs;
      return Frame({10, h});
    };
  };
  LayoutRegion a{{10, 20}, {true, false}};
  LayoutRegion b{{10, 20}, {true, true}};  // only the vertical flag differs
  EXPECT_EQ(cache.get(layout_region_key(a), lay_out(20))->size.y, 20);
  EXPECT_EQ(cache.get(layout_region_key(a), lay_out(99))->size.y, 20);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(cache.get(layout_region_key(b), lay_out(30))->size.y, 30);
  // The slot went to b one line above, so a is laid out afresh with 40 instead of giving back its
  // old 20.
  EXPECT_EQ(cache.get(layout_region_key(a), lay_out(40))->size.y, 40);
  EXPECT_EQ(runs, 3);
}

TEST(ChildLayoutCache, StoresFailures) {
  ChildLayoutCache<Frame> cache;
  int runs = 0;
  auto fail = [&]() -> library::SourceResult<Frame> {
    ++runs;
    return support::err(library::error_at(7, "broken"));
  };
  auto key = size_key({1, 2});
  EXPECT_FALSE(cache.get(key, fail).ok());
  // The error comes out of the slot: the callback does not run again, and the caller sees the same
  // diagnostics as the first time.
  auto again = cache.get(key, fail);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error()[0].message.str(), "broken");
  EXPECT_EQ(runs, 1);
}

// A long list asked for again and again (one piece per region) must not be
// copied each time: a hit hands out the slot itself.
TEST(ChildLayoutCache, HitsByReferenceHandOutTheSlotItself) {
  ChildLayoutCache<std::vector<Frame>> cache;
  int runs = 0;
  auto pieces = [&](size_t n) {
    return [&runs, n]() -> library::SourceResult<std::vector<Frame>> {
      ++runs;
      return std::vector<Frame>(n, Frame({10, 20}));
    };
  };
  auto key = size_key({1, 2});
  const auto* first = &cache.get_ref(key, pieces(3));
  const auto* again = &cache.get_ref(key, pieces(5));
  EXPECT_EQ(first, again);
  EXPECT_EQ((*first)->size(), 3u);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(cache.get(key, pieces(7))->size(), 3u);
  EXPECT_EQ(cache.get_ref(size_key({1, 3}), pieces(4))->size(), 4u);
  EXPECT_EQ(runs, 2);
}

TEST(ChildLayoutCache, RegionKeysSeeEveryHashedField) {
  Regions base{{10, 20}, {20, 20}, 20.0, 30, {true, false}};
  auto key = regions_key(base);
  // Copies of one base, with a single field altered in each. The backlog holds equal values, so
  // its length alone separates the first two.
  std::vector<Regions> changed(6, base);
  changed[0].backlog.push_back(20);
  changed[1].backlog.pop_back();
  changed[2].last = 21.0;
  changed[3].last.reset();
  changed[4].full = 31;
  changed[5].expand.y = true;
  for (const Regions& r : changed) EXPECT_NE(regions_key(r), key);
  EXPECT_EQ(regions_key(Regions(base)), key);
}

}  // namespace
}  // namespace orvel::layout
