/*
 * Draws one cancel stroke as a line centred on the origin of a body-sized frame and turned by an
 * angle measured from the vertical.
 */
#include "orvel-layout/math/cancel_line.h"

#include <cmath>

#include "orvel-layout/math/finite.h"
#include "orvel-library/foundations/cast.h"

namespace orvel::layout::math {

using namespace library;

namespace {

// An angle function may return `calc.inf * 1deg`: an infinite rotation
// would put NaN into the transform and the exported page, so every
// non-finite angle counts as 0.

}  // namespace

SourceResult<Frame> draw_cancel_line(EngineContext& engine, Rel length, const FixedStroke& stroke,
                                     bool invert, const Smart<library::math::CancelRotation>& angle,
                                     Size body, const StyleChain& styles, SpanBits span) {
  const double w = body.x, h = body.y;
  // The default angle follows the body's diagonal. For a body 30 wide and 40 high it is
  // atan(0.75), about 36.9 degrees, and a length of 100% gives hypot(30, 40) = 50, just enough to
  // join two corners. An empty body makes 0 / 0, which ends up as angle 0.
  const double default_angle = finite_or_zero(std::atan(w / h));
  double theta = default_angle;
  if (angle.custom) {
    if (angle.custom->is_angle()) {
      theta = angle.custom->angle().rad;
    } else {
      // A function receives the default angle, so it can adjust the diagonal, and must return an
      // angle. Any other kind of value becomes an error at the given span.
      CallContext context{std::nullopt, styles};
      LW_TRY(Value v, call_func_with_value(angle.custom->func(), engine, context,
                                           Value::angle(Angle{default_angle})));
      if (!v.is(ValueKind::Angle))
        return support::err(
            hinted_error_at(span, cast_mismatch_error(CastInfo::of(ValueKind::Angle), v)));
      theta = v.as_angle().rad;
    }
  }
  theta = finite_or_zero(theta);
  // Inverting comes last, so it mirrors a fixed or computed angle just as it does the default.
  if (invert) theta = finite_or_zero(-theta);

  const double l = finite_or_zero(length.len.abs + length.ratio.v * std::hypot(w, h));
  Frame frame = frame_new(body);
  Rc<Shape> line = make_rc<Shape>();
  line->geometry.kind = Geometry::Kind::Line;
  line->geometry.line_to = Point{0, -l};
  line->stroke = stroke;
  // The line starts half its length below the origin and runs straight up by the full length. Its
  // middle is on the origin, and so the rotation leaves it centred.
  push_frame_item(frame, Point{0, l / 2}, FrameItem::shape(std::move(line)));
  transform_frame(frame, transform_rotate(theta, Point{0, 0}));
  return frame;
}

}  // namespace orvel::layout::math
