// What the text decorations (underline, overline, strike) share: the
// stroke of field 0, which is auto or a stroke whose unset parts are
// inherited, with its cast, field type and fold; the offset of auto or a
// length; and `deco_stroke_in`, the folded stroke of any of the three
// elements along a style chain.
//
// Every decoration declares its stroke as
//   Settable<&E::stroke>{"stroke", docs, &auto_deco_stroke, fold_with<&fold_deco_stroke>}
// so that the element glue's lookup, get_or_style and materialize fold
// exactly as `deco_stroke_in` does. All of it is a pure function of its
// inputs; values are copied, never shared mutably.
#pragma once

#include <optional>
#include <string>

#include "orvel-library/foundations/element.h"
#include "orvel-library/visualize/stroke.h"

namespace orvel::library {

// The stroke of a decoration. Auto takes the text's paint and a thickness
// from the current font; a set stroke's unset parts come from outside.
struct DecoStroke {
  std::optional<LengthStroke> stroke;  // nothing: auto
  bool is_auto() const { return !stroke; }
};

inline DecoStroke auto_deco_stroke() { return {}; }

// Auto, or a length (the thickness), a colour, gradient or tiling (the
// paint), or a dictionary of stroke parts; other values fail naming length,
// color, gradient, tiling, dictionary, stroke and auto.
HintedResult<DecoStroke> cast_deco_stroke(Value v);
CastInfo deco_stroke_cast_info();

// An automatic inner or outer stroke leaves the inner one as it is;
// otherwise each unset part of the inner stroke takes the outer's part.
DecoStroke fold_deco_stroke(DecoStroke inner, const DecoStroke& outer);

// The folded field 0 of `element` along the chain, innermost first, then
// folded over `fallback`. A property of another type is a broken invariant.
DecoStroke deco_stroke_in(const StyleChain& chain, const ElementRecord& element,
                          DecoStroke fallback);

bool deco_stroke_eq(const DecoStroke& a, const DecoStroke& b);
// "Auto" or "Custom(Stroke { .. })".
std::string debug_deco_stroke(const DecoStroke& s);
// Auto, or the stroke value.
Value deco_stroke_to_value(const DecoStroke& s);
void hash_deco_stroke(DynHasher& h, const DecoStroke& s);

template <>
struct Cast<DecoStroke> {
  static bool accepts(const Value& v) {
    switch (v.kind()) {
      case ValueKind::Auto:
      case ValueKind::Length:
      case ValueKind::Color:
      case ValueKind::Gradient:
      case ValueKind::Tiling:
      case ValueKind::Dict:
        return true;
      default:
        return false;
    }
  }
  static HintedResult<DecoStroke> cast(Value v);
  static CastInfo describe() { return deco_stroke_cast_info(); }
};
template <>
struct FieldType<DecoStroke> {
  static Value to_value(const DecoStroke& s) { return deco_stroke_to_value(s); }
  static void hash(DynHasher& h, const DecoStroke& s) { hash_deco_stroke(h, s); }
  static bool eq(const DecoStroke& a, const DecoStroke& b) { return deco_stroke_eq(a, b); }
  static std::string debug(const DecoStroke& s) { return debug_deco_stroke(s); }
};

// The offset of a decoration from the baseline: auto reads it from the
// font's tables.
struct DecoOffset {
  std::optional<Length> v;  // nothing: auto
};

template <>
struct Cast<DecoOffset> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Auto) || v.is(ValueKind::Length); }
  static HintedResult<DecoOffset> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Length) + CastInfo::of(ValueKind::Auto); }
};
template <>
struct FieldType<DecoOffset> {
  static Value to_value(const DecoOffset& o) { return o.v ? Value::length(*o.v) : Value::auto_(); }
  static void hash(DynHasher& h, const DecoOffset& o) {
    h.write_u8(o.v ? 1 : 0);
    if (o.v) FieldType<Length>::hash(h, *o.v);
  }
  static bool eq(const DecoOffset& a, const DecoOffset& b) {
    return a.v.has_value() == b.v.has_value() && (!a.v || FieldType<Length>::eq(*a.v, *b.v));
  }
  static std::string debug(const DecoOffset& o) {
    return o.v ? "Custom(" + FieldType<Length>::debug(*o.v) + ")" : "Auto";
  }
};

}  // namespace orvel::library
