// The casts and stored-property glue (Cast<T>, FieldType<T>) of the layout
// field value types that element declarations name directly: spacings,
// auto-or-relative lengths, optional paints and alignments. A set rule boxes
// each behind TypedProperty<T>, whose type identity is T's alone, so a read
// that expects T never takes another type's value.
#pragma once

#include <optional>
#include <string>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/align.h"
#include "orvel-library/layout/sides.h"
#include "orvel-library/visualize/paint.h"

namespace orvel::library {

// A fraction; for a relative amount the simplest kind that holds it: a
// length when the ratio is zero (0pt when everything is), a ratio when the
// length is zero, otherwise a relative length.
Value spacing_to_value(const Spacing& s);
void hash_spacing(DynHasher& h, const Spacing& s);

template <>
struct Cast<Spacing> {
  static bool accepts(const Value& v) { return Cast<Rel>::accepts(v) || v.is(ValueKind::Fraction); }
  static HintedResult<Spacing> cast(Value v);
  static CastInfo describe() {
    return CastInfo::of(ValueKind::Relative) + CastInfo::of(ValueKind::Fraction);
  }
};
template <>
struct FieldType<Spacing> {
  static Value to_value(const Spacing& v) { return spacing_to_value(v); }
  static void hash(DynHasher& h, const Spacing& v) { hash_spacing(h, v); }
  static bool eq(const Spacing& a, const Spacing& b) { return a == b; }
  static std::string debug(const Spacing& v) { return debug_spacing(v); }
};

template <>
struct Cast<Smart<Spacing>> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Auto) || Cast<Spacing>::accepts(v); }
  static HintedResult<Smart<Spacing>> cast(Value v);
  static CastInfo describe() { return Cast<Spacing>::describe() + CastInfo::of(ValueKind::Auto); }
};
template <>
struct FieldType<Smart<Spacing>> {
  static Value to_value(const Smart<Spacing>& v) {
    return v.custom ? spacing_to_value(*v.custom) : Value::auto_();
  }
  static void hash(DynHasher& h, const Smart<Spacing>& v) { hash_smart_spacing(h, v); }
  static bool eq(const Smart<Spacing>& a, const Smart<Spacing>& b) { return a.custom == b.custom; }
  static std::string debug(const Smart<Spacing>& v) { return debug_smart_spacing(v); }
};

template <>
struct Cast<Smart<Rel>> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Auto) || Cast<Rel>::accepts(v); }
  static HintedResult<Smart<Rel>> cast(Value v);
  static CastInfo describe() {
    return CastInfo::of(ValueKind::Relative) + CastInfo::of(ValueKind::Auto);
  }
};
template <>
struct FieldType<Smart<Rel>> {
  // Always the relative-length form, even with a zero ratio or length.
  static Value to_value(const Smart<Rel>& v) {
    return v.custom ? Value::relative(*v.custom) : Value::auto_();
  }
  static void hash(DynHasher& h, const Smart<Rel>& v) {
    h.write_u64(v.custom ? 1 : 0);
    if (v.custom) FieldType<Rel>::hash(h, *v.custom);
  }
  static bool eq(const Smart<Rel>& a, const Smart<Rel>& b) {
    if (!a.custom || !b.custom) return a.custom.has_value() == b.custom.has_value();
    return rel_eq(*a.custom, *b.custom);
  }
  static std::string debug(const Smart<Rel>& v) { return debug_smart_rel(v); }
};

// None or a paint.
using OptionalPaint = std::optional<Paint>;
template <>
struct Cast<OptionalPaint> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::None) || v.is(ValueKind::Color) || v.is(ValueKind::Gradient) ||
           v.is(ValueKind::Tiling);
  }
  static HintedResult<OptionalPaint> cast(Value v);
  static CastInfo describe() {
    return CastInfo::of(ValueKind::Color) + CastInfo::of(ValueKind::Gradient) +
           CastInfo::of(ValueKind::Tiling) + CastInfo::of(ValueKind::None);
  }
};
template <>
struct FieldType<OptionalPaint> {
  static Value to_value(const OptionalPaint& v) { return v ? paint_to_value(*v) : Value::none(); }
  static void hash(DynHasher& h, const OptionalPaint& v) {
    h.write_u64(v ? 1 : 0);
    if (v) hash_paint_dyn(*v, h);
  }
  static bool eq(const OptionalPaint& a, const OptionalPaint& b) {
    if (!a || !b) return a.has_value() == b.has_value();
    return paint_eq(*a, *b);
  }
  static std::string debug(const OptionalPaint& v) {
    return v ? "Some(" + debug_paint(*v) + ")" : "None";
  }
};

template <>
struct FieldType<Alignment> {
  static Value to_value(Alignment v) { return alignment_into_value(v); }
  static void hash(DynHasher& h, Alignment v) {
    h.write_u64(static_cast<uint64_t>(v.kind));
    if (v.x()) h.write_u64(static_cast<uint64_t>(*v.x()));
    if (v.y()) h.write_u64(static_cast<uint64_t>(*v.y()));
  }
  static bool eq(Alignment a, Alignment b) { return a == b; }
  static std::string debug(Alignment v) { return alignment_debug(v); }
};

}  // namespace orvel::library

namespace orvel::library {

// One property entry of `element`'s field holding `value` boxed as T.
template <class T>
Style make_property(const ElementRecord& element, uint8_t field, T value, SpanBits span) {
  Property p;
  p.element = &element;
  p.field = field;
  p.value = Rc<PropertyValue>(make_rc<TypedProperty<T>>(std::move(value)));
  p.span = span;
  return Style(std::move(p));
}

// The innermost property of the field as T, or nothing; a property of
// another type stops with style_value_type_mismatch.
template <class T>
const T* style_find_typed(const StyleChain& chain, const ElementRecord& element, uint8_t field) {
  const PropertyValue* pv = chain.find(&element, field);
  if (!pv) return nullptr;
  if (pv->type_id() != TypedProperty<T>::id()) style_value_type_mismatch(element, field, *pv);
  return static_cast<const T*>(pv->as_opaque());
}

}  // namespace orvel::library
