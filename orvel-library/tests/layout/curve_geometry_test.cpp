// Where paths cross a horizontal line.
#include "orvel-library/layout/curve_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvel::library {
namespace {

std::vector<double> crossings(const CurvePath& p, double y, double from = -1e9, double to = 1e9) {
  std::vector<double> xs;
  path_horizontal_crossings(p, y, from, to, xs);
  std::sort(xs.begin(), xs.end());
  return xs;
}

TEST(CurveCrossings, SegmentsOfEachKind) {
  // A square from (0, 0) to (10, 10), closed back to its start.
  CurvePath square;
  square.move_to({0, 0});
  square.line_to({10, 0});
  square.line_to({10, 10});
  square.line_to({0, 10});
  square.close();
  EXPECT_EQ(crossings(square, 5), (std::vector<double>{0, 10}));
  EXPECT_TRUE(crossings(square, 11).empty());
  // The edges lying on the line cross it nowhere; the ends of the two
  // vertical edges count once each.
  EXPECT_EQ(crossings(square, 0), (std::vector<double>{0, 10}));
  // Only the part of the line asked about.
  EXPECT_EQ(crossings(square, 5, 1, 20), (std::vector<double>{10}));

  // A parabola from (0, 0) through its control (5, 10) to (10, 0): its
  // peak at y = 5, x = 5.
  CurvePath quad;
  quad.move_to({0, 0});
  quad.quad_to({5, 10}, {10, 0});
  std::vector<double> q = crossings(quad, 2.5);
  ASSERT_EQ(q.size(), 2u);
  // y(t) = 10t(1-t) = 2.5 at t = 0.5 ± sqrt(0.125); x(t) = 10t.
  EXPECT_NEAR(q[0], 5 - 10 * std::sqrt(0.125), 1e-9);
  EXPECT_NEAR(q[1], 5 + 10 * std::sqrt(0.125), 1e-9);
  EXPECT_TRUE(crossings(quad, 6).empty());

  // An S-shaped cubic crosses its middle line three times.
  CurvePath s;
  s.move_to({0, 0});
  s.cubic_to({0, 30}, {10, -20}, {10, 10});
  std::vector<double> c = crossings(s, 5);
  EXPECT_EQ(c.size(), 3u);
  for (double x : c) EXPECT_TRUE(x >= 0 && x <= 10);
  // Beyond the segment's ends the polynomial's roots lie outside [0, 1].
  EXPECT_TRUE(crossings(s, 40).empty());
}

TEST(CurveCrossings, PolynomialRootsInTheUnitRangeOnly) {
  struct Case {
    double a, b, c, d;
    std::vector<double> roots;
  };
  const Case cases[] = {
      {0, 0, 2, -1, {0.5}},                     // linear
      {0, 1, 0, -0.25, {0.5}},                  // quadratic, -0.5 outside
      {1, -1.5, 0.56, -0.06, {0.2, 0.3, 1.0}},  // three roots (t-0.2)(t-0.3)(t-1)
      {1, 0, 0, -8, {}},                        // t = 2 only
      {0, 0, 0, 1, {}},                         // no root at all
  };
  for (const Case& k : cases) {
    std::vector<double> r;
    polynomial_roots_in_unit(k.a, k.b, k.c, k.d, r);
    std::sort(r.begin(), r.end());
    ASSERT_EQ(r.size(), k.roots.size()) << k.a << " " << k.b << " " << k.c << " " << k.d;
    for (size_t i = 0; i < r.size(); ++i) EXPECT_NEAR(r[i], k.roots[i], 1e-9);
  }
}

}  // namespace
}  // namespace orvel::library
