#include "orvel-layout/elements/rect_shapes.h"

#include "orvel-library/visualize/stroke.h"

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
  Point a{from.x + (corner.x - from.x) * kKappa, from.y + (corner.y - from.y) * kKappa};
  Point b{to.x + (corner.x - to.x) * kKappa, to.y + (corner.y - to.y) * kKappa};
  cubic_to(c, a, b, to);
}

bool same_stroke(const library::FixedStroke& a, const library::FixedStroke& b) {
  return a.thickness == b.thickness && a.cap == b.cap && a.join == b.join &&
         a.miter_limit == b.miter_limit && library::paint_eq(a.paint, b.paint) &&
         a.dash.has_value() == b.dash.has_value() && !a.dash;
}

library::Rc<library::Shape> shape_of(library::Geometry geometry,
                                     const std::optional<library::Paint>& fill,
                                     const std::optional<library::FixedStroke>& stroke) {
  auto shape = library::make_rc<library::Shape>();
  shape->geometry = std::move(geometry);
  shape->fill = fill;
  shape->stroke = stroke;
  return shape;
}

bool no_radius(const library::Corners<double>& r) {
  return r.top_left <= 0 && r.top_right <= 0 && r.bottom_right <= 0 && r.bottom_left <= 0;
}

}  // namespace

Curve rounded_rect_curve(Size size, const library::Corners<double>& r) {
  double w = size.x, h = size.y;
  Curve c;
  move_to(c, {r.top_left, 0});
  line_to(c, {w - r.top_right, 0});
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

std::vector<RectShape> rect_background_shapes(
    Size size, const library::Corners<double>& radius, const std::optional<library::Paint>& fill,
    const library::Sides<std::optional<library::FixedStroke>>& strokes) {
  auto outline = [&] {
    library::Geometry g;
    if (no_radius(radius)) {
      g.kind = library::Geometry::Kind::Rect;
      g.rect = size;
    } else {
      g.kind = library::Geometry::Kind::Curve;
      g.curve = rounded_rect_curve(size, radius);
    }
    return g;
  };
  std::vector<RectShape> shapes;
  const auto& s = strokes;
  bool uniform = s.left && s.top && s.right && s.bottom && same_stroke(*s.left, *s.top) &&
                 same_stroke(*s.left, *s.right) && same_stroke(*s.left, *s.bottom);
  if (uniform) {
    shapes.push_back({{}, shape_of(outline(), fill, s.top)});
    return shapes;
  }
  if (fill) shapes.push_back({{}, shape_of(outline(), fill, std::nullopt)});
  // Each side runs between the ends of its corners' arcs.
  auto side = [&](const std::optional<library::FixedStroke>& stroke, Point from, Point to) {
    if (!stroke) return;
    library::Geometry g;
    g.kind = library::Geometry::Kind::Line;
    g.line_to = {to.x - from.x, to.y - from.y};
    shapes.push_back({from, shape_of(std::move(g), std::nullopt, stroke)});
  };
  double w = size.x, h = size.y;
  side(s.top, {radius.top_left, 0}, {w - radius.top_right, 0});
  side(s.right, {w, radius.top_right}, {w, h - radius.bottom_right});
  side(s.bottom, {w - radius.bottom_right, h}, {radius.bottom_left, h});
  side(s.left, {0, h - radius.bottom_left}, {0, radius.top_left});
  return shapes;
}

}  // namespace orvel::layout
