// Cancel marks: a diagonal line, or two crossing ones, over a part of an
// equation.
//
// `length` is relative to the diagonal of the cancelled content (100% +
// 0.3em unless set); `inverted` flips the line along the y-axis and
// `cross` draws both lines, overriding `inverted` (both false unless set);
// `angle` is auto (along the rising diagonal), a fixed angle clockwise from
// the y-axis, or a function from the default angle to one; `stroke` folds
// over the set rules' strokes and a default of thickness 0.05em with every
// other part unset. Math-only.
#pragma once

#include <variant>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/smart.h"
#include "orvel-library/visualize/stroke_fields.h"

namespace orvel::library::math {

// How a cancel line is rotated when it is not auto: by a fixed angle, or
// by what a function makes of the default angle.
class CancelRotation {
 public:
  static CancelRotation of_angle(Angle a) { return CancelRotation(a); }
  // `f` is a function value.
  static CancelRotation of_func(Value f) { return CancelRotation(std::move(f)); }

  bool is_angle() const { return std::holds_alternative<Angle>(v_); }
  Angle angle() const { return std::get<Angle>(v_); }
  const Value& func() const { return std::get<Value>(v_); }

 private:
  explicit CancelRotation(Angle a) : v_(a) {}
  explicit CancelRotation(Value f) : v_(std::move(f)) {}
  std::variant<Angle, Value> v_;
};

}  // namespace orvel::library::math

namespace orvel::library {

// Auto; an angle; a function, a type (its constructor) or a symbol (its
// function), with the errors of that conversion; otherwise the mismatch
// over angle, function and auto.
template <>
struct Cast<Smart<math::CancelRotation>> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Auto) || v.is(ValueKind::Angle) || v.is(ValueKind::Func) ||
           v.is(ValueKind::Type) || v.is(ValueKind::Symbol);
  }
  static HintedResult<Smart<math::CancelRotation>> cast(Value v);
  static CastInfo describe() {
    return CastInfo::of(ValueKind::Angle) + CastInfo::of(ValueKind::Func) +
           CastInfo::of(ValueKind::Auto);
  }
};
// Read back as auto, the angle or the function; debug text "Auto",
// "Custom(Angle(45deg))" or "Custom(Func(...))".
template <>
struct FieldType<Smart<math::CancelRotation>> {
  static Value to_value(const Smart<math::CancelRotation>& v);
  static void hash(DynHasher& h, const Smart<math::CancelRotation>& v);
  static bool eq(const Smart<math::CancelRotation>& a, const Smart<math::CancelRotation>& b);
  static std::string debug(const Smart<math::CancelRotation>& v);
};

}  // namespace orvel::library

namespace orvel::library::math {

class CancelElem : public ContentHeader {
 public:
  ContentValue body;
  std::optional<Rel> length;
  std::optional<bool> inverted;
  std::optional<bool> cross;
  std::optional<Smart<CancelRotation>> angle;
  std::optional<LengthStroke> stroke;

  static constexpr ElementInfo info{
      "cancel", "Cancel",
      "Displays a diagonal line over a part of an equation.\n\nThis is commonly used to show "
      "the elimination of a term.",
      "CancelElem", "math/cancel"};
  static auto fields() {
    using E = CancelElem;
    return FieldList{
        Required<&E::body>{"body", "The content over which the line should be placed."},
        Settable<&E::length>{
            "length",
            "The length of the line, relative to the length of the diagonal spanning the whole "
            "element being \"cancelled\". A value of `{100%}` would then have the line span "
            "precisely the element's diagonal.",
            [] { return Rel{Length{0, 0.3}, Ratio{1.0}}; }},
        Settable<&E::inverted>{
            "inverted",
            "Whether the cancel line should be inverted (flipped along the y-axis). For the "
            "default angle setting, inverted means the cancel line points to the top left "
            "instead of top right.",
            [] { return false; }},
        Settable<&E::cross>{
            "cross",
            "Whether two opposing cancel lines should be drawn, forming a cross over the "
            "element. Overrides `inverted`.",
            [] { return false; }},
        Settable<&E::angle>{
            "angle",
            "How much to rotate the cancel line.\n\n- If given an angle, the line is rotated by "
            "that angle clockwise with respect to the y-axis.\n- If `{auto}`, the line assumes "
            "the default angle; that is, along the rising diagonal of the content box.\n- If "
            "given a function `angle => angle`, the line is rotated, with respect to the "
            "y-axis, by the angle returned by that function. The function receives the default "
            "angle as its argument.",
            [] { return Smart<CancelRotation>::auto_(); }},
        Settable<&E::stroke>{"stroke", "How to stroke the cancel line.", &default_stroke,
                             fold_with<&fold_stroke<Length>>},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::MathOnly};

 private:
  static LengthStroke default_stroke() {
    LengthStroke s;
    s.thickness = Smart<Length>::of(Length{0, 0.05});
    return s;
  }
};

// Every named "angle" removed and cast in turn; the last one counts.
SourceResult<std::optional<Smart<CancelRotation>>> take_named_cancel_rotation(Args& args);

}  // namespace orvel::library::math

namespace orvel::library {

extern template const ElementRecord& element_record<math::CancelElem>();

}  // namespace orvel::library
