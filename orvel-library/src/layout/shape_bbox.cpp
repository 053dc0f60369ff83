/*
 * Computes the box around a shape, with or without its stroke, as a lowest and a highest corner.
 * Lines and curves are turned into a path and measured there, while rectangles are worked out
 * directly. Coordinates pass through nan_to_zero before they are returned.
 */
#include "orvel-library/layout/shape_bbox.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "orvel-library/layout/curve_bounds.h"

namespace orvel::library {
namespace {

CurvePath curve_path(const Curve& curve) {
  CurvePath path;
  path.elements.reserve(curve.items.size());
  for (const CurveItem& item : curve.items) {
    switch (item.kind) {
      case CurveItem::Kind::Move: path.move_to(item.p[0]); break;
      case CurveItem::Kind::Line: path.line_to(item.p[0]); break;
      case CurveItem::Kind::Cubic: path.cubic_to(item.p[0], item.p[1], item.p[2]); break;
      case CurveItem::Kind::Close: path.close(); break;
    }
  }
  return path;
}

std::pair<Point, Point> finite_box(const Bounds& b) {
  // Empty bounds have no usable corners, so they become a zero box at the origin.
  if (b.empty) return {{0, 0}, {0, 0}};
  return {{nan_to_zero(b.min.x), nan_to_zero(b.min.y)}, {nan_to_zero(b.max.x), nan_to_zero(b.max.y)}};
}

}  // namespace

std::pair<Point, Point> shape_bbox(const Shape& shape, bool include_stroke) {
  const Geometry& g = shape.geometry;
  // Null both when the stroke is not wanted and when the shape has none, so the cases below test
  // only this pointer.
  const FixedStroke* stroke = include_stroke && shape.stroke ? &*shape.stroke : nullptr;
  switch (g.kind) {
    case Geometry::Kind::Line: {
      CurvePath path;
      path.move_to({0, 0});
      path.line_to(g.line_to);
      Bounds b;
      if (stroke) {
        StrokeGeometry s;
        s.width = stroke->thickness;
        s.cap = stroke->cap;
        // A single segment has no corners, so the choice of join does not affect the box.
        s.join = LineJoin::Round;
        b = stroke_bounds(path, s);
      }
      // Covers a missing stroke as well as one that yields no bounds: the bare path is measured
      // instead.
      if (b.empty) b = path_bounds(path);
      return finite_box(b);
    }
    case Geometry::Kind::Rect: {
      const double t = stroke ? stroke->thickness : 0;
      // Sizes may be negative, in which case the rectangle extends left or up from the origin. A
      // size of -10 by 20 with thickness 2 gives corners (-11, -1) and (1, 21).
      const Point lo{std::min(g.rect.x, 0.0) - t / 2, std::min(g.rect.y, 0.0) - t / 2};
      const Point hi{lo.x + std::abs(g.rect.x) + t, lo.y + std::abs(g.rect.y) + t};
      return {{nan_to_zero(lo.x), nan_to_zero(lo.y)}, {nan_to_zero(hi.x), nan_to_zero(hi.y)}};
    }
    case Geometry::Kind::Curve: {
      const CurvePath path = curve_path(g.curve);
      Bounds b;
      if (stroke) {
        // Declared outside the `if` below, so the entries are still alive when stroke_bounds runs.
        std::vector<double> dash;
        StrokeGeometry s;
        s.width = stroke->thickness;
        s.cap = stroke->cap;
        s.join = stroke->join;
        s.miter_limit = stroke->miter_limit;
        if (stroke->dash) {
          dash.assign(stroke->dash->array.begin(), stroke->dash->array.end());
          s.dash = dash;
          s.dash_phase = stroke->dash->phase;
        }
        b = stroke_bounds(path, s);
      }
      if (b.empty) b = path_bounds(path);
      return finite_box(b);
    }
  }
  return {{0, 0}, {0, 0}};
}

}  // namespace orvel::library
