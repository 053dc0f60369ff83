/*
 * Solves polynomials up to the third degree for parameters between 0 and 1, and uses those roots
 * to find where a path crosses a horizontal line. The solvers append to the caller's vector
 * without clearing it, so the path walk empties its scratch vector before each curve. Crossings
 * come out in path order rather than sorted by x. A crossing at the joint of two segments can be
 * reported by both.
 */
#include "orvel-library/layout/curve_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvel::library {
namespace {

// A root slightly outside the range, such as 1 + 5e-10, counts as the end of the curve and is
// clamped to 1.
constexpr double kParamTolerance = 1e-9;

void keep_if_in_unit(double t, std::vector<double>& out) {
  if (!std::isfinite(t) || t < -kParamTolerance || t > 1 + kParamTolerance) return;
  out.push_back(std::clamp(t, 0.0, 1.0));
}

// Coefficients are compared against the size of the others, so that a
// cubic whose leading term is rounding noise is solved as a quadratic.
bool negligible(double v, double scale) { return std::abs(v) <= 1e-12 * scale; }

// Solves a·t² + b·t + c = 0. When all coefficients are zero, nothing is reported although any t
// would solve it.
void quadratic_roots(double a, double b, double c, std::vector<double>& out) {
  const double scale = std::abs(a) + std::abs(b) + std::abs(c);
  if (scale == 0) return;
  if (negligible(a, scale)) {
    if (!negligible(b, scale)) keep_if_in_unit(-c / b, out);
    return;
  }
  const double disc = b * b - 4 * a * c;
  if (disc < 0) return;
  if (disc == 0) {
    keep_if_in_unit(-b / (2 * a), out);
    return;
  }
  // The form that never subtracts nearly equal numbers.
  const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
  // The roots multiply to c / a, so the second follows from the first as c / q. For t² - 3t + 2, q
  // is 2, giving 2, which is dropped, and 1, which is kept.
  keep_if_in_unit(q / a, out);
  if (q != 0) keep_if_in_unit(c / q, out);
}

}  // namespace

void polynomial_roots_in_unit(double a, double b, double c, double d, std::vector<double>& out) {
  const double scale = std::abs(a) + std::abs(b) + std::abs(c) + std::abs(d);
  if (scale == 0) return;
  if (negligible(a, scale)) {
    quadratic_roots(b, c, d, out);
    return;
  }
  // Depressed cubic t = s - b/3a: s³ + p·s + q = 0.
  const double bn = b / a, cn = c / a, dn = d / a;
  // For t³ - 1.5t² + 0.5t this gives shift -0.5, p -0.25 and q 0. The cosine branch below then
  // yields 1, 0.5 and 0.
  const double shift = bn / 3;
  const double p = cn - bn * bn / 3;
  const double q = 2 * bn * bn * bn / 27 - bn * cn / 3 + dn;
  const double disc = q * q / 4 + p * p * p / 27;
  if (disc > 0) {
    const double s = std::sqrt(disc);
    keep_if_in_unit(std::cbrt(-q / 2 + s) + std::cbrt(-q / 2 - s) - shift, out);
  } else if (p == 0) {
    // With disc not positive, p == 0 forces q to be 0 too: a triple root. Handling it here keeps
    // the division by p * r below from being 0 / 0.
    keep_if_in_unit(-shift, out);
  } else {
    // Three real roots (two of them equal when disc is 0).
    const double r = 2 * std::sqrt(-p / 3);
    // Rounding can push the quotient just past ±1, where acos would return NaN.
    const double arg = std::clamp(3 * q / (p * r), -1.0, 1.0);
    const double phi = std::acos(arg) / 3;
    for (int k = 0; k < 3; ++k)
      keep_if_in_unit(r * std::cos(phi - 2 * std::numbers::pi * k / 3) - shift, out);
  }
}

void path_horizontal_crossings(const CurvePath& path, double y, double x_from, double x_to,
                               std::vector<double>& out) {
  std::vector<double> ts;
  auto keep = [&](double x) {
    if (x >= x_from && x <= x_to) out.push_back(x);
  };
  auto line = [&](Point a, Point b) {
    if (a.y == b.y) return;  // on the line or beside it: no crossing
    const double t = (y - a.y) / (b.y - a.y);
    if (t < -kParamTolerance || t > 1 + kParamTolerance) return;
    keep(a.x + std::clamp(t, 0.0, 1.0) * (b.x - a.x));
  };
  // Close draws back to the point of the last Move, so that point is kept apart from the current
  // one.
  Point start, cur;
  for (const PathElement& e : path.elements) {
    switch (e.kind) {
      case PathElement::Kind::Move:
        start = cur = e.p[0];
        break;
      case PathElement::Kind::Line:
        line(cur, e.p[0]);
        cur = e.p[0];
        break;
      case PathElement::Kind::Close:
        line(cur, start);
        cur = start;
        break;
      case PathElement::Kind::Quad: {
        const Point p0 = cur, p1 = e.p[0], p2 = e.p[1];
        ts.clear();
        // The control points' y values become power coefficients, with y subtracted. Heights 0, 2,
        // 0 and y = 1 give -4, 4, -1 and the single root 0.5, so a curve that only touches the
        // line still counts.
        quadratic_roots(p0.y - 2 * p1.y + p2.y, 2 * (p1.y - p0.y), p0.y - y, ts);
        for (double t : ts) {
          const double u = 1 - t;
          keep(u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x);
        }
        cur = p2;
        break;
      }
      case PathElement::Kind::Cubic: {
        const Point p0 = cur, p1 = e.p[0], p2 = e.p[1], p3 = e.p[2];
        ts.clear();
        polynomial_roots_in_unit(-p0.y + 3 * p1.y - 3 * p2.y + p3.y,
                                 3 * p0.y - 6 * p1.y + 3 * p2.y, 3 * (p1.y - p0.y), p0.y - y, ts);
        for (double t : ts) {
          const double u = 1 - t;
          keep(u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x +
               t * t * t * p3.x);
        }
        cur = p3;
        break;
      }
    }
  }
}

}  // namespace orvel::library
