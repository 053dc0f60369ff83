#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "orvel-utils/memo_key_table.h"

namespace orvel::utils::memo_detail {
namespace {

// Keys whose low bits put them into one run of a sixteen-slot table that
// wraps past the last slot: three at home 15, two at home 0 (one of them
// the zero key's neighbour 16), one at 14, one at 1.
const std::vector<Hash128> kCrowded = {{15, 1}, {31, 2}, {47, 3}, {0, 4},
                                       {16, 5}, {14, 6}, {1, 7}};

TEST(MemoKeyTable, DroppingAnySubsetOfARunThatWrapsKeepsTheRestReachable) {
  const std::size_t n = kCrowded.size();
  for (std::uint32_t dropped = 0; dropped < (1u << n); ++dropped) {
    for (std::size_t rotate = 0; rotate < n; ++rotate) {  // insertion orders
      MemoKeyTable<int> table;
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = (k + rotate) % n;
        ASSERT_TRUE(table.try_emplace(kCrowded[i], static_cast<int>(i)).second);
      }
      ASSERT_EQ(table.slot_count(), 16u);
      std::map<int, int> visits;
      table.retain([&](int& v) {
        ++visits[v];
        const bool keep = (dropped & (1u << v)) == 0;
        if (keep) v += 100;  // a kept value may be changed in place
        return keep;
      });
      for (std::size_t i = 0; i < n; ++i) {
        ASSERT_EQ(visits[static_cast<int>(i)], 1) << "dropped " << dropped << " key " << i;
        const int* found = table.find(kCrowded[i]);
        if (dropped & (1u << i)) {
          EXPECT_EQ(found, nullptr) << "dropped " << dropped << " key " << i;
        } else {
          ASSERT_NE(found, nullptr) << "dropped " << dropped << " key " << i;
          EXPECT_EQ(*found, static_cast<int>(i) + 100);
        }
      }
      EXPECT_EQ(table.size(), n - static_cast<std::size_t>(__builtin_popcount(dropped)));
      // A dropped key can be stored again without a duplicate of a kept one.
      for (std::size_t i = 0; i < n; ++i)
        EXPECT_EQ(table.try_emplace(kCrowded[i], -1).second, (dropped & (1u << i)) != 0);
      EXPECT_EQ(table.size(), n);
    }
  }
}

TEST(MemoKeyTable, GrowsWhileFilledAndShrinksWhenMostKeysAreDropped) {
  MemoKeyTable<std::uint64_t> table;
  EXPECT_EQ(table.find(Hash128{1, 1}), nullptr);
  const std::uint64_t count = 20000;
  // Sequential low halves fill neighbouring slots; equal low halves share
  // a home.
  for (std::uint64_t i = 1; i <= count; ++i) {
    ASSERT_TRUE(table.try_emplace(Hash128{i, 9}, i).second);
    ASSERT_TRUE(table.try_emplace(Hash128{64, i << 20}, i + count).second);
  }
  EXPECT_EQ(table.size(), 2 * count);
  EXPECT_GE(table.slot_count(), 4 * count);  // at most half full
  EXPECT_FALSE(table.try_emplace(Hash128{5, 9}, 0).second);
  table.retain([](std::uint64_t v) { return v % 1000 == 0; });
  EXPECT_EQ(table.size(), 40u);
  EXPECT_LE(table.slot_count(), 128u);
  for (std::uint64_t i = 1; i <= count; ++i) {
    const std::uint64_t* low = table.find(Hash128{i, 9});
    const std::uint64_t* high = table.find(Hash128{64, i << 20});
    EXPECT_EQ(low != nullptr, i % 1000 == 0);
    EXPECT_EQ(high != nullptr, (i + count) % 1000 == 0);
    if (low) {
      EXPECT_EQ(*low, i);
    }
    if (high) {
      EXPECT_EQ(*high, i + count);
    }
  }
  table.retain([](std::uint64_t) { return false; });
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.find(Hash128{1000, 9}), nullptr);
}

TEST(MemoKeyTable, TheZeroKeyIsStoredRetainedAndDroppedLikeAnyOther) {
  MemoKeyTable<int> table;
  EXPECT_EQ(table.find(Hash128{}), nullptr);
  EXPECT_TRUE(table.try_emplace(Hash128{}, 1).second);
  EXPECT_FALSE(table.try_emplace(Hash128{}, 2).second);
  EXPECT_TRUE(table.try_emplace(Hash128{0, 1}, 3).second);
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(*table.find(Hash128{}), 1);
  table.retain([](int v) { return v == 3; });
  EXPECT_EQ(table.find(Hash128{}), nullptr);
  EXPECT_EQ(*table.find(Hash128{0, 1}), 3);
  EXPECT_EQ(table.size(), 1u);
}

}  // namespace
}  // namespace orvel::utils::memo_detail
