// The writing-system properties of text: the language (ISO 639, two or
// three letters, lower case), the optional region (ISO 3166-1 alpha-2,
// upper case) and the script (ISO 15924 or "math", lower case, or auto).
// Only length and ASCII-ness are checked; whether a code is registered is
// not. Each is a few bytes, copied as a value.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/sides.h"

namespace orvel::library {

struct Lang {
  std::array<char, 3> code = {'e', 'n', ' '};
  uint8_t len = 2;
  std::string_view text() const { return {code.data(), len}; }
  friend bool operator==(const Lang&, const Lang&) = default;
};

struct Region {
  std::array<char, 2> code = {' ', ' '};
  std::string_view text() const { return {code.data(), 2}; }
  friend bool operator==(const Region&, const Region&) = default;
};

struct WritingScript {
  std::array<char, 4> code = {' ', ' ', ' ', ' '};
  uint8_t len = 3;
  std::string_view text() const { return {code.data(), len}; }
  friend bool operator==(const WritingScript&, const WritingScript&) = default;
};

using OptRegion = std::optional<Region>;
using SmartScript = Smart<WritingScript>;

HintedResult<Lang> cast_lang(Value v);
HintedResult<OptRegion> cast_region(Value v);
HintedResult<SmartScript> cast_script(Value v);

template <>
struct Cast<Lang> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Str) || v.is(ValueKind::Symbol); }
  static HintedResult<Lang> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Str); }
};
template <>
struct Cast<OptRegion> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Str) || v.is(ValueKind::Symbol) || v.is(ValueKind::None);
  }
  static HintedResult<OptRegion> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Str) + CastInfo::of(ValueKind::None); }
};
template <>
struct Cast<SmartScript> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Str) || v.is(ValueKind::Symbol) || v.is(ValueKind::Auto);
  }
  static HintedResult<SmartScript> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Str) + CastInfo::of(ValueKind::Auto); }
};

template <>
struct FieldType<Lang> {
  // Out of line: inlined into a default value's temporary, gcc took the
  // long-text branch of the string constructor for reachable and warned of
  // a copy past the code's few bytes.
  static Value to_value(const Lang& l);
  static void hash(DynHasher& h, const Lang& l);
  static bool eq(const Lang& a, const Lang& b) { return a == b; }
  // "Lang([101, 110, 32], 2)".
  static std::string debug(const Lang& l);
};
template <>
struct FieldType<OptRegion> {
  static Value to_value(const OptRegion& r) { return r ? Value::str(Str(r->text())) : Value(); }
  static void hash(DynHasher& h, const OptRegion& r);
  static bool eq(const OptRegion& a, const OptRegion& b) { return a == b; }
  // "None" or "Some(Region([68, 69]))".
  static std::string debug(const OptRegion& r);
};
template <>
struct FieldType<SmartScript> {
  static Value to_value(const SmartScript& s) {
    return s.custom ? Value::str(Str(s.custom->text())) : Value::auto_();
  }
  static void hash(DynHasher& h, const SmartScript& s);
  static bool eq(const SmartScript& a, const SmartScript& b) { return a.custom == b.custom; }
  // "Auto" or "Custom(WritingScript([109, 97, 116, 104], 4))".
  static std::string debug(const SmartScript& s);
};

}  // namespace orvel::library
