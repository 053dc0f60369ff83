/*
 * Lays out a body and applies a transform about an origin placed in its finished frame. Without a
 * reflow one layout is enough and no new size is worked out. With one, the body is measured, laid
 * out again at the size found, transformed, and then shifted so that the box around its
 * transformed corners starts at the frame's origin. The box and the baseline are worked out from
 * the old size, so they come before the frame is given its new one.
 */
#include <algorithm>
#include <cmath>

#include "../flow/flow.h"
#include "orvel-layout/transform/transform.h"

namespace orvel::layout {

using library::nan_to_zero;
using library::Point;
using library::Size;
using library::Transform;

namespace {

// translate(o) · t · translate(−o).
Transform about(const Transform& t, Point o) {
  // Only the translation changes. For a half turn about {50, 10} it becomes {100, 20}, which
  // brings that point back to where it was.
  Transform out = t;
  out.e = nan_to_zero(t.e + o.x - nan_to_zero(t.a * o.x + t.c * o.y));
  out.f = nan_to_zero(t.f + o.y - nan_to_zero(t.b * o.x + t.d * o.y));
  return out;
}

void shift_items(Frame& frame, Point by) {
  if (by.x == 0 && by.y == 0) return;
  if (frame.empty()) return;
  for (auto& entry : frame.items_mut()) entry.pos = entry.pos + by;
}

}  // namespace

BoundingBox transformed_bounding_box(Size size, const Transform& t) {
  // A linear map with a shift has its extremes at the corners, so these four points bound the
  // whole frame.
  const Point corners[4] = {{0, 0}, {size.x, 0}, {0, size.y}, {size.x, size.y}};
  double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
  for (Point c : corners) {
    Point p = library::transform_apply(t, c);
    min_x = std::min(min_x, p.x);
    min_y = std::min(min_y, p.y);
    max_x = std::max(max_x, p.x);
    max_y = std::max(max_y, p.y);
  }
  // The offset carries the box's top left corner to the origin. A quarter turn that puts a frame
  // of 200 by 100 at x from -100 to 0 gives the offset {100, 0} and the size {100, 200}.
  return {{nan_to_zero(-min_x), nan_to_zero(-min_y)},
          {std::abs(nan_to_zero(max_x - min_x)), std::abs(nan_to_zero(max_y - min_y))}};
}

SourceResult<Frame> lay_out_transformed(EngineContext& engine, const Locator& locator,
                                        const LayoutRegion& region, Size measure,
                                        StyleChain styles, const ContentValue& body,
                                        const Transform& transform, TransformOrigin origin,
                                        bool reflow, bool keep_baseline) {
  if (!reflow) {
    LW_TRY(Frame frame, lay_out_single_frame(engine, body, locator, styles, region));
    Point o{align_offset(origin.x, frame.size.x), align_offset(origin.y, frame.size.y)};
    library::transform_frame(frame, about(transform, o));
    return frame;
  }
  LW_TRY(Frame measured,
         lay_out_single_frame(engine, body, locator, styles, LayoutRegion{measure, {false, false}}));
  // The second pass fills the measured size, so what is relative to the region now follows the
  // body's own extent.
  LW_TRY(Frame frame, lay_out_single_frame(engine, body, locator, styles,
                                           LayoutRegion{measured.size, {true, true}}));
  Point o{align_offset(origin.x, frame.size.x), align_offset(origin.y, frame.size.y)};
  Transform t = about(transform, o);
  BoundingBox box = transformed_bounding_box(frame.size, t);
  // A skewed baseline has no single height, so the height of its middle is taken. It stays empty
  // unless asked for.
  std::optional<double> baseline;
  if (keep_baseline && frame.baseline)
    baseline = nan_to_zero(
        library::transform_apply(t, {frame.size.x / 2, *frame.baseline}).y + box.offset.y);
  library::transform_frame(frame, t);
  shift_items(frame, box.offset);
  frame.size = box.size;
  frame.baseline = baseline;
  return frame;
}

}  // namespace orvel::layout
