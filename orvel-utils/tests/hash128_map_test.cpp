#include <gtest/gtest.h>

#include <string>

#include "orvel-utils/hash128_map.h"

namespace orvel::utils {
namespace {

TEST(Hash128Map, KeepsTheFirstValueAndFindsEveryKeyAcrossGrowth) {
  Hash128Map<int> map;
  EXPECT_EQ(map.find(Hash128{1, 2}), nullptr);
  // Keys equal in their low half, keys equal in their high half, and
  // sequential ones, so that probing wraps and chains build up; 80,000 keys
  // take the table through its fourfold and its twofold growth.
  for (uint64_t i = 1; i <= 40000; ++i) {
    ASSERT_TRUE(map.try_emplace(Hash128{i, 7}, static_cast<int>(i)).second);
    ASSERT_TRUE(map.try_emplace(Hash128{7, i << 40}, -static_cast<int>(i)).second);
  }
  auto again = map.try_emplace(Hash128{3, 7}, 99);
  EXPECT_FALSE(again.second);
  EXPECT_EQ(*again.first, 3);
  EXPECT_EQ(map.size(), 80000u);
  for (uint64_t i = 1; i <= 40000; ++i) {
    ASSERT_NE(map.find(Hash128{i, 7}), nullptr);
    EXPECT_EQ(*map.find(Hash128{i, 7}), static_cast<int>(i));
    EXPECT_EQ(*map.find(Hash128{7, i << 40}), -static_cast<int>(i));
  }
  EXPECT_EQ(map.find(Hash128{40001, 7}), nullptr);
  EXPECT_EQ(map.find(Hash128{7, 0}), nullptr);
}

// Reserving on a filled table moves its keys into the larger one; what is
// inserted up to the reserved count afterwards lands beside them.
TEST(Hash128Map, ReservingKeepsTheKeysAndTheirValues) {
  for (size_t reserved : {0u, 5u, 100u, 3000u}) {
    Hash128Map<int> map;
    for (uint64_t i = 1; i <= 20; ++i) map.try_emplace(Hash128{i, i * 3}, static_cast<int>(i));
    map.reserve(reserved);
    for (uint64_t i = 21; i <= 3000; ++i) map.try_emplace(Hash128{i, i * 3}, static_cast<int>(i));
    EXPECT_EQ(map.size(), 3000u) << reserved;
    for (uint64_t i = 1; i <= 3000; ++i) {
      ASSERT_NE(map.find(Hash128{i, i * 3}), nullptr) << reserved << " " << i;
      EXPECT_EQ(*map.find(Hash128{i, i * 3}), static_cast<int>(i));
    }
    EXPECT_EQ(map.find(Hash128{3001, 9003}), nullptr);
  }
}

TEST(Hash128Map, TheZeroKeyIsAKeyLikeAnyOther) {
  Hash128Map<std::string> map;
  EXPECT_EQ(map.find(Hash128{}), nullptr);
  EXPECT_TRUE(map.try_emplace(Hash128{}, "zero").second);
  EXPECT_FALSE(map.try_emplace(Hash128{}, "again").second);
  EXPECT_TRUE(map.try_emplace(Hash128{0, 1}, "one").second);
  EXPECT_EQ(*map.find(Hash128{}), "zero");
  EXPECT_EQ(*map.find(Hash128{0, 1}), "one");
  EXPECT_EQ(map.size(), 2u);
  map.clear();
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.find(Hash128{}), nullptr);
  EXPECT_EQ(map.find(Hash128{0, 1}), nullptr);
}

}  // namespace
}  // namespace orvel::utils
