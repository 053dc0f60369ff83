/*
 * Lays out a straight line as a frame holding one stroked line shape. The start is resolved
 * against the region first, since an explicit end point is turned into an offset from it. Without
 * an end point, the offset comes from a length and an angle. The frame's size is then taken from
 * both ends, and the shape is placed at the start.
 */
#include "orvel-layout/shapes/line.h"

#include <algorithm>
#include <cmath>

#include "orvel-layout/shapes/resolve.h"
#include "orvel-library/foundations/diag.h"
#include "orvel-library/visualize/line.h"
#include "orvel-library/visualize/stroke.h"

namespace orvel::layout {

using library::LineElem;
using library::Point;
using library::Rel;
using library::Size;

namespace {

// A relative length scaled as a whole: both its ratio and its lengths.
Rel scaled(const Rel& r, double f) {
  // At 60 degrees the cosine is 0.5, so 50% + 10pt becomes 25% + 5pt.
  return Rel{library::Length{r.len.abs * f, r.len.em * f}, library::Ratio{r.ratio.v * f}};
}

}  // namespace

SourceResult<Frame> lay_out_line(const ContentValue& elem, EngineContext&, const Locator&,
                                 StyleChain styles, const LayoutRegion& region) {
  const auto& line = static_cast<const LineElem&>(*elem.v.as_content().header);
  Point start = resolve_point_in(
      library::field_get_or_style<&LineElem::start>(line, styles).value_or(library::Axes<Rel>{}),
      styles, region.size);
  Point delta;
  auto end = library::field_get_or_style<&LineElem::end>(line, styles)
                 .value_or(library::OptionalPoint{});
  if (end.v) {
    Point to = resolve_point_in(*end.v, styles, region.size);
    // Two infinite coordinates of the same sign subtract to NaN, which becomes 0 here.
    delta = {library::nan_to_zero(to.x - start.x), library::nan_to_zero(to.y - start.y)};
  } else {
    Rel length = library::field_get_or_style<&LineElem::length>(line, styles)
                     .value_or(Rel{library::Length::pt(30), {}});
    double angle =
        library::field_get_or_style<&LineElem::angle>(line, styles).value_or(library::Angle{}).rad;
    // Each axis takes the ratio of its own region side: 100% at 45 degrees in a 200 by 100 region
    // gives about (141.4, 70.7), so the drawn slope is not 45 degrees.
    delta = {resolve_rel_in(scaled(length, std::cos(angle)), styles, region.size.x),
             resolve_rel_in(scaled(length, std::sin(angle)), styles, region.size.y)};
  }
  library::FixedStroke stroke = library::fix_stroke(library::resolve_stroke(
      library::field_get_or_style<&LineElem::stroke>(line, styles)
          .value_or(library::LengthStroke{}),
      styles));

  Point far = start + delta;
  // The 0.0 keeps the size from going negative. From (10, 10) with delta (-30, 5) the far end is
  // (-20, 15) and the size (10, 15): the line sticks out on the left.
  Size size{std::max({start.x, far.x, 0.0}), std::max({start.y, far.y, 0.0})};
  if (!library::size_is_finite(size))
    return support::err(
        library::error_at(elem.v.span(), library::Str("cannot create line with infinite length")));

  Frame frame(size);
  auto shape = library::make_rc<library::Shape>();
  shape->geometry.kind = library::Geometry::Kind::Line;
  // Relative to the item's position, which is `start`, hence `delta` and not `far`.
  shape->geometry.line_to = delta;
  shape->stroke = std::move(stroke);
  library::push_frame_item(frame, start, library::FrameItem::shape(std::move(shape)));
  return frame;
}

}  // namespace orvel::layout
