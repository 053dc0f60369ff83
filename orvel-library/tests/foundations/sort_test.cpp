/*
 * Checks stable_sort_by in two ways: with a proper ordering it must sort and keep equal elements
 * in order, and with contradictory answers it must still neither lose nor repeat an element. The
 * lengths cluster around 16 and 32 and reach into the thousands.
 */
#include "orvel-library/foundations/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

using orvel::library::stable_sort_by;

namespace {

std::vector<int> iota_vector(size_t n) {
  std::vector<int> v(n);
  std::iota(v.begin(), v.end(), 0);
  return v;
}

bool is_permutation_of_iota(std::vector<int> v) {
  std::vector<int> seen(v.size(), 0);
  for (int x : v) {
    // The range test comes first, as it guards the index; the post-increment then rejects a
    // value's second appearance.
    if (x < 0 || static_cast<size_t>(x) >= v.size() || seen[static_cast<size_t>(x)]++) return false;
  }
  return true;
}

}  // namespace

TEST(StableSort, SortsAndKeepsEqualElementsInOrder) {
  std::mt19937 rng(7);
  for (size_t n : {0u, 1u, 2u, 15u, 16u, 17u, 31u, 33u, 100u, 1000u, 4099u}) {
    // Elements are (key, original position); keys repeat often.
    std::vector<std::pair<int, size_t>> v;
    // Just ten keys, so from eleven elements on duplicates are certain and stability is really
    // tested.
    for (size_t i = 0; i < n; ++i) v.emplace_back(static_cast<int>(rng() % 10), i);
    stable_sort_by(std::span(v), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < v.size(); ++i) {
      ASSERT_LE(v[i - 1].first, v[i].first) << n;
      if (v[i - 1].first == v[i].first) {
        ASSERT_LT(v[i - 1].second, v[i].second) << n;
      }
    }
  }
}

TEST(StableSort, AnyAnswersEndInAPermutation) {
  std::mt19937 rng(11);
  for (size_t n : {2u, 5u, 16u, 17u, 64u, 333u, 2048u}) {
    std::vector<int> random = iota_vector(n), never = random, always = random, self = random;
    stable_sort_by(std::span(random), [&](int, int) { return rng() % 2 == 0; });
    EXPECT_TRUE(is_permutation_of_iota(random)) << n;
    stable_sort_by(std::span(never), [](int, int) { return false; });
    // If nothing is less than anything else, all elements are equal, and stability demands the
    // input order back.
    EXPECT_EQ(never, iota_vector(n));
    // True both ways and for an element against itself: a test the
    // standard library's unguarded insertion would run off the range with.
    stable_sort_by(std::span(always), [](int, int) { return true; });
    EXPECT_TRUE(is_permutation_of_iota(always)) << n;
    // True for equal elements too, so this is not a strict ordering.
    stable_sort_by(std::span(self), [](int a, int b) { return a >= b; });
    EXPECT_TRUE(is_permutation_of_iota(self)) << n;
  }
}
