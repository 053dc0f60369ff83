/*
 * Lays out rectangles, squares, ellipses and circles, with or without a body, and paints their
 * fill and stroke. The entry points differ only in element type and kind; they share one template
 * that resolves the element's fields against the styles and passes plain values to lay_out_shape.
 * That function first gets a frame from the body or from a default size, and only then adds the
 * background, because outsets and the ellipse curve are measured from the finished frame.
 */
#include "orvel-layout/shapes/shape.h"

#include <algorithm>
#include <cmath>

#include "orvel-layout/flow/block.h"
#include "orvel-layout/flow/decoration.h"
#include "orvel-library/foundations/diag.h"
#include "orvel-library/visualize/shape.h"

namespace orvel::layout {

namespace lib = library;
using library::nan_to_zero;
using library::Point;
using library::Size;

namespace {

bool quadratic(ShapeKind k) { return k == ShapeKind::Square || k == ShapeKind::Circle; }
bool elliptical(ShapeKind k) { return k == ShapeKind::Circle || k == ShapeKind::Ellipse; }

// The inset that keeps a body inside the inscribed ellipse: 1/2 − √2/4 of
// the side on each side.
constexpr double kEllipseInset = 0.1464466094067262;

// When both axes expand the smaller one wins, so the square fits: a 200 by 120 region gives 120.
// The fallback counts only when neither axis expands.
double side_for(const LayoutRegion& r, double fallback) {
  if (r.expand.x && r.expand.y) return std::min(r.size.x, r.size.y);
  if (r.expand.x) return r.size.x;
  if (r.expand.y) return r.size.y;
  return fallback;
}

SourceResult<Frame> lay_out_body(EngineContext& engine, const Locator& locator, StyleChain styles,
                                 const LayoutRegion& region, ShapeKind kind,
                                 const ContentValue& body, ResolvedSides inset,
                                 library::SpanBits span) {
  // Adds to the element's own inset instead of replacing it. With no other inset, a side of 100
  // leaves the body about 100 − 2 × 14.64 = 70.7. The inset is a by-value copy, so the caller's
  // stays as it was.
  if (elliptical(kind))
    for (AbsRel* side : {&inset.left, &inset.top, &inset.right, &inset.bottom})
      side->ratio = nan_to_zero(side->ratio + kEllipseInset);
  const bool padded = !rel_sides_all_zero(inset);
  // Growing divides by 1 − the ratios per axis: at 100% or more the frame
  // would be infinite or negative.
  if (padded && !inset_ratios_fit(inset))
    return support::err(
        lib::error_at(span, lib::Str("inset ratios must add up to less than 100%")));
  LayoutRegion pod = region;
  if (padded) pod.size = shrink_by_inset(region.size, inset);
  if (quadratic(kind)) {
    double side;
    if (!pod.expand.x && !pod.expand.y) {
      // This first pass only measures; its frame is dropped. The longer side of the body becomes
      // the square's side, capped by the shorter side of the pod: a body of 80 by 50 in a pod of
      // 200 by 60 gives 60.
      LW_TRY(Frame measured, lay_out_single_frame(engine, body, locator, styles, pod));
      side = std::min(std::max(measured.size.x, measured.size.y), std::min(pod.size.x, pod.size.y));
    } else {
      // At least one axis expands here, so the fallback of 0 is never returned.
      side = side_for(pod, 0);
    }
    // Expanding on both axes makes the second layout aim for the chosen square instead of the
    // body's natural size.
    pod = LayoutRegion{{side, side}, {true, true}};
  }
  LW_TRY(Frame frame, lay_out_single_frame(engine, body, locator, styles, pod));
  if (padded) grow_by_inset(frame, inset);
  return frame;
}

Frame empty_shape_frame(const LayoutRegion& region, ShapeKind kind) {
  // The default size is capped by the region. A square or circle that does not expand takes the
  // smaller value, so 30pt in a roomy region and 20pt in one 20pt wide.
  const double dw = std::min(45 * library::kUnitsPerPt, region.size.x);
  const double dh = std::min(30 * library::kUnitsPerPt, region.size.y);
  Size size;
  if (quadratic(kind)) {
    double side = side_for(region, std::min(dw, dh));
    size = {side, side};
  } else {
    size = {region.expand.x ? region.size.x : dw, region.expand.y ? region.size.y : dh};
  }
  return Frame(size);
}

}  // namespace

SourceResult<Frame> lay_out_shape(EngineContext& engine, const Locator& locator,
                                  StyleChain styles, const LayoutRegion& region, ShapeKind kind,
                                  const std::optional<ContentValue>& body,
                                  const std::optional<lib::Paint>& fill,
                                  const std::optional<FixedSides>& stroke,
                                  const ResolvedSides& inset, const ResolvedSides& outset,
                                  const ResolvedCorners& radius, library::SpanBits span) {
  Frame frame;
  if (body) {
    LW_TRY(Frame laid, lay_out_body(engine, locator, styles, region, kind, *body, inset, span));
    frame = std::move(laid);
  } else {
    frame = empty_shape_frame(region, kind);
  }
  // An absent stroke means automatic: a default outline is drawn only if there is no fill, so the
  // shape stays visible. A present stroke with empty sides means no outline at all, and then the
  // default is not applied.
  FixedSides strokes;
  if (stroke)
    strokes = *stroke;
  else if (!fill)
    strokes = FixedSides::splat(lib::FixedStroke{});
  if (!fill && !strokes.left && !strokes.top && !strokes.right && !strokes.bottom) return frame;

  if (!elliptical(kind)) {
    add_rect_background(frame, fill, strokes, outset, radius);
    return frame;
  }
  const double left = abs_rel_of(outset.left, frame.size.x);
  const double right = abs_rel_of(outset.right, frame.size.x);
  const double top = abs_rel_of(outset.top, frame.size.y);
  const double bottom = abs_rel_of(outset.bottom, frame.size.y);
  // Only the curve grows by the outset; the frame keeps its size. With 10% left and right, a frame
  // 100 wide gets an ellipse 120 wide, placed at x = −10.
  Size size{nan_to_zero(frame.size.x + left + right), nan_to_zero(frame.size.y + top + bottom)};
  auto shape = lib::make_rc<lib::Shape>();
  shape->geometry.kind = lib::Geometry::Kind::Curve;
  shape->geometry.curve = lib::curve_ellipse(size);
  shape->fill = fill;
  // A single curve takes a single stroke. Ellipses and circles arrive with the same stroke on all
  // four sides, so the left one stands for all.
  shape->stroke = strokes.left;
  // Goes in front of the existing items in the list so that the body is painted over it.
  lib::prepend_frame_item(frame, {-left, -top}, lib::FrameItem::shape(std::move(shape)));
  return frame;
}

namespace {

template <class E>
SourceResult<Frame> lay_out_element(const ContentValue& elem, EngineContext& engine,
                                    const Locator& locator, StyleChain styles,
                                    const LayoutRegion& region, ShapeKind kind) {
  // The cast is unchecked, so the element must really be an E; each entry point has to pair the
  // right type with its kind.
  const auto& e = static_cast<const E&>(*elem.v.as_content().header);
  lib::ResolvedShape s = lib::resolve_shape(e, styles);
  std::optional<FixedSides> stroke;
  if (elliptical(kind)) {
    // Two levels of optional: the outer one tells whether a stroke was set, the inner one whether
    // it is a stroke or none. None yields four empty sides, not an absent value.
    if (s.shape_stroke.custom) {
      std::optional<lib::FixedStroke> one;
      if (*s.shape_stroke.custom)
        one = lib::fix_stroke(lib::resolve_stroke(**s.shape_stroke.custom, styles));
      stroke = FixedSides::splat(one);
    }
  } else if (s.sides_stroke.custom) {
    stroke = resolve_sides_stroke(*s.sides_stroke.custom, styles);
  }
  return lay_out_shape(engine, locator, styles, region, kind, s.body, s.fill, stroke,
                       resolve_sides_rel(s.inset, styles), resolve_sides_rel(s.outset, styles),
                       elliptical(kind) ? ResolvedCorners{} : resolve_corners_rel(s.radius, styles),
                       elem.v.span());
}

}  // namespace

SourceResult<Frame> lay_out_rect(const ContentValue& elem, EngineContext& engine,
                                 const Locator& locator, StyleChain styles,
                                 const LayoutRegion& region) {
  return lay_out_element<lib::RectElem>(elem, engine, locator, styles, region, ShapeKind::Rect);
}
SourceResult<Frame> lay_out_square(const ContentValue& elem, EngineContext& engine,
                                   const Locator& locator, StyleChain styles,
                                   const LayoutRegion& region) {
  return lay_out_element<lib::SquareElem>(elem, engine, locator, styles, region, ShapeKind::Square);
}
SourceResult<Frame> lay_out_ellipse(const ContentValue& elem, EngineContext& engine,
                                    const Locator& locator, StyleChain styles,
                                    const LayoutRegion& region) {
  return lay_out_element<lib::EllipseElem>(elem, engine, locator, styles, region,
                                           ShapeKind::Ellipse);
}
SourceResult<Frame> lay_out_circle(const ContentValue& elem, EngineContext& engine,
                                   const Locator& locator, StyleChain styles,
                                   const LayoutRegion& region) {
  // A circle is both elliptical and quadratic: its inset is enlarged first, then one side is
  // chosen from what remains.
  return lay_out_element<lib::CircleElem>(elem, engine, locator, styles, region, ShapeKind::Circle);
}

}  // namespace orvel::layout
