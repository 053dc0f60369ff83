// The curve element: a path built from components (moves, lines, quadratic
// and cubic Bézier segments, closes), each an element of its own reached as
// `curve.move`, `curve.line`, `curve.quad`, `curve.cubic` and `curve.close`.
// A component is ordinary content: it can be kept in a variable and given
// to any number of curves.
//
// Contract: the elements hold settings only. The curve's layout walks
// `components` in order and reads `relative` and `mode` of each component
// against the curve's own style chain; the curve's stroke folds from the
// outermost setting inwards (an auto or none hides every setting outside
// it). A curve whose size is not finite fails to lay out with "cannot
// create curve with infinite size", also when it draws nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/visualize/arg_readers.h"
#include "orvel-library/visualize/fill_rule.h"
#include "orvel-library/visualize/line.h"
#include "orvel-library/visualize/shape_stroke.h"

namespace orvel::library {

// ---- Field value types ----

enum class CloseMode : uint8_t { Smooth, Straight };

// "mode".
SourceResult<std::optional<CloseMode>> take_named_close_mode(Args& args);

template <>
struct Cast<CloseMode> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Str); }
  static HintedResult<CloseMode> cast(Value v);
  static CastInfo describe();
};
template <>
struct FieldType<CloseMode> {
  static Value to_value(CloseMode m);
  static void hash(DynHasher& h, CloseMode m) { h.write_u8(static_cast<uint8_t>(m)); }
  static bool eq(CloseMode a, CloseMode b) { return a == b; }
  static std::string debug(CloseMode m) { return m == CloseMode::Smooth ? "Smooth" : "Straight"; }
};

// A control point that may be left to the curve: auto (continue the
// previous segment smoothly), none (the segment's own end), or a point.
struct ControlPoint {
  enum class Kind : uint8_t { Auto, None, Point };
  Kind kind = Kind::Auto;
  Axes<Rel> point;
};
// The quadratic `control` and the cubic `control-start` take the same three
// cases; only the order in which their errors list the kinds differs.
struct QuadControl {
  ControlPoint v;
};
struct CubicStartControl {
  ControlPoint v;
};

Value control_point_to_value(const ControlPoint& c);
void hash_control_point(DynHasher& h, const ControlPoint& c);
bool control_point_eq(const ControlPoint& a, const ControlPoint& b);
std::string debug_control_point(const ControlPoint& c);

template <>
struct Cast<QuadControl> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Array) || v.is(ValueKind::None) || v.is(ValueKind::Auto);
  }
  static HintedResult<QuadControl> cast(Value v);
  static CastInfo describe() {
    return CastInfo::of(ValueKind::Array) + CastInfo::of(ValueKind::None) +
           CastInfo::of(ValueKind::Auto);
  }
};
template <>
struct Cast<CubicStartControl> {
  static bool accepts(const Value& v) { return Cast<QuadControl>::accepts(v); }
  static HintedResult<CubicStartControl> cast(Value v);
  static CastInfo describe() {
    return CastInfo::of(ValueKind::Array) + CastInfo::of(ValueKind::Auto) +
           CastInfo::of(ValueKind::None);
  }
};
template <class C>
requires(std::is_same_v<C, QuadControl> || std::is_same_v<C, CubicStartControl>)
struct FieldType<C> {
  static Value to_value(const C& c) { return control_point_to_value(c.v); }
  static void hash(DynHasher& h, const C& c) { hash_control_point(h, c.v); }
  static bool eq(const C& a, const C& b) { return control_point_eq(a.v, b.v); }
  static std::string debug(const C& c) { return debug_control_point(c.v); }
};

// The first positional argument as a point; "missing argument: " and the
// name when there is none.
SourceResult<Axes<Rel>> take_positional_point(Args& args, std::string_view name);

// ---- The components ----

class CurveMove : public ContentHeader {
 public:
  Axes<Rel> start;
  std::optional<bool> relative;

  static constexpr ElementInfo info{"move", "Curve Move", "Starts a new curve component.",
                                    "CurveMove", "visualize/curve"};
  static auto fields() {
    using E = CurveMove;
    return FieldList{
        Required<&E::start>{"start", "The starting point for the new component."},
        Settable<&E::relative>{"relative",
                               "Whether the coordinates are relative to the previous point.",
                               [] { return false; }},
    };
  }
};

class CurveLine : public ContentHeader {
 public:
  Axes<Rel> end;
  std::optional<bool> relative;

  static constexpr ElementInfo info{"line", "Curve Line",
                                    "Adds a straight line from the current point to a following "
                                    "one.",
                                    "CurveLine", "visualize/curve"};
  static auto fields() {
    using E = CurveLine;
    return FieldList{
        Required<&E::end>{"end", "The point at which the line shall end."},
        Settable<&E::relative>{"relative",
                               "Whether the coordinates are relative to the previous point.",
                               [] { return false; }},
    };
  }
};

class CurveQuad : public ContentHeader {
 public:
  QuadControl control;
  Axes<Rel> end;
  std::optional<bool> relative;

  static constexpr ElementInfo info{"quad", "Curve Quadratic Segment",
                                    "Adds a quadratic Bézier curve segment from the last point "
                                    "to `end`, using `control` as the control point.",
                                    "CurveQuad", "visualize/curve"};
  static auto fields() {
    using E = CurveQuad;
    return FieldList{
        Required<&E::control>{"control",
                              "The control point of the quadratic Bézier curve.\n\n- If "
                              "`{auto}` and this segment follows another quadratic Bézier "
                              "curve, the previous control point will be mirrored.\n- If "
                              "`{none}`, the control point defaults to `end`, and the curve "
                              "will be a straight line."},
        Required<&E::end>{"end", "The point at which the segment shall end."},
        Settable<&E::relative>{"relative",
                               "Whether the `control` and `end` coordinates are relative to "
                               "the previous point.",
                               [] { return false; }},
    };
  }
};

class CurveCubic : public ContentHeader {
 public:
  CubicStartControl control_start;
  OptionalPoint control_end;
  Axes<Rel> end;
  std::optional<bool> relative;

  static constexpr ElementInfo info{"cubic", "Curve Cubic Segment",
                                    "Adds a cubic Bézier curve segment from the last point to "
                                    "`end`, using `control-start` and `control-end` as the "
                                    "control points.",
                                    "CurveCubic", "visualize/curve"};
  static auto fields() {
    using E = CurveCubic;
    return FieldList{
        Required<&E::control_start>{"control-start",
                                    "The control point going out from the start of the curve "
                                    "segment.\n\n- If `{auto}` and this element follows another "
                                    "`curve.cubic` element, the last control point will be "
                                    "mirrored.\n- If `{none}`, defaults to the start point."},
        Required<&E::control_end>{"control-end",
                                  "The control point going into the end point of the curve "
                                  "segment.\n\nIf set to `{none}`, defaults to the `end` point."},
        Required<&E::end>{"end", "The point at which the curve segment shall end."},
        Settable<&E::relative>{"relative",
                               "Whether the `control-start`, `control-end`, and `end` "
                               "coordinates are relative to the previous point.",
                               [] { return false; }},
    };
  }
  // The fields by their internal names (`control_start`).
  static std::string debug(const ContentHeader& c);
};

class CurveClose : public ContentHeader {
 public:
  std::optional<CloseMode> mode;

  static constexpr ElementInfo info{"close", "Curve Close",
                                    "Closes the curve by adding a segment from the last point to "
                                    "the start of the curve (or the last preceding "
                                    "`curve.move` point).",
                                    "CurveClose", "visualize/curve"};
  static auto fields() {
    return FieldList{
        Settable<&CurveClose::mode>{"mode", "How to close the curve.",
                                    [] { return CloseMode::Smooth; }},
    };
  }
};

// One entry of a curve's component list: the kind and the shared content of
// the component element, whose record always agrees with the kind.
struct CurveComponent {
  enum class Kind : uint8_t { Move, Line, Quad, Cubic, Close };
  Kind kind = Kind::Move;
  ContentValue content;

  // The component element; E must match the kind.
  template <class E>
  const E& as() const {
    return static_cast<const E&>(*content.v.as_content().header);
  }
};
// "Move" ... "Close".
std::string_view curve_component_kind_name(CurveComponent::Kind k);
// Content of a component element; a string, none or other content fails
// with "expecting a curve element", any other value over the kind content.
HintedResult<CurveComponent> cast_curve_component(Value v);

template <>
struct Cast<CurveComponent> {
  static bool accepts(const Value& v) { return Cast<ContentValue>::accepts(v); }
  static HintedResult<CurveComponent> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Content); }
};
template <>
struct FieldType<CurveComponent> {
  static Value to_value(const CurveComponent& c) { return c.content.v; }
  // The kind, then the content's hash.
  static void hash(DynHasher& h, const CurveComponent& c);
  static bool eq(const CurveComponent& a, const CurveComponent& b);
  // The kind name with the element's debug text in parentheses.
  static std::string debug(const CurveComponent& c);
};

// ---- The curve ----

class CurveElem : public ContentHeader {
 public:
  std::optional<OptionalPaint> fill;
  std::optional<FillRule> fill_rule;
  std::optional<ShapeStroke> stroke;
  std::vector<CurveComponent> components;

  static constexpr ElementInfo info{"curve", "Curve",
                                    "A curve consisting of movements, lines, and Bézier "
                                    "segments.",
                                    "CurveElem", "visualize/curve"};
  static auto fields() {
    using E = CurveElem;
    return FieldList{
        Settable<&E::fill>{"fill",
                           "How to fill the curve.\n\nWhen setting a fill, the default stroke "
                           "disappears. To create a curve with both fill and stroke, you have "
                           "to configure both.",
                           [] { return OptionalPaint(); }},
        Settable<&E::fill_rule>{"fill-rule", "The drawing rule used to fill the curve.",
                                [] { return FillRule::NonZero; }},
        Settable<&E::stroke>{"stroke",
                             "How to stroke the curve. This can be: `{none}` to disable the "
                             "stroke; `{auto}` for a stroke of `{1pt}` black if and only if no "
                             "fill is given; or any kind of stroke.",
                             &shape_stroke_detail::default_auto,
                             fold_with<&shape_stroke_detail::fold_outside_in>},
        VariadicField<&E::components>{"components",
                                      "The components of the curve, in the form of moves, line "
                                      "and Bézier segment, and closes."},
    };
  }
  // The five components.
  static const Scope* scope();
  // The fields by their internal names (`fill_rule`).
  static std::string debug(const ContentHeader& c);
};

extern template const ElementRecord& element_record<CurveMove>();
extern template const ElementRecord& element_record<CurveLine>();
extern template const ElementRecord& element_record<CurveQuad>();
extern template const ElementRecord& element_record<CurveCubic>();
extern template const ElementRecord& element_record<CurveClose>();
extern template const ElementRecord& element_record<CurveElem>();

// A component's `relative` under the chain (own, else the innermost
// setting, else false); always false for a close.
bool curve_component_relative(const CurveComponent& c, const StyleChain& chain);
// A close's `mode` under the chain (own, else the innermost, else smooth).
CloseMode curve_close_mode(const CurveClose& c, const StyleChain& chain);

}  // namespace orvel::library
