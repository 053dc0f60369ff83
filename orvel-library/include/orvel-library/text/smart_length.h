// Auto-or-length settings of the text elements (a decoration's offset, a
// script's baseline and size) as field value types, and the named-argument
// take that reads one.
#pragma once

#include <string>
#include <string_view>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/sides.h"
#include "orvel-library/text/font_props.h"

namespace orvel::library {

using SmartLength = Smart<Length>;
using SmartTextSize = Smart<TextSize>;

// Every named argument `name` removed, the last one winning, cast to auto or
// a length; the cast error lists length and auto.
SourceResult<std::optional<SmartLength>> take_named_auto_length(Args& args, std::string_view name);

template <>
struct Cast<SmartLength> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Auto) || v.is(ValueKind::Length); }
  static HintedResult<SmartLength> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Length) + CastInfo::of(ValueKind::Auto); }
};
template <>
struct Cast<SmartTextSize> {
  static bool accepts(const Value& v) { return Cast<SmartLength>::accepts(v); }
  static HintedResult<SmartTextSize> cast(Value v);
  static CastInfo describe() { return Cast<SmartLength>::describe(); }
};

template <>
struct FieldType<SmartLength> {
  static Value to_value(const SmartLength& s) {
    return s.custom ? Value::length(*s.custom) : Value::auto_();
  }
  static void hash(DynHasher& h, const SmartLength& s) {
    h.write_u8(s.custom ? 1 : 0);
    if (s.custom) FieldType<Length>::hash(h, *s.custom);
  }
  static bool eq(const SmartLength& a, const SmartLength& b) {
    if (!a.custom || !b.custom) return a.custom.has_value() == b.custom.has_value();
    return FieldType<Length>::eq(*a.custom, *b.custom);
  }
  static std::string debug(const SmartLength& s) {
    return s.custom ? "Custom(" + FieldType<Length>::debug(*s.custom) + ")" : "Auto";
  }
};
// A property of its own type: the box's identity differs from SmartLength's.
template <>
struct FieldType<SmartTextSize> {
  static Value to_value(const SmartTextSize& s) {
    return s.custom ? Value::length(s.custom->v) : Value::auto_();
  }
  static void hash(DynHasher& h, const SmartTextSize& s) {
    h.write_u8(s.custom ? 1 : 0);
    if (s.custom) FieldType<TextSize>::hash(h, *s.custom);
  }
  static bool eq(const SmartTextSize& a, const SmartTextSize& b) {
    if (!a.custom || !b.custom) return a.custom.has_value() == b.custom.has_value();
    return FieldType<TextSize>::eq(*a.custom, *b.custom);
  }
  static std::string debug(const SmartTextSize& s) {
    return s.custom ? "Custom(" + FieldType<TextSize>::debug(*s.custom) + ")" : "Auto";
  }
};

}  // namespace orvel::library
