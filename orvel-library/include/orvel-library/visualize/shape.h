// The closed shapes with optional content inside: rectangle, square,
// ellipse and circle. The square is the rectangle with a `size` shorthand;
// the ellipse is the rectangle without corner radii and with one stroke for
// the whole outline; the circle is the ellipse with a `radius` shorthand.
// The shorthands are constructor parameters only: they fill `width` and
// `height` and are never stored or found by name.
//
// Contract: the elements hold settings only; the shapes' layout reads them
// through `field_get_or_style` (or `resolve_shape`), which folds the
// strokes from the outermost setting inwards (an auto, or a none on a side,
// hides every setting outside it), the radius corner by corner and the
// insets and outsets side by side. `curve_rect` and `curve_ellipse` are
// pure and allocate only the returned curve.
#pragma once

#include <optional>
#include <string>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/arg_casts.h"
#include "orvel-library/layout/frame_item.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/layout/sides_stroke.h"
#include "orvel-library/model/par_line.h"  // the glue of Smart<Length>, the square's `size`
#include "orvel-library/visualize/shape_stroke.h"

namespace orvel::library {

// Auto, or a stroke per side: the rectangle's and the square's `stroke`.
// `fold_state` serves the fold (as `ShapeStroke::fold_state`, with one
// closed bit per side besides the whole value's).
struct SmartSidesStroke : Smart<SidesStroke> {
  uint8_t fold_state = 0;

  static SmartSidesStroke auto_() { return {}; }
  static SmartSidesStroke of(SidesStroke s) {
    SmartSidesStroke r;
    r.custom = std::move(s);
    return r;
  }
};

// Auto or what `cast_sides_stroke` takes; other kinds fail naming length,
// color, gradient, tiling, dictionary, stroke, none, auto.
HintedResult<SmartSidesStroke> cast_auto_sides_stroke(Value v);
// "stroke".
SourceResult<std::optional<SmartSidesStroke>> take_named_auto_sides_stroke(Args& args);
// Inner over outer: auto on either side keeps the inner value; otherwise
// side by side with `fold_sides_stroke`.
SmartSidesStroke fold_auto_sides_stroke(SmartSidesStroke inner, const SmartSidesStroke& outer);

template <>
struct Cast<SmartSidesStroke> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Auto) || Cast<SidesStroke>::accepts(v);
  }
  static HintedResult<SmartSidesStroke> cast(Value v) {
    return cast_auto_sides_stroke(std::move(v));
  }
  static CastInfo describe();
};
template <>
struct FieldType<SmartSidesStroke> {
  static Value to_value(const SmartSidesStroke& s);
  static void hash(DynHasher& h, const SmartSidesStroke& s);
  static bool eq(const SmartSidesStroke& a, const SmartSidesStroke& b);
  static std::string debug(const SmartSidesStroke& s);
};

namespace shape_detail {

// The shared defaults, built once.
const OptionalPaint& no_fill();
const OptionalContent& no_body();
SidesRel default_inset();  // 5pt on every side
// Auto, marked as the default (see `ShapeStroke::fold_state`).
SmartSidesStroke default_auto_sides();

// The folds of the strokes, outermost setting first: an auto, or a none on
// a side, hides everything further out (on that side).
SmartSidesStroke fold_sides(SmartSidesStroke inner, const SmartSidesStroke& outer);
inline ShapeStroke fold_shape(ShapeStroke inner, const ShapeStroke& outer) {
  return shape_stroke_detail::fold_outside_in(std::move(inner), outer);
}
inline CornersRel fold_corners(CornersRel inner, const CornersRel& outer) {
  return fold_corners_rel(inner, outer);
}
inline SidesRel fold_spacing(SidesRel inner, const SidesRel& outer) {
  return fold_sides_rel(inner, outer);
}

}  // namespace shape_detail

class RectElem : public ContentHeader {
 public:
  std::optional<Smart<Rel>> width;
  std::optional<Sizing> height;
  std::optional<OptionalPaint> fill;
  std::optional<SmartSidesStroke> stroke;
  std::optional<CornersRel> radius;
  std::optional<SidesRel> inset;
  std::optional<SidesRel> outset;
  std::optional<OptionalContent> body;

  static constexpr ElementInfo info{"rect", "Rectangle", "A rectangle with optional content.",
                                    "RectElem", "visualize/shape"};
  static auto fields() {
    using E = RectElem;
    namespace d = shape_detail;
    return FieldList{
        Settable<&E::width>{"width", "The rectangle's width, relative to its parent container.",
                            [] { return Smart<Rel>::auto_(); }},
        Settable<&E::height>{"height",
                             "The rectangle's height, relative to its parent container.",
                             [] { return Sizing::auto_(); }},
        Settable<&E::fill>{"fill",
                           "How to fill the rectangle.\n\nWhen setting a fill, the default "
                           "stroke disappears. To create a rectangle with both fill and stroke, "
                           "you have to configure both.",
                           [] { return d::no_fill(); }},
        Settable<&E::stroke>{"stroke",
                             "How to stroke the rectangle. This can be: `{none}` to disable "
                             "stroking; `{auto}` for a stroke of `{1pt + black}` if and only if "
                             "no fill is given; a length, colour, stroke or dictionary for all "
                             "sides, or a dictionary with `top`, `right`, `bottom`, `left`, `x`, "
                             "`y` or `rest` keys for single sides.",
                             &d::default_auto_sides, fold_with<&d::fold_sides>},
        Settable<&E::radius>{"radius",
                             "How much to round the rectangle's corners, relative to the minimum "
                             "of the width and height divided by two.",
                             [] { return CornersRel{}; }, fold_with<&d::fold_corners>},
        Settable<&E::inset>{"inset", "How much to pad the rectangle's content.",
                            &d::default_inset, fold_with<&d::fold_spacing>},
        Settable<&E::outset>{"outset",
                             "How much to expand the rectangle's size without affecting the "
                             "layout.",
                             [] { return SidesRel{}; }, fold_with<&d::fold_spacing>},
        PositionalSettable<&E::body>{"body", "The content to place into the rectangle.",
                                     [] { return d::no_body(); }},
    };
  }
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
};

class SquareElem : public ContentHeader {
 public:
  std::optional<Smart<Rel>> width;
  std::optional<Sizing> height;
  std::optional<OptionalPaint> fill;
  std::optional<SmartSidesStroke> stroke;
  std::optional<CornersRel> radius;
  std::optional<SidesRel> inset;
  std::optional<SidesRel> outset;
  std::optional<OptionalContent> body;

  static constexpr ElementInfo info{"square", "Square", "A square with optional content.",
                                    "SquareElem", "visualize/shape"};
  static auto fields() {
    using E = SquareElem;
    namespace d = shape_detail;
    return FieldList{
        External<E, Smart<Length>>{"size",
                                   "The square's side length. This is mutually exclusive with "
                                   "`width` and `height`.",
                                   [] { return Smart<Length>::auto_(); }},
        Settable<&E::width>{"width",
                            "The square's width. This is mutually exclusive with `size` and "
                            "`height`.\n\nIn contrast to `size`, this can be relative to the "
                            "parent container's width.",
                            [] { return Smart<Rel>::auto_(); }},
        Settable<&E::height>{"height",
                             "The square's height. This is mutually exclusive with `size` and "
                             "`width`.\n\nIn contrast to `size`, this can be relative to the "
                             "parent container's height.",
                             [] { return Sizing::auto_(); }},
        Settable<&E::fill>{"fill", "How to fill the square. See the rectangle's documentation.",
                           [] { return d::no_fill(); }},
        Settable<&E::stroke>{"stroke",
                             "How to stroke the square. See the rectangle's documentation.",
                             &d::default_auto_sides, fold_with<&d::fold_sides>},
        Settable<&E::radius>{"radius",
                             "How much to round the square's corners. See the rectangle's "
                             "documentation.",
                             [] { return CornersRel{}; }, fold_with<&d::fold_corners>},
        Settable<&E::inset>{"inset",
                            "How much to pad the square's content. See the rectangle's "
                            "documentation.",
                            &d::default_inset, fold_with<&d::fold_spacing>},
        Settable<&E::outset>{"outset",
                             "How much to expand the square's size without affecting the "
                             "layout. See the rectangle's documentation.",
                             [] { return SidesRel{}; }, fold_with<&d::fold_spacing>},
        PositionalSettable<&E::body>{"body",
                                     "The content to place into the square. The square expands "
                                     "to fit this content, keeping the 1-1 aspect ratio.",
                                     [] { return d::no_body(); }},
    };
  }
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
  // `size` is no field.
  static std::optional<uint8_t> field_id(std::string_view name);
};

class EllipseElem : public ContentHeader {
 public:
  std::optional<Smart<Rel>> width;
  std::optional<Sizing> height;
  std::optional<OptionalPaint> fill;
  std::optional<ShapeStroke> stroke;
  std::optional<SidesRel> inset;
  std::optional<SidesRel> outset;
  std::optional<OptionalContent> body;

  static constexpr ElementInfo info{"ellipse", "Ellipse", "An ellipse with optional content.",
                                    "EllipseElem", "visualize/shape"};
  static auto fields() {
    using E = EllipseElem;
    namespace d = shape_detail;
    return FieldList{
        Settable<&E::width>{"width", "The ellipse's width, relative to its parent container.",
                            [] { return Smart<Rel>::auto_(); }},
        Settable<&E::height>{"height",
                             "The ellipse's height, relative to its parent container.",
                             [] { return Sizing::auto_(); }},
        Settable<&E::fill>{"fill", "How to fill the ellipse. See the rectangle's documentation.",
                           [] { return d::no_fill(); }},
        Settable<&E::stroke>{"stroke",
                             "How to stroke the ellipse: `{none}`, `{auto}` for a 1pt black "
                             "stroke if and only if no fill is given, or a stroke.",
                             &shape_stroke_detail::default_auto, fold_with<&d::fold_shape>},
        Settable<&E::inset>{"inset",
                            "How much to pad the ellipse's content. See the rectangle's "
                            "documentation.",
                            &d::default_inset, fold_with<&d::fold_spacing>},
        Settable<&E::outset>{"outset",
                             "How much to expand the ellipse's size without affecting the "
                             "layout. See the rectangle's documentation.",
                             [] { return SidesRel{}; }, fold_with<&d::fold_spacing>},
        PositionalSettable<&E::body>{"body", "The content to place into the ellipse.",
                                     [] { return d::no_body(); }},
    };
  }
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
};

class CircleElem : public ContentHeader {
 public:
  std::optional<Smart<Rel>> width;
  std::optional<Sizing> height;
  std::optional<OptionalPaint> fill;
  std::optional<ShapeStroke> stroke;
  std::optional<SidesRel> inset;
  std::optional<SidesRel> outset;
  std::optional<OptionalContent> body;

  static constexpr ElementInfo info{"circle", "Circle", "A circle with optional content.",
                                    "CircleElem", "visualize/shape"};
  static auto fields() {
    using E = CircleElem;
    namespace d = shape_detail;
    return FieldList{
        External<E, Length>{"radius",
                            "The circle's radius. This is mutually exclusive with `width` and "
                            "`height`.",
                            [] { return Length{}; }},
        Settable<&E::width>{"width",
                            "The circle's width. This is mutually exclusive with `radius` and "
                            "`height`.\n\nIn contrast to `radius`, this can be relative to the "
                            "parent container's width.",
                            [] { return Smart<Rel>::auto_(); }},
        Settable<&E::height>{"height",
                             "The circle's height. This is mutually exclusive with `radius` and "
                             "`width`.\n\nIn contrast to `radius`, this can be relative to the "
                             "parent container's height.",
                             [] { return Sizing::auto_(); }},
        Settable<&E::fill>{"fill", "How to fill the circle. See the rectangle's documentation.",
                           [] { return d::no_fill(); }},
        Settable<&E::stroke>{"stroke",
                             "How to stroke the circle. See the ellipse's documentation.",
                             &shape_stroke_detail::default_auto, fold_with<&d::fold_shape>},
        Settable<&E::inset>{"inset",
                            "How much to pad the circle's content. See the rectangle's "
                            "documentation.",
                            &d::default_inset, fold_with<&d::fold_spacing>},
        Settable<&E::outset>{"outset",
                             "How much to expand the circle's size without affecting the "
                             "layout. See the rectangle's documentation.",
                             [] { return SidesRel{}; }, fold_with<&d::fold_spacing>},
        PositionalSettable<&E::body>{"body",
                                     "The content to place into the circle. The circle expands "
                                     "to fit this content, keeping the 1-1 aspect ratio.",
                                     [] { return d::no_body(); }},
    };
  }
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
  // `radius` is no field.
  static std::optional<uint8_t> field_id(std::string_view name);
};

extern template const ElementRecord& element_record<RectElem>();
extern template const ElementRecord& element_record<SquareElem>();
extern template const ElementRecord& element_record<EllipseElem>();
extern template const ElementRecord& element_record<CircleElem>();

// Every field of a shape in effect under a chain, in its own type. The
// rectangle and the square fill `sides_stroke` and `radius`; the ellipse
// and the circle fill `shape_stroke` and leave `radius` unset.
struct ResolvedShape {
  Smart<Rel> width;
  Sizing height;
  OptionalPaint fill;
  SmartSidesStroke sides_stroke;
  ShapeStroke shape_stroke;
  CornersRel radius;
  SidesRel inset;
  SidesRel outset;
  OptionalContent body;
};
ResolvedShape resolve_shape(const RectElem& e, const StyleChain& chain);
ResolvedShape resolve_shape(const SquareElem& e, const StyleChain& chain);
ResolvedShape resolve_shape(const EllipseElem& e, const StyleChain& chain);
ResolvedShape resolve_shape(const CircleElem& e, const StyleChain& chain);

// The outline of the rectangle from (0, 0) to the size: a move, three
// lines and a close.
Curve curve_rect(Size size);
// The ellipse inscribed in the box from (0, 0) to the size, clockwise on
// the page from the middle of the left edge: a move and four cubics, no
// close.
Curve curve_ellipse(Size size);

}  // namespace orvel::library
