#include "orvel-library/layout/geometry.h"
#include "orvel-utils/finite.h"

namespace orvel::library {

namespace {

// A product whose infinity must not poison a sum: a translation times a
// zero scale would otherwise give NaN.
using utils::finite_or_zero;

}  // namespace

Transform transform_compose(const Transform& o, const Transform& i) {
  return {
      nan_to_zero(o.a * i.a + o.c * i.b),
      nan_to_zero(o.b * i.a + o.d * i.b),
      nan_to_zero(o.a * i.c + o.c * i.d),
      nan_to_zero(o.b * i.c + o.d * i.d),
      nan_to_zero(finite_or_zero(o.a * i.e) + finite_or_zero(o.c * i.f) + o.e),
      nan_to_zero(finite_or_zero(o.b * i.e) + finite_or_zero(o.d * i.f) + o.f),
  };
}

bool transform_is_identity(const Transform& t) { return t == Transform::identity(); }

std::optional<Transform> transform_invert(const Transform& t) {
  if (transform_is_identity(t)) return t;
  if (t.b == 0 && t.c == 0) {
    // A zero scale has no inverse; undoing the translation is the most
    // useful answer for the callers, which only map points back.
    if (t.a == 0 || t.d == 0) return Transform::translate(nan_to_zero(-t.e), nan_to_zero(-t.f));
    double ia = 1 / t.a, id = 1 / t.d;
    return Transform{ia, 0, 0, id, nan_to_zero(-t.e * ia), nan_to_zero(-t.f * id)};
  }
  double det = nan_to_zero(t.a * t.d - t.c * t.b);
  if (std::abs(det) < 1e-12) return std::nullopt;
  return Transform{
      nan_to_zero(t.d / det),
      nan_to_zero(-t.b / det),
      nan_to_zero(-t.c / det),
      nan_to_zero(t.a / det),
      nan_to_zero((t.c * t.f - t.d * t.e) / det),
      nan_to_zero((t.b * t.e - t.a * t.f) / det),
  };
}

Transform transform_rotate(double angle, Point pivot) {
  double cos = std::cos(angle), sin = std::sin(angle);
  return {
      nan_to_zero(cos),
      nan_to_zero(sin),
      nan_to_zero(-sin),
      nan_to_zero(cos),
      nan_to_zero(pivot.x - (cos * pivot.x - sin * pivot.y)),
      nan_to_zero(pivot.y - (sin * pivot.x + cos * pivot.y)),
  };
}

Point transform_apply(const Transform& t, Point p) {
  return {nan_to_zero(t.a * p.x + t.c * p.y + t.e), nan_to_zero(t.b * p.x + t.d * p.y + t.f)};
}

}  // namespace orvel::library
