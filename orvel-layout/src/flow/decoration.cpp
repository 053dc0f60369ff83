/*
 * Turns lengths made of a ratio, an absolute part and an em part into pairs of ratio and absolute
 * length, and applies those pairs to boxes. The ems are resolved against the styles first, while
 * the ratio stays open until a size is known. Insets shrink the size that content is laid out in
 * and grow a finished frame back to its outer size. Outsets and radii shape the background and the
 * clip curve around a frame.
 */
#include "orvel-layout/flow/decoration.h"

#include <algorithm>
#include <cmath>

#include "orvel-layout/elements/rect_shapes.h"
#include "orvel-layout/shapes/rect_background.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/visualize/stroke.h"
#include "support/expect.h"

namespace orvel::layout {

using library::Frame;
using library::Point;
using library::Size;
using library::nan_to_zero;

AbsRel resolve_opt_rel(const library::OptRel& r, const library::StyleChain& styles) {
  if (!r.v) return {};
  support::expect(!std::isnan(r.v->len.em), "float is NaN");
  return {r.v->ratio.v, nan_to_zero(r.v->len.abs + library::resolve_em(r.v->len.em, styles))};
}

ResolvedSides resolve_sides_rel(const library::SidesRel& s, const library::StyleChain& styles) {
  return s.map([&](const library::OptRel& r) { return resolve_opt_rel(r, styles); });
}

ResolvedCorners resolve_corners_rel(const library::CornersRel& c,
                                    const library::StyleChain& styles) {
  return c.map([&](const library::OptRel& r) { return resolve_opt_rel(r, styles); });
}

bool rel_sides_all_zero(const ResolvedSides& s) {
  auto zero = [](const AbsRel& r) { return r.ratio == 0 && r.abs == 0; };
  return zero(s.left) && zero(s.top) && zero(s.right) && zero(s.bottom);
}

namespace {

double resolve_box_rel(const library::Rel& r, const library::StyleChain& styles, double base) {
  return abs_rel_of({r.ratio.v, nan_to_zero(r.len.abs + library::resolve_em(r.len.em, styles))},
                    base);
}

struct AxisInset {
  double ratio, abs;
};
AxisInset axis_inset(const AbsRel& a, const AbsRel& b) {
  return {nan_to_zero(a.ratio + b.ratio), nan_to_zero(a.abs + b.abs)};
}

// Takes the inset off one axis: 200 with ratio 0.1 and 10 absolute gives 200 - (20 + 10) = 170.
// The ratio part of an infinite size is infinite, or NaN for ratio 0, so it counts as zero and the
// size stays infinite.
double shrink(double size, AxisInset in) {
  double part = in.ratio * size;
  if (!std::isfinite(part)) part = 0;
  return nan_to_zero(size - (part + in.abs));
}

// Undoes shrink by solving outer = size + abs + ratio * outer: 170 goes back to (170 + 10) / 0.9 =
// 200. The summed ratio must stay below 1, which inset_ratios_fit tests, as the divisor is zero at
// 1.
double grow(double size, AxisInset in) { return nan_to_zero((size + in.abs) / (1 - in.ratio)); }

}  // namespace

Size shrink_by_inset(Size size, const ResolvedSides& inset) {
  return {shrink(size.x, axis_inset(inset.left, inset.right)),
          shrink(size.y, axis_inset(inset.top, inset.bottom))};
}

library::LayoutRegion resolve_box_inner_size(const library::Smart<library::Rel>& width,
                                             const library::Sizing& height,
                                             const ResolvedSides& inset,
                                             const library::StyleChain& styles, Size base) {
  Size size{width.custom ? resolve_box_rel(*width.custom, styles, base.x) : base.x,
            height.kind == library::Sizing::Kind::Rel ? resolve_box_rel(height.rel, styles, base.y)
                                                       : base.y};
  if (!rel_sides_all_zero(inset)) size = shrink_by_inset(size, inset);
  // Automatic widths and heights do not ask to expand; any other kind does, even a height that
  // just took the base. An infinite size cannot be filled, so it clears the flag.
  return {size,
          {width.custom.has_value() && std::isfinite(size.x),
           height.kind != library::Sizing::Kind::Auto && std::isfinite(size.y)}};
}

bool inset_ratios_fit(const ResolvedSides& inset) {
  return axis_inset(inset.left, inset.right).ratio < 1 &&
         axis_inset(inset.top, inset.bottom).ratio < 1;
}

void grow_by_inset(Frame& frame, const ResolvedSides& inset) {
  Size size{grow(frame.size.x, axis_inset(inset.left, inset.right)),
            grow(frame.size.y, axis_inset(inset.top, inset.bottom))};
  // The offsets are taken of the grown size, since the ratios refer to the outer box; using the
  // old size would misplace the content.
  Point offset{abs_rel_of(inset.left, size.x), abs_rel_of(inset.top, size.y)};
  if (offset.x != 0 || offset.y != 0) {
    if (frame.baseline) frame.baseline = nan_to_zero(*frame.baseline + offset.y);
    if (!frame.empty())
      for (library::FrameEntry& e : frame.items_mut()) e.pos = e.pos + offset;
  }
  frame.size = size;
}

namespace {

struct Outset {
  double left, top, right, bottom;
};
Outset outset_of(Size size, const ResolvedSides& outset) {
  return {abs_rel_of(outset.left, size.x), abs_rel_of(outset.top, size.y),
          abs_rel_of(outset.right, size.x), abs_rel_of(outset.bottom, size.y)};
}

double half_width(const std::optional<library::FixedStroke>& s) {
  return s ? nan_to_zero(s->thickness * 0.5) : 0;
}

// Each corner's radius, at most half the smaller side plus the thinner of
// its two strokes' half widths.
library::Corners<double> clamp_radius(Size size, const ResolvedCorners& radius,
                                      const FixedSides& strokes) {
  auto corner = [&](const AbsRel& r, const std::optional<library::FixedStroke>& a,
                    const std::optional<library::FixedStroke>& b) {
    double margin = a && b ? std::min(half_width(a), half_width(b)) : 0;
    // For a 100 by 40 box with strokes 4 and 6 thick the margin is 2 and the limit 22. The ratio
    // is taken of 44, so 50% gives exactly the limit.
    double limit = nan_to_zero(std::min(size.x, size.y) * 0.5 + margin);
    // std::clamp is undefined when the upper bound is below the lower one, so a negative limit is
    // raised to 0.
    return std::clamp(abs_rel_of(r, 2 * limit), 0.0, std::max(limit, 0.0));
  };
  return {corner(radius.top_left, strokes.top, strokes.left),
          corner(radius.top_right, strokes.top, strokes.right),
          corner(radius.bottom_right, strokes.bottom, strokes.right),
          corner(radius.bottom_left, strokes.bottom, strokes.left)};
}

}  // namespace

library::Curve rounded_clip_curve(Size size, const ResolvedCorners& radius,
                                  const FixedSides& strokes, const ResolvedSides& outset) {
  Outset o = outset_of(size, outset);
  Size big{nan_to_zero(size.x + o.left + o.right), nan_to_zero(size.y + o.top + o.bottom)};
  // The radii are limited by the enlarged box, not by the bare size. The curve is made for a box
  // at the origin, and the loop then moves it so that it surrounds the content.
  library::Curve curve = rounded_rect_curve(big, clamp_radius(big, radius, strokes));
  if (o.left != 0 || o.top != 0)
    for (library::CurveItem& item : curve.items)
      for (Point& p : item.p) p = p + Point{-o.left, -o.top};
  return curve;
}

void add_rect_background(Frame& frame, const std::optional<library::Paint>& fill,
                         const FixedSides& strokes, const ResolvedSides& outset,
                         const ResolvedCorners& radius) {
  Outset o = outset_of(frame.size, outset);
  Size big{nan_to_zero(frame.size.x + o.left + o.right),
           nan_to_zero(frame.size.y + o.top + o.bottom)};
  // The radii go in without clamp_radius, with their ratio still open and the fields in the order
  // the library's pair wants.
  RectShapes shapes = rect_background_shapes(
      big, radius.map([](const AbsRel& r) { return library::AbsRel{r.abs, r.ratio}; }), fill,
      strokes);
  // Prepended last to first, so they end up in order behind the content.
  for (size_t i = shapes.size(); i-- > 0;)
    library::prepend_frame_item(frame, shapes[i].pos + Point{-o.left, -o.top},
                                library::FrameItem::shape(std::move(shapes[i].shape)));
}

}  // namespace orvel::layout
