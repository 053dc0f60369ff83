/*
 * Draws the outline of a rectangle with four separately rounded corners as one closed path. It
 * starts on the top edge after the top-left corner and runs along the top, right, bottom and left
 * edges. Radii are used as given, so they must already fit the sides.
 */
#include "orvel-layout/elements/rect_shapes.h"

namespace orvel::layout {

using library::Curve;
using library::CurveItem;
using library::Point;
using library::Size;

namespace {

// The control distance of a quarter circle drawn as one cubic segment.
constexpr double kKappa = 0.5522847498307936;

void move_to(Curve& c, Point p) { c.items.push_back({CurveItem::Kind::Move, {p, {}, {}}}); }
void line_to(Curve& c, Point p) { c.items.push_back({CurveItem::Kind::Line, {p, {}, {}}}); }
void cubic_to(Curve& c, Point a, Point b, Point end) {
  c.items.push_back({CurveItem::Kind::Cubic, {a, b, end}});
}

// A quarter arc from `from` to `to` about the corner `corner`.
void arc_to(Curve& c, Point from, Point corner, Point to) {
  // Each control point lies kKappa of the way from its end of the arc to the corner: from (90, 0)
  // about (100, 0) to (100, 10), they are about (95.5, 0) and (100, 4.5).
  Point a{from.x + (corner.x - from.x) * kKappa, from.y + (corner.y - from.y) * kKappa};
  Point b{to.x + (corner.x - to.x) * kKappa, to.y + (corner.y - to.y) * kKappa};
  cubic_to(c, a, b, to);
}

}  // namespace

Curve rounded_rect_curve(Size size, const library::Corners<double>& r) {
  double w = size.x, h = size.y;
  Curve c;
  move_to(c, {r.top_left, 0});
  line_to(c, {w - r.top_right, 0});
  // With a zero radius the two edge lines already meet in the corner, so no arc is added.
  if (r.top_right > 0) arc_to(c, {w - r.top_right, 0}, {w, 0}, {w, r.top_right});
  line_to(c, {w, h - r.bottom_right});
  if (r.bottom_right > 0) arc_to(c, {w, h - r.bottom_right}, {w, h}, {w - r.bottom_right, h});
  line_to(c, {r.bottom_left, h});
  if (r.bottom_left > 0) arc_to(c, {r.bottom_left, h}, {0, h}, {0, h - r.bottom_left});
  line_to(c, {0, r.top_left});
  if (r.top_left > 0) arc_to(c, {0, r.top_left}, {0, 0}, {r.top_left, 0});
  c.items.push_back({CurveItem::Kind::Close, {}});
  return c;
}

}  // namespace orvel::layout
