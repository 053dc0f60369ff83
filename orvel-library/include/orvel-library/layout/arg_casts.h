// Argument casts shared by many elements' construct and set operations (the
// page, headings, images, outlines, cells, math attachments, captions):
// positive integers, auto-or-optional fills and contents, and the top or
// bottom alignment. Each take removes every named argument of its name in
// order, casts each, stops at the first failure (at that value's span) and
// otherwise keeps the last; positional arguments are never touched.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/property_types.h"

namespace orvel::library {

// An integer above zero.
struct PositiveInt {
  int64_t v = 1;
};
template <>
struct Cast<PositiveInt> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Int); }
  static HintedResult<PositiveInt> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Int); }
};
template <>
struct FieldType<PositiveInt> {
  static Value to_value(PositiveInt v) { return Value::integer(v.v); }
  static void hash(DynHasher& h, PositiveInt v) { h.write_u64(static_cast<uint64_t>(v.v)); }
  static bool eq(PositiveInt a, PositiveInt b) { return a.v == b.v; }
  static std::string debug(PositiveInt v) { return std::to_string(v.v); }
};

// Auto or an integer above zero (a heading's `level`).
template <>
struct Cast<Smart<PositiveInt>> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Auto) || v.is(ValueKind::Int); }
  static HintedResult<Smart<PositiveInt>> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Int) + CastInfo::of(ValueKind::Auto); }
};
template <>
struct FieldType<Smart<PositiveInt>> {
  static Value to_value(Smart<PositiveInt> v) {
    return v.custom ? Value::integer(v.custom->v) : Value::auto_();
  }
  static void hash(DynHasher& h, Smart<PositiveInt> v) {
    h.write_u64(v.custom ? 1 : 0);
    if (v.custom) h.write_u64(static_cast<uint64_t>(v.custom->v));
  }
  static bool eq(Smart<PositiveInt> a, Smart<PositiveInt> b) {
    return a.custom.has_value() == b.custom.has_value() && (!a.custom || a.custom->v == b.custom->v);
  }
  static std::string debug(Smart<PositiveInt> v) {
    return v.custom ? "Custom(" + std::to_string(v.custom->v) + ")" : "Auto";
  }
};

// None or content (none stays none, unlike the content cast, which makes it
// empty content).
using OptionalContent = std::optional<ContentValue>;
// None, or a string, symbol or content as content; otherwise the mismatch
// naming content and none.
HintedResult<OptionalContent> cast_content(Value v);
template <>
struct Cast<OptionalContent> {
  static bool accepts(const Value& v) { return Cast<ContentValue>::accepts(v); }
  static HintedResult<OptionalContent> cast(Value v);
  static CastInfo describe() {
    return CastInfo::of(ValueKind::Content) + CastInfo::of(ValueKind::None);
  }
};
template <>
struct FieldType<OptionalContent> {
  static Value to_value(const OptionalContent& v) { return v ? v->v : Value::none(); }
  static void hash(DynHasher& h, const OptionalContent& v);
  static bool eq(const OptionalContent& a, const OptionalContent& b);
  static std::string debug(const OptionalContent& v);
};

template <>
struct Cast<Smart<OptionalContent>> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Auto) || Cast<OptionalContent>::accepts(v);
  }
  static HintedResult<Smart<OptionalContent>> cast(Value v);
  static CastInfo describe() {
    return Cast<OptionalContent>::describe() + CastInfo::of(ValueKind::Auto);
  }
};
template <>
struct Cast<Smart<OptionalPaint>> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Auto) || Cast<OptionalPaint>::accepts(v);
  }
  static HintedResult<Smart<OptionalPaint>> cast(Value v);
  static CastInfo describe() {
    return Cast<OptionalPaint>::describe() + CastInfo::of(ValueKind::Auto);
  }
};

// Auto, else the custom value's form: for the smart fills and contents.
template <class T>
  requires std::is_same_v<T, OptionalContent> || std::is_same_v<T, OptionalPaint>
struct FieldType<Smart<T>> {
  static Value to_value(const Smart<T>& v) {
    return v.custom ? FieldType<T>::to_value(*v.custom) : Value::auto_();
  }
  static void hash(DynHasher& h, const Smart<T>& v) {
    h.write_u64(v.custom ? 1 : 0);
    if (v.custom) FieldType<T>::hash(h, *v.custom);
  }
  static bool eq(const Smart<T>& a, const Smart<T>& b) {
    if (!a.custom || !b.custom) return a.custom.has_value() == b.custom.has_value();
    return FieldType<T>::eq(*a.custom, *b.custom);
  }
  static std::string debug(const Smart<T>& v) {
    return v.custom ? "Custom(" + FieldType<T>::debug(*v.custom) + ")" : "Auto";
  }
};

SourceResult<std::optional<PositiveInt>> take_named_positive_int(Args& args, std::string_view name);
// The parameter `fill`.
SourceResult<std::optional<Smart<OptionalPaint>>> take_named_auto_fill(Args& args);
SourceResult<std::optional<Smart<OptionalContent>>> take_named_auto_optional_content(
    Args& args, std::string_view name);
SourceResult<std::optional<OptionalContent>> take_named_optional_content(Args& args,
                                                                         std::string_view name);

// `top` or `bottom` alone; any other alignment fails with "expected `top`
// or `bottom`, found <repr>".
HintedResult<VerticalAlignment> cast_top_bottom_alignment(Alignment a);

}  // namespace orvel::library
