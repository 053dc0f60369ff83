#include "orvel-layout/shapes/curve.h"

#include <algorithm>
#include <cmath>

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

Point sub(Point a, Point b) { return {nan_to_zero(a.x - b.x), nan_to_zero(a.y - b.y)}; }
Point scale(Point a, double k) { return {nan_to_zero(a.x * k), nan_to_zero(a.y * k)}; }

void checked(double v) { support::expect(!std::isnan(v), "float is NaN"); }

// The pen of one curve layout.
struct PathBuilder {
  lib::Curve curve;
  Size size;
  Point start, mirror_first, current, mirror;
  bool open = false, pending = true;
  // A point at an infinity below zero leaves the size finite, yet would
  // reach the exporters as an infinite coordinate.
  bool reached_infinity = false;

  // Written in place and inline: an item built aside (or points passed to
  // a call) is stored in halves and read back whole, which the processor
  // cannot forward from its stores.
  [[gnu::always_inline]] void add(lib::CurveItem::Kind kind, Point p0 = {}, Point p1 = {},
                                  Point p2 = {}) {
    lib::CurveItem& item = curve.items.emplace_back();
    item.kind = kind;
    item.p[0] = p0;
    item.p[1] = p1;
    item.p[2] = p2;
  }
  void note(Point p) { reached_infinity |= !std::isfinite(p.x) || !std::isfinite(p.y); }
  void grow(Point p) {
    checked(p.x);
    checked(p.y);
    note(p);
    size.x = std::max(size.x, p.x);
    size.y = std::max(size.y, p.y);
  }
  void emit_pending_move() {
    add(lib::CurveItem::Kind::Move, start);
    open = true;
    pending = false;
  }
  void move(Point q) {
    start = mirror_first = current = mirror = q;
    open = true;
    pending = true;
    grow(q);
  }
  void line(Point e) {
    if (pending) {
      emit_pending_move();
      mirror_first = start;
    }
    add(lib::CurveItem::Kind::Line, e);
    grow(e);
    current = mirror = e;
  }
  // Inline for the same reason as `add`.
  [[gnu::always_inline]] void cubic(Point c1, Point c2, Point e) {
    if (pending) {
      emit_pending_move();
      mirror_first = sub(scale(start, 2), c1);
    }
    add(lib::CurveItem::Kind::Cubic, c1, c2, e);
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
  // of y vanishes inside it.
  void grow_by_cubic(Point p0, Point p1, Point p2, Point p3) {
    grow(p3);
    auto axis = [&](double a0, double a1, double a2, double a3, double& out) {
      // B'(t)/3 = (1−t)²·d0 + 2t(1−t)·d1 + t²·d2 with d = consecutive
      // differences: a quadratic a·t² + b·t + c.
      const double d0 = a1 - a0, d1 = a2 - a1, d2 = a3 - a2;
      const double qa = d0 - 2 * d1 + d2, qb = 2 * (d1 - d0), qc = d0;
      auto at = [&](double t) {
        if (!(t > 0 && t < 1)) return;
        const double u = 1 - t;
        const double v = u * u * u * a0 + 3 * u * u * t * a1 + 3 * u * t * t * a2 + t * t * t * a3;
        if (std::isfinite(v)) out = std::max(out, v);
      };
      if (std::abs(qa) < 1e-12 * (std::abs(qb) + std::abs(qc) + 1e-300)) {
        if (qb != 0) at(-qc / qb);
        return;
      }
      const double disc = qb * qb - 4 * qa * qc;
      if (disc < 0) return;
      const double root = std::sqrt(disc);
      at((-qb + root) / (2 * qa));
      at((-qb - root) / (2 * qa));
    };
    axis(p0.x, p1.x, p2.x, p3.x, size.x);
    axis(p0.y, p1.y, p2.y, p3.y, size.y);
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
    Point q = resolve_point_in(p, styles, region.size);
    return relative ? pen.current + q : q;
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
        const Point e = point(q.end, rel);
        Point ctrl;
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
        pen.cubic(scale(pen.current + scale(ctrl, 2), 1.0 / 3), scale(e + scale(ctrl, 2), 1.0 / 3), e);
        break;
      }
      case K::Cubic: {
        const auto& cu = c.as<lib::CurveCubic>();
        const bool rel = cubic_relative.of(cu, styles, false);
        const Point e = point(cu.end, rel);
        Point c1 = pen.current;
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
        const Point c2 = cu.control_end.v ? point(*cu.control_end.v, rel) : e;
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
  if (!lib::size_is_finite(pen.size) || pen.reached_infinity)
    return support::err(lib::error_at(elem.v.span(), lib::Str("cannot create curve with infinite size")));
  if (pen.curve.items.empty()) return Frame(pen.size);
  Outline<lib::CurveElem> o = outline_of(curve, styles);
  return shape_frame(pen.size, std::move(pen.curve), std::move(o.fill), o.rule, std::move(o.stroke));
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
