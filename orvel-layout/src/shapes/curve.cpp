#include "orvel-layout/shapes/curve.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "orvel-layout/shapes/resolve.h"
#include "orvel-library/foundations/diag.h"
#include "orvel-library/visualize/curve.h"
#include "orvel-library/visualize/polygon.h"
#include "support/expect.h"

namespace orvel::layout {

namespace lib = library;
using library::nan_to_zero;
using library::Point;
using library::Size;

namespace {

// Both axes of a point as one vector: the pen works on the two lanes at
// once, each lane running the scalar form's operations in its order, so
// every value is the one the scalar form gives.
using Doubles2 = double __attribute__((vector_size(16)));
using Mask2 = decltype(Doubles2{} < Doubles2{});

constexpr Doubles2 splat(double v) { return Doubles2{v, v}; }
Doubles2 vec(Point p) { return Doubles2{p.x, p.y}; }
Doubles2 select(Mask2 m, Doubles2 a, Doubles2 b) {
  return std::bit_cast<Doubles2>((std::bit_cast<Mask2>(a) & m) | (std::bit_cast<Mask2>(b) & ~m));
}
Doubles2 zero_unless(Mask2 m, Doubles2 v) { return std::bit_cast<Doubles2>(std::bit_cast<Mask2>(v) & m); }
Doubles2 nan_to_zero2(Doubles2 v) { return zero_unless(v == v, v); }
// Constants as whole vectors, loaded in one piece.
constexpr Mask2 kMagnitude = {INT64_MAX, INT64_MAX};
constexpr Doubles2 kLargest = splat(std::numeric_limits<double>::max());
Doubles2 abs2(Doubles2 v) {
  return std::bit_cast<Doubles2>(std::bit_cast<Mask2>(v) & kMagnitude);
}
Mask2 finite2(Doubles2 v) { return abs2(v) <= kLargest; }
// The lanes set in a mask as two bits, read in one step where the
// processor has one.
int lanes(Mask2 m) {
#if defined(__SSE2__)
  return _mm_movemask_pd(std::bit_cast<__m128d>(m));
#else
  return static_cast<int>(m[0] != 0) | static_cast<int>(m[1] != 0) << 1;
#endif
}
bool both_finite(Doubles2 v) { return lanes(finite2(v)) == 3; }
Mask2 select_mask(Mask2 m, Mask2 a, Mask2 b) { return (a & m) | (b & ~m); }
// Comparisons as plain lane masks: and-ed as compared vectors, gcc works
// each lane out apart, through the integer registers.
#if defined(__SSE2__)
Mask2 less(Doubles2 a, Doubles2 b) {
  return std::bit_cast<Mask2>(_mm_cmplt_pd(std::bit_cast<__m128d>(a), std::bit_cast<__m128d>(b)));
}
Mask2 not_less(Doubles2 a, Doubles2 b) {
  return std::bit_cast<Mask2>(_mm_cmpnlt_pd(std::bit_cast<__m128d>(a), std::bit_cast<__m128d>(b)));
}
Mask2 not_equal(Doubles2 a, Doubles2 b) {
  return std::bit_cast<Mask2>(_mm_cmpneq_pd(std::bit_cast<__m128d>(a), std::bit_cast<__m128d>(b)));
}
Mask2 at_most(Doubles2 a, Doubles2 b) {
  return std::bit_cast<Mask2>(_mm_cmple_pd(std::bit_cast<__m128d>(a), std::bit_cast<__m128d>(b)));
}
#else
Mask2 less(Doubles2 a, Doubles2 b) { return a < b; }
Mask2 not_less(Doubles2 a, Doubles2 b) { return ~(a < b); }
Mask2 not_equal(Doubles2 a, Doubles2 b) { return a != b; }
Mask2 at_most(Doubles2 a, Doubles2 b) { return a <= b; }
#endif
// Correctly rounded in each lane, as std::sqrt is.
Doubles2 sqrt2(Doubles2 v) {
#if defined(__SSE2__)
  return std::bit_cast<Doubles2>(_mm_sqrt_pd(std::bit_cast<__m128d>(v)));
#else
  return Doubles2{std::sqrt(v[0]), std::sqrt(v[1])};
#endif
}

void checked(double v) { support::expect(!std::isnan(v), "float is NaN"); }

Doubles2 sub(Doubles2 a, Doubles2 b) { return nan_to_zero2(a - b); }
Doubles2 scale(Doubles2 a, double k) { return nan_to_zero2(a * k); }
Doubles2 plus(Doubles2 a, Doubles2 b) { return nan_to_zero2(a + b); }

// resolve_point_in, both axes at once for a point without an em part (as
// nearly every curve point is).
Doubles2 resolve_point(const lib::Axes<lib::Rel>& p, const StyleChain& styles, Size base) {
  if (p.x.len.em != 0 || p.y.len.em != 0) return vec(resolve_point_in(p, styles, base));
  const Doubles2 lengths = nan_to_zero2(Doubles2{p.x.len.abs, p.y.len.abs} + splat(0.0));
  Doubles2 part = Doubles2{p.x.ratio.v, p.y.ratio.v} * Doubles2{base.x, base.y};
  part = zero_unless(finite2(part), part);
  return nan_to_zero2(part + lengths);
}

// The pen of one curve layout.
struct PathBuilder {
  lib::Curve curve;
  Doubles2 size{}, start{}, mirror_first{}, current{}, mirror{};
  bool open = false, pending = true;
  // A point at an infinity below zero leaves the size finite, yet would
  // reach the exporters as an infinite coordinate.
  bool reached_infinity = false;

  // Written in place and inline: an item built aside (or points passed to
  // a call) is stored in halves and read back whole, which the processor
  // cannot forward from its stores. Points a kind does not use stay zero.
  [[gnu::always_inline]] lib::CurveItem& add(lib::CurveItem::Kind kind) {
    lib::CurveItem& item = slot();
    item.kind = kind;
    return item;
  }
  // The push's growth path inline too: called from every kind of
  // component, the push was otherwise left a call per item.
  [[gnu::flatten]] lib::CurveItem& slot() { return curve.items.emplace_back(); }
  static void put(lib::Point& at, Doubles2 v) { std::memcpy(static_cast<void*>(&at), &v, sizeof v); }

  void note(Doubles2 p) { reached_infinity |= !both_finite(p); }
  void grow(Doubles2 p) {
    // Finite on both axes, nearly always: then neither is NaN either.
    if (!both_finite(p)) [[unlikely]] {
      support::expect(lanes(p != p) == 0, "float is NaN");
      reached_infinity = true;
    }
    size = select(size < p, p, size);
  }
  void emit_pending_move() {
    put(add(lib::CurveItem::Kind::Move).p[0], start);
    open = true;
    pending = false;
  }
  void move(Doubles2 q) {
    start = mirror_first = current = mirror = q;
    open = true;
    pending = true;
    grow(q);
  }
  void line(Doubles2 e) {
    if (pending) {
      emit_pending_move();
      mirror_first = start;
    }
    put(add(lib::CurveItem::Kind::Line).p[0], e);
    grow(e);
    current = mirror = e;
  }
  // Inline for the same reason as `add`.
  [[gnu::always_inline]] void cubic(Doubles2 c1, Doubles2 c2, Doubles2 e) {
    if (pending) {
      emit_pending_move();
      mirror_first = sub(scale(start, 2), c1);
    }
    lib::CurveItem& item = add(lib::CurveItem::Kind::Cubic);
    put(item.p[0], c1);
    put(item.p[1], c2);
    put(item.p[2], e);
    note(c1);
    note(c2);
    grow_by_cubic(current, c1, c2, e);
    current = e;
    mirror = sub(scale(e, 2), c2);
  }
  void close(bool smooth) {
    if (!open || pending) {
      open = false;
      pending = true;
      return;
    }
    if (smooth) cubic(mirror, mirror_first, start);
    add(lib::CurveItem::Kind::Close);
    current = mirror = start;
    open = false;
    pending = true;
  }

  // The segment's end points and the points where the derivative of x or
  // of y vanishes inside it. Both axes run as the two lanes, each lane the
  // scalar steps in their order, so each axis gets the scalar form's bits;
  // a lane a step does not apply to is masked off.
  void grow_by_cubic(Doubles2 p0, Doubles2 p1, Doubles2 p2, Doubles2 p3) {
    grow(p3);
    // B'(t)/3 = (1−t)²·d0 + 2t(1−t)·d1 + t²·d2 with d = consecutive
    // differences: a quadratic a·t² + b·t + c.
    const Doubles2 d0 = p1 - p0, d1 = p2 - p1, d2 = p3 - p2;
    const Doubles2 qa = d0 - 2.0 * d1 + d2, qb = 2.0 * (d1 - d0), qc = d0;
    // Nearly linear: the one root of b·t + c, where b is not 0.
    const Mask2 linear = less(abs2(qa), 1e-12 * (abs2(qb) + abs2(qc) + 1e-300));
    const Doubles2 disc = qb * qb - 4.0 * qa * qc;
    const Mask2 real = not_less(disc, splat(0));
    const Doubles2 root = sqrt2(disc);
    const Doubles2 first = select(linear, -qc / qb, (-qb + root) / (2.0 * qa));
    const Doubles2 second = (-qb - root) / (2.0 * qa);
    Doubles2 out = size;
    auto at = [&](Doubles2 t, Mask2 has) {
      const Mask2 inside = has & less(splat(0), t) & less(t, splat(1));
      if (lanes(inside) == 0) return;
      const Doubles2 u = 1.0 - t;
      const Doubles2 v =
          u * u * u * p0 + 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 + t * t * t * p3;
      out = select(inside & at_most(abs2(v), kLargest) & less(out, v), v, out);
    };
    at(first, select_mask(linear, not_equal(qb, splat(0)), real));
    at(second, ~linear & real);
    size = out;
  }
};

// A component field under the chain: the component's own value, else the
// chain's, which is one value for every component of a kind, so the chain
// is walked once per kind and not once per component.
template <auto Member, class T>
class ChainedField {
 public:
  template <class E>
  T of(const E& c, const StyleChain& styles, T fallback) {
    if ((c.*Member).has_value())
      return lib::field_get_or_style<Member>(c, styles).value_or(fallback);
    if (!styled_) styled_ = lib::field_get_or_style<Member>(c, styles).value_or(fallback);
    return *styled_;
  }

 private:
  std::optional<T> styled_;
};

}  // namespace

std::optional<lib::FixedStroke> shape_stroke_of(const lib::ShapeStroke& stroke, bool filled,
                                                const StyleChain& styles) {
  if (!stroke.custom) {
    if (filled) return std::nullopt;
    return lib::FixedStroke{};
  }
  if (!*stroke.custom) return std::nullopt;
  return lib::fix_stroke(lib::resolve_stroke(**stroke.custom, styles));
}

namespace {

Frame shape_frame(Size size, lib::Curve curve, std::optional<lib::Paint> fill,
                  lib::FillRule rule, std::optional<lib::FixedStroke> stroke) {
  Frame frame(size);
  auto shape = lib::make_rc<lib::Shape>();
  shape->geometry.kind = lib::Geometry::Kind::Curve;
  shape->geometry.curve = std::move(curve);
  shape->fill = std::move(fill);
  shape->fill_rule = rule;
  shape->stroke = std::move(stroke);
  lib::push_frame_item(frame, {}, lib::FrameItem::shape(std::move(shape)));
  return frame;
}

template <class E>
struct Outline {
  std::optional<lib::Paint> fill;
  lib::FillRule rule;
  std::optional<lib::FixedStroke> stroke;
};

template <class E>
Outline<E> outline_of(const E& elem, const StyleChain& styles) {
  Outline<E> o;
  o.fill = lib::field_get_or_style<&E::fill>(elem, styles).value_or(std::nullopt);
  o.rule = lib::field_get_or_style<&E::fill_rule>(elem, styles).value_or(lib::FillRule::NonZero);
  o.stroke = shape_stroke_of(
      lib::field_get_or_style<&E::stroke>(elem, styles).value_or(lib::ShapeStroke::auto_()),
      o.fill.has_value(), styles);
  return o;
}

}  // namespace

SourceResult<Frame> lay_out_curve(const ContentValue& elem, EngineContext&, const Locator&,
                                  StyleChain styles, const LayoutRegion& region) {
  const auto& curve = static_cast<const lib::CurveElem&>(*elem.v.as_content().header);
  PathBuilder pen;
  // Most components add one item; a first segment adds its move too.
  pen.curve.items.reserve(curve.components.size() + 1);
  ChainedField<&lib::CurveMove::relative, bool> move_relative;
  ChainedField<&lib::CurveLine::relative, bool> line_relative;
  ChainedField<&lib::CurveQuad::relative, bool> quad_relative;
  ChainedField<&lib::CurveCubic::relative, bool> cubic_relative;
  ChainedField<&lib::CurveClose::mode, lib::CloseMode> close_mode;
  auto point = [&](const lib::Axes<lib::Rel>& p, bool relative) {
    const Doubles2 q = resolve_point(p, styles, region.size);
    return relative ? plus(pen.current, q) : q;
  };
  for (const lib::CurveComponent& c : curve.components) {
    using K = lib::CurveComponent::Kind;
    switch (c.kind) {
      case K::Move: {
        const auto& m = c.as<lib::CurveMove>();
        pen.move(point(m.start, move_relative.of(m, styles, false)));
        break;
      }
      case K::Line: {
        const auto& l = c.as<lib::CurveLine>();
        pen.line(point(l.end, line_relative.of(l, styles, false)));
        break;
      }
      case K::Quad: {
        const auto& q = c.as<lib::CurveQuad>();
        const bool rel = quad_relative.of(q, styles, false);
        const Doubles2 e = point(q.end, rel);
        Doubles2 ctrl{};
        switch (q.control.v.kind) {
          case lib::ControlPoint::Kind::Point:
            ctrl = point(q.control.v.point, rel);
            break;
          case lib::ControlPoint::Kind::None:
            ctrl = e;
            break;
          case lib::ControlPoint::Kind::Auto:
            ctrl = sub(scale(pen.mirror, 1.5), scale(pen.current, 0.5));
            break;
        }
        pen.cubic(scale(plus(pen.current, scale(ctrl, 2)), 1.0 / 3), scale(plus(e, scale(ctrl, 2)), 1.0 / 3), e);
        break;
      }
      case K::Cubic: {
        const auto& cu = c.as<lib::CurveCubic>();
        const bool rel = cubic_relative.of(cu, styles, false);
        const Doubles2 e = point(cu.end, rel);
        Doubles2 c1 = pen.current;
        switch (cu.control_start.v.kind) {
          case lib::ControlPoint::Kind::Point:
            c1 = point(cu.control_start.v.point, rel);
            break;
          case lib::ControlPoint::Kind::Auto:
            c1 = pen.mirror;
            break;
          case lib::ControlPoint::Kind::None:
            break;
        }
        const Doubles2 c2 = cu.control_end.v ? point(*cu.control_end.v, rel) : e;
        pen.cubic(c1, c2, e);
        break;
      }
      case K::Close: {
        const auto& cl = c.as<lib::CurveClose>();
        pen.close(close_mode.of(cl, styles, lib::CloseMode::Smooth) == lib::CloseMode::Smooth);
        break;
      }
    }
  }
  // Moves alone that run off to infinity are as unusable as a drawn path
  // that does.
  const Size size{pen.size[0], pen.size[1]};
  if (!lib::size_is_finite(size) || pen.reached_infinity)
    return support::err(lib::error_at(elem.v.span(), lib::Str("cannot create curve with infinite size")));
  if (pen.curve.items.empty()) return Frame(size);
  Outline<lib::CurveElem> o = outline_of(curve, styles);
  return shape_frame(size, std::move(pen.curve), std::move(o.fill), o.rule, std::move(o.stroke));
}

SourceResult<Frame> lay_out_polygon(const ContentValue& elem, EngineContext&, const Locator&,
                                    StyleChain styles, const LayoutRegion& region) {
  const auto& polygon = static_cast<const lib::PolygonElem&>(*elem.v.as_content().header);
  Size size;
  lib::Curve curve;
  bool reached_infinity = false;  // as for curves
  for (const auto& v : polygon.vertices) {
    Point p = resolve_point_in(v, styles, region.size);
    checked(p.x);
    checked(p.y);
    reached_infinity |= !std::isfinite(p.x) || !std::isfinite(p.y);
    size = {std::max(size.x, p.x), std::max(size.y, p.y)};
    curve.items.push_back({curve.items.empty() ? lib::CurveItem::Kind::Move : lib::CurveItem::Kind::Line, {p, {}, {}}});
  }
  if (!lib::size_is_finite(size) || reached_infinity)
    return support::err(lib::error_at(elem.v.span(), lib::Str("cannot create polygon with infinite size")));
  if (curve.items.empty()) return Frame(Size{});
  curve.items.push_back({lib::CurveItem::Kind::Close, {}});
  Outline<lib::PolygonElem> o = outline_of(polygon, styles);
  return shape_frame(size, std::move(curve), std::move(o.fill), o.rule, std::move(o.stroke));
}

}  // namespace orvel::layout
