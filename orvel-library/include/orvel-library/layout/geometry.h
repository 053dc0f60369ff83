// Points, pairs of axes and the 2-D affine transform of laid-out frames.
//
// Contract: every length is an absolute length in raw units of 1/127 pt
// and every number never holds NaN: arithmetic that would give NaN gives 0
// (`nan_to_zero`), so comparisons never meet one.
#pragma once

#include <cmath>
#include <optional>

namespace orvel::library {

inline double nan_to_zero(double x) { return std::isnan(x) ? 0.0 : x; }

struct Point {
  double x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};
inline Point operator+(Point a, Point b) { return {nan_to_zero(a.x + b.x), nan_to_zero(a.y + b.y)}; }

template <class T>
struct Axes {
  T x{}, y{};
  friend bool operator==(const Axes&, const Axes&) = default;
};
using Size = Axes<double>;
inline bool size_is_finite(const Size& s) { return std::isfinite(s.x) && std::isfinite(s.y); }

// Maps (x, y) to (a·x + c·y + e, b·x + d·y + f): a and d scale, b and c
// skew, e and f translate.
struct Transform {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  static Transform identity() { return {}; }
  static Transform translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static Transform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  friend bool operator==(const Transform&, const Transform&) = default;
};

// Applies `inner` first, then `outer`.
Transform transform_compose(const Transform& outer, const Transform& inner);
bool transform_is_identity(const Transform& t);
std::optional<Transform> transform_invert(const Transform& t);
// The rotation by `angle` radians about `pivot`.
Transform transform_rotate(double angle, Point pivot);
Point transform_apply(const Transform& t, Point p);

}  // namespace orvel::library
