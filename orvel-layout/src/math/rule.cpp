/*
 * Turns bars and straight lines into frame items. The paint is read from a style chain first and
 * handed in with a bar; without a text stroke the bar becomes one line item, with one it becomes a
 * filled rectangle outlined on its four sides.
 */
#include "orvel-layout/math/rule.h"

#include <cmath>

#include "orvel-layout/inline/emit.h"
#include "orvel-layout/shapes/rect_background.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::layout::math {

using namespace library;

namespace {

double finite(double v) { return std::isfinite(v) ? v : 0; }

}  // namespace

RulePaint rule_paint_of(const StyleChain& styles) {
  return RulePaint{decoration_paint(text_fill_in(styles)), text_fixed_stroke(styles)};
}

void push_rule(Frame& frame, Point start, double length, double thickness,
               const RulePaint& paint) {
  // A NaN or infinite length or thickness becomes 0 here, before it can reach the geometry.
  length = finite(length);
  thickness = finite(thickness);
  if (!paint.stroke) {
    FixedStroke stroke;
    stroke.paint = paint.fill;
    stroke.thickness = thickness;
    stroke.cap = LineCap::Butt;
    stroke.join = LineJoin::Miter;
    stroke.miter_limit = 4.0;
    push_line(frame, start, Point{start.x + length, start.y}, stroke);
    return;
  }
  // `start` is the middle of the bar's left edge, as it is for a stroked line, so the rectangle
  // moves up by half its thickness: y 10 with thickness 2 covers 9 to 11.
  const Point corner{start.x, finite(start.y - thickness / 2)};
  const Sides<std::optional<FixedStroke>> sides{paint.stroke, paint.stroke, paint.stroke,
                                                paint.stroke};
  for (RectShape& s : rect_background_shapes(Size{length, thickness}, Corners<AbsRel>{},
                                             paint.fill, sides))
    push_frame_item(frame, corner + s.pos, FrameItem::shape(std::move(s.shape)));
}

void push_line(Frame& frame, Point from, Point to, const FixedStroke& stroke) {
  Rc<Shape> line = make_rc<Shape>();
  line->geometry.kind = Geometry::Kind::Line;
  // The geometry holds the offset from `from`, which is the item's position: (2, 5) to (12, 5)
  // stores (10, 0).
  line->geometry.line_to = Point{finite(to.x - from.x), finite(to.y - from.y)};
  line->stroke = stroke;
  push_frame_item(frame, from, FrameItem::shape(std::move(line)));
}

}  // namespace orvel::layout::math
