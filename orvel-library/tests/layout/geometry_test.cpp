/*
 * Checks affine transforms and small scalar helpers against worked values. Composed, inverted and
 * rotated transforms are also applied to a point and compared within 1e-9, because rounding can
 * creep in there; the other results are compared exactly.
 */
#include "orvel-library/layout/geometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>

#include "orvel-library/foundations/scalars.h"
#include "orvel-library/layout/length.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;

namespace {

using orvel::library::testing::kPt;

void geometry_expect_near(Point a, Point b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
}

}  // namespace

TEST(Transform, InverseCases) {
  // A zero x scale still inverts, to the opposite translation with unit scales, while the matrix
  // with two equal rows below has no inverse.
  auto zero_scale = transform_invert({0, 0, 0, 1, 10 * kPt, 5 * kPt});
  ASSERT_TRUE(zero_scale);
  EXPECT_EQ(*zero_scale, Transform::translate(-10 * kPt, -5 * kPt));

  EXPECT_FALSE(transform_invert({1, 1, 1, 1, 0, 0}).has_value());
  EXPECT_EQ(*transform_invert(Transform::identity()), Transform::identity());

  Transform scaled{2, 0, 0, 4, 10, 20};
  EXPECT_EQ(*transform_invert(scaled), (Transform{0.5, 0, 0, 0.25, -5, -5}));

  Transform skewed{1, 0.5, 0.25, 1, 3, 4};
  Transform round_trip = transform_compose(*transform_invert(skewed), skewed);
  geometry_expect_near(transform_apply(round_trip, {7, 9}), {7, 9});
}

TEST(Transform, ComposeAppliesInnerFirst) {
  Transform scale = Transform::scale(2, 2);
  Transform shift = Transform::translate(10, 0);
  // The second argument acts first: (1, 1) shifts to (11, 1) and doubles to (22, 2). Swapped, it
  // doubles to (2, 2) and shifts to (12, 2).
  geometry_expect_near(transform_apply(transform_compose(scale, shift), {1, 1}), {22, 2});
  geometry_expect_near(transform_apply(transform_compose(shift, scale), {1, 1}), {12, 2});
  EXPECT_TRUE(transform_is_identity(transform_compose(Transform{}, Transform{})));
  EXPECT_FALSE(transform_is_identity(shift));
}

TEST(Transform, InfiniteTranslationTimesZeroScaleCountsZero) {
  double inf = std::numeric_limits<double>::infinity();
  Transform flat = Transform::scale(0, 0);
  Transform far = Transform::translate(inf, inf);
  // Infinity times zero is NaN in floating point and would spread into later sums, so the product
  // has to count as zero.
  Transform r = transform_compose(flat, far);
  EXPECT_EQ(r.e, 0);
  EXPECT_EQ(r.f, 0);
}

TEST(Transform, RotationAboutAPivot) {
  Point pivot{10 * kPt, 0};
  Transform quarter = transform_rotate(std::numbers::pi / 2, pivot);
  // Relative to the pivot the point is (-10, 0) pt; a quarter turn makes it (0, -10), and adding
  // the pivot gives (10, -10).
  geometry_expect_near(transform_apply(quarter, {0, 0}), {10 * kPt, -10 * kPt});
  geometry_expect_near(transform_apply(quarter, pivot), pivot);
}

TEST(Scalars, SetMaxAndNanToZero) {
  double x = 3;
  scalar_set_max(x, 2);
  EXPECT_EQ(x, 3);
  scalar_set_max(x, 5);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(nan_to_zero(std::nan("")), 0);
  double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ((Point{inf, 1} + Point{-inf, 1}), (Point{0, 2}));
}
