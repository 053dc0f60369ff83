// The four transform elements read into the shared transformed layout.
#include <cmath>
#include <limits>

#include "../flow/flow.h"
#include "orvel-layout/shapes/resolve.h"
#include "orvel-layout/transform/transform.h"
#include "orvel-library/foundations/diag.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/layout/transform.h"
#include "orvel-library/text/text_dir.h"

namespace orvel::layout {

namespace lib = library;
using library::nan_to_zero;
using library::Point;
using library::Size;
using library::Transform;

namespace {

// The cast is unchecked, so E has to be the type of the element the content holds. Each layout
// below names its own element type and is only to be given content of that type.
template <class E>
const E& elem_of(const ContentValue& v) {
  return static_cast<const E&>(*v.v.as_content().header);
}

// Each axis falls back on its own: an origin that names only a horizontal side gets the horizon
// for the other axis, and one that names only a vertical side gets the center. The horizontal part
// is fixed against the text direction in force, so the same origin can mean another side in other
// styles.
template <auto Origin, class E>
TransformOrigin origin_of(const E& elem, const StyleChain& styles) {
  lib::Alignment a =
      lib::field_get_or_style<Origin>(elem, styles).value_or(lib::transform_origin_default());
  return {fix_halign(a.x().value_or(lib::HorizontalAlignment::Center), lib::text_dir_in(styles)),
          fix_valign(a.y().value_or(lib::VerticalAlignment::Horizon))};
}

// Reflowing measures the body in the region the inverse transform maps the
// given one to; an unbounded region stays unbounded.
Size measuring_size(const LayoutRegion& region, const Transform& inverse) {
  // An infinite extent on one axis makes both infinite. Mapping such a corner could multiply
  // infinity by a zero entry, and that product is NaN.
  if (!lib::size_is_finite(region.size)) {
    const double inf = std::numeric_limits<double>::infinity();
    return {inf, inf};
  }
  // The box's offset is dropped, as a region has only a size. Under a quarter turn a region of 200
  // by 100 measures as 100 by 200.
  return transformed_bounding_box(region.size, inverse).size;
}

// The horizontal angle makes x grow with y, the vertical one y with x: at an `ax` of 45 degrees a
// point 10 down moves 10 sideways. The tangent of an infinite angle is NaN and becomes no skew at
// all.
Transform skew_by(double ax, double ay) {
  return {1, nan_to_zero(std::tan(ay)), nan_to_zero(std::tan(ax)), 1, 0, 0};
}

}  // namespace

SourceResult<Frame> lay_out_move(const ContentValue& elem, EngineContext& engine,
                                 const Locator& locator, StyleChain styles,
                                 const LayoutRegion& region) {
  const auto& move = elem_of<lib::MoveElem>(elem);
  LW_TRY(Frame frame, lay_out_single_frame(engine, move.body, locator, styles, region));
  // Ratios count against the region, not the body's own frame: a `dx` of 50% in a region 200 wide
  // moves by 100, however narrow the body is.
  Point by{resolve_rel_in(lib::field_get_or_style<&lib::MoveElem::dx>(move, styles).value_or(lib::Rel{}),
                          styles, region.size.x),
           resolve_rel_in(lib::field_get_or_style<&lib::MoveElem::dy>(move, styles).value_or(lib::Rel{}),
                          styles, region.size.y)};
  // The frame's size and baseline stay as they were, so only the drawing moves. Without a move the
  // list is not asked for writing, which could mean copying a shared one.
  if ((by.x != 0 || by.y != 0) && !frame.empty())
    for (auto& entry : frame.items_mut()) entry.pos = entry.pos + by;
  return frame;
}

SourceResult<Frame> lay_out_rotate(const ContentValue& elem, EngineContext& engine,
                                   const Locator& locator, StyleChain styles,
                                   const LayoutRegion& region) {
  const auto& rotate = elem_of<lib::RotateElem>(elem);
  const double angle =
      lib::field_get_or_style<&lib::RotateElem::angle>(rotate, styles).value_or(lib::Angle{}).rad;
  const bool reflow =
      lib::field_get_or_style<&lib::RotateElem::reflow>(rotate, styles).value_or(false);
  // Only a reflow measures: the inverse rotation's sine and cosine are
  // left unworked otherwise.
  const Size measure =
      reflow ? measuring_size(region, lib::transform_rotate(-angle, {})) : Size{};
  // The last argument drops the baseline of a reflowed rotation. Without a reflow neither it nor
  // the measuring size is read, so the zero size above does no harm.
  return lay_out_transformed(engine, locator, region, measure, styles, rotate.body,
                             lib::transform_rotate(angle, {}),
                             origin_of<&lib::RotateElem::origin>(rotate, styles), reflow, false);
}

SourceResult<Frame> lay_out_skew(const ContentValue& elem, EngineContext& engine,
                                 const Locator& locator, StyleChain styles,
                                 const LayoutRegion& region) {
  const auto& skew = elem_of<lib::SkewElem>(elem);
  const double ax =
      lib::field_get_or_style<&lib::SkewElem::ax>(skew, styles).value_or(lib::Angle{}).rad;
  const double ay =
      lib::field_get_or_style<&lib::SkewElem::ay>(skew, styles).value_or(lib::Angle{}).rad;
  const bool reflow =
      lib::field_get_or_style<&lib::SkewElem::reflow>(skew, styles).value_or(false);
  const Transform t = skew_by(ax, ay);
  // The closing true keeps the baseline through a reflow, unlike in a rotation.
  return lay_out_transformed(engine, locator, region, measuring_size(region, t), styles,
                             skew.body, t, origin_of<&lib::SkewElem::origin>(skew, styles),
                             reflow, true);
}

SourceResult<Frame> lay_out_scale(const ContentValue& elem, EngineContext& engine,
                                  const Locator& locator, StyleChain styles,
                                  const LayoutRegion& region) {
  const auto& scale = elem_of<lib::ScaleElem>(elem);
  // The body's natural size, laid out at most once for both axes.
  std::optional<Size> natural;
  // Only a scale given as a length gets here; ratios and auto need no measuring. A failed layout
  // leaves `natural` empty and its error goes straight to the caller.
  auto natural_size = [&]() -> SourceResult<Size> {
    if (!natural) {
      // Neither axis expands, so the size is the body's own and not that of the region.
      LW_TRY(Frame f, lay_out_single_frame(engine, scale.body, locator, styles,
                                           LayoutRegion{region.size, {false, false}}));
      natural = f.size;
    }
    return *natural;
  };
  // A length over a natural extent of zero (or an infinite length) gives a
  // factor that is not finite; drawing it would put infinities into the
  // output, so that axis keeps its size.
  auto factor = [&](const lib::SmartScale& s, bool x_axis) -> SourceResult<std::optional<double>> {
    // Auto gives no factor here; the axis takes the other one's further down.
    if (!s.custom) return std::optional<double>{};
    if (!s.custom->is_length) return std::optional<double>{s.custom->ratio.v};
    LW_TRY(Size size, natural_size());
    // A width of 50 over a natural width of 200 gives a factor of 0.25.
    double f = lib::resolve_abs_em(s.custom->length, styles) / (x_axis ? size.x : size.y);
    return std::optional<double>{std::isfinite(f) ? f : 1.0};
  };
  LW_TRY(std::optional<double> x,
         factor(lib::field_get_or_style<&lib::ScaleElem::x>(scale, styles)
                    .value_or(lib::ScaleElem::hundred()),
                true));
  LW_TRY(std::optional<double> y,
         factor(lib::field_get_or_style<&lib::ScaleElem::y>(scale, styles)
                    .value_or(lib::ScaleElem::hundred()),
                false));
  if (!x && !y)
    return support::err(
        lib::error_at(elem.v.span(), lib::Str("x and y cannot both be auto")));
  // The check above leaves at least one factor, and an auto axis copies it, which keeps the
  // proportions: auto for x and 50% for y scale both by 0.5.
  const double sx = x.value_or(y.value_or(1.0));
  const double sy = y.value_or(sx);

  // The room the body has before scaling: at a factor of 2, a side of 200 leaves it 100. A factor
  // of zero would ask for endless room and gets none, a mirroring factor of -0.5 gives 400 and not
  // -400, and an unbounded side stays unbounded.
  auto measure = [](double side, double f) {
    if (!std::isfinite(side)) return side;
    double m = side * (1 / f);
    return std::isfinite(m) ? std::abs(m) : 0.0;
  };
  const bool reflow =
      lib::field_get_or_style<&lib::ScaleElem::reflow>(scale, styles).value_or(false);
  // A negative vertical factor turns the body upside down, so a reflowed frame then gives up its
  // baseline.
  return lay_out_transformed(engine, locator, region,
                             {measure(region.size.x, sx), measure(region.size.y, sy)}, styles,
                             scale.body, Transform::scale(sx, sy),
                             origin_of<&lib::ScaleElem::origin>(scale, styles), reflow, sy >= 0);
}

}  // namespace orvel::layout
