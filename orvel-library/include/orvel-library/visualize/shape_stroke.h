// The stroke of a whole outline (polygon, curve, ellipse, circle): auto
// (the layout decides: a 1pt black line when nothing is filled), none, or
// a stroke whose parts may still be unset.
//
// Two folds exist. `fold_shape_stroke` is the plain one: auto or none on
// either side keeps the inner value. The ellipse, circle and curve fold
// each setting over the result of everything outside it instead, so that
// an auto or none hides every setting further out; `fold_outside_in` gives
// that result even though the style chain is walked innermost first (see
// `ShapeStroke::fold_state`).
#pragma once

#include <optional>
#include <string>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/smart.h"
#include "orvel-library/visualize/stroke.h"

namespace orvel::library {

// What the fold of an innermost-first walk has seen so far; never part of
// a value's identity (equality, hash, debug text or value ignore it).
namespace fold_state {
inline constexpr uint8_t kClosed = 1;     // nothing further out counts
inline constexpr uint8_t kDefault = 128;  // the field's default, which hides nothing
}  // namespace fold_state

struct ShapeStroke : Smart<std::optional<LengthStroke>> {
  uint8_t fold_state = 0;

  static ShapeStroke auto_() { return {}; }
  static ShapeStroke of(std::optional<LengthStroke> s) {
    ShapeStroke r;
    r.custom = std::move(s);
    return r;
  }
  bool is_none() const { return custom && !*custom; }
  const LengthStroke* stroke() const { return custom && *custom ? &**custom : nullptr; }
};

// Auto, or what an optional stroke accepts; other kinds fail naming
// length, color, gradient, tiling, dictionary, stroke, none, auto.
HintedResult<ShapeStroke> cast_shape_stroke(Value v);
// "stroke".
SourceResult<std::optional<ShapeStroke>> take_named_shape_stroke(Args& args);

// Inner over outer: auto or none on either side keeps the inner value; two
// strokes merge part by part.
ShapeStroke fold_shape_stroke(ShapeStroke inner, const ShapeStroke& outer);
// The chain's settings of the field folded innermost over outer, then over
// `fallback`.
ShapeStroke style_get_folded_shape_stroke(const StyleChain& chain, const ElementRecord& element,
                                          uint8_t field, ShapeStroke fallback);

namespace shape_stroke_detail {
// The fold of the fields whose settings fold outermost first, as a fold
// of an innermost-first walk: once the accumulated value is auto or none,
// or meets an auto or none further out, it is closed to the rest.
ShapeStroke fold_outside_in(ShapeStroke inner, const ShapeStroke& outer);
// The default auto of such a field, marked so that the last fold over it
// closes nothing.
ShapeStroke default_auto();
}  // namespace shape_stroke_detail

// "Auto", or "Custom(" the optional stroke's debug text ")".
std::string debug_smart_shape_stroke(const ShapeStroke& s);

template <>
struct Cast<ShapeStroke> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Auto) || Cast<std::optional<LengthStroke>>::accepts(v);
  }
  static HintedResult<ShapeStroke> cast(Value v);
  static CastInfo describe();
};
template <>
struct FieldType<ShapeStroke> {
  static Value to_value(const ShapeStroke& s);
  // Whether it is not auto, whether it is not none, then the stroke.
  static void hash(DynHasher& h, const ShapeStroke& s);
  static bool eq(const ShapeStroke& a, const ShapeStroke& b);
  static std::string debug(const ShapeStroke& s) { return debug_smart_shape_stroke(s); }
};

}  // namespace orvel::library
