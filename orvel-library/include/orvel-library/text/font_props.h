// The value types of the text element's font properties: family lists
// (each family optionally limited to the characters a coverage names),
// weight, stretch, style and size, with their casts, their read-back values
// and their style-property behaviour.
//
// Family names are kept lower-cased. A FontList shares its storage, so the
// readers hand out copies by raising a count; the default list is made once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orvel-library/foundations/element.h"
#include "orvel-library/text/font_info.h"
#include "orvel-library/text/regex.h"

namespace orvel::library {

struct FontWeight {
  uint16_t v = 400;
  friend bool operator==(FontWeight, FontWeight) = default;
};
struct FontStretch {
  uint16_t v = 1000;  // thousandths of the normal width
  friend bool operator==(FontStretch, FontStretch) = default;
};

struct FontCoverage {
  enum class Kind : uint8_t { LatinInCjk, Regex };
  Kind kind = Kind::LatinInCjk;
  Rc<RegexRecord> regex;  // for Regex
};

struct FontFamily {
  Str name;  // lower-cased
  std::optional<FontCoverage> covers;
};

using FontList = EcoVec<FontFamily>;

// A text size; its em part is relative to the size outside it.
struct TextSize {
  Length v;
};

// ---- Casts ----

HintedResult<FontWeight> cast_font_weight(const Value& v);
HintedResult<FontStretch> cast_font_stretch(const Value& v);
HintedResult<FontStyle> cast_font_style(const Value& v);
// A string or symbol (the name), or a dictionary with "name" and an
// optional "covers".
HintedResult<FontFamily> cast_font_family(Value v);
// One family, or an array of them; an empty array is refused.
HintedResult<FontList> cast_font_list(Value v);
// Whether a regex may serve as a coverage: exactly one literal, the dot, a
// Unicode property class, \d \w \s or their negations, or one bracketed
// class spanning the whole pattern.
bool is_single_char_pattern(std::string_view pattern);

CastInfo font_weight_cast_info();
CastInfo font_style_cast_info();
CastInfo font_coverage_cast_info();

// ---- Back to values ----

// The name for 100, 200, ... 900, other weights as integers.
Value font_weight_into_value(FontWeight w);
Value font_family_into_value(const FontFamily& f);
// One family as itself, more as an array.
Value font_list_into_value(const FontList& list);

// The one-family list "libertinus serif", made once.
const FontList& default_font_list();

// The size as a fold: the inner size's em part taken of the outer size.
// Products and sums that are not numbers count as 0.
TextSize fold_text_size(TextSize inner, const TextSize& outer);

template <>
struct Cast<FontWeight> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Int) || v.is(ValueKind::Str); }
  static HintedResult<FontWeight> cast(Value v);
  static CastInfo describe() { return font_weight_cast_info(); }
};
template <>
struct Cast<FontStretch> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Ratio); }
  static HintedResult<FontStretch> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Ratio); }
};
template <>
struct Cast<FontStyle> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Str); }
  static HintedResult<FontStyle> cast(Value v);
  static CastInfo describe() { return font_style_cast_info(); }
};
template <>
struct Cast<FontList> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Str) || v.is(ValueKind::Symbol) || v.is(ValueKind::Dict) ||
           v.is(ValueKind::Array);
  }
  static HintedResult<FontList> cast(Value v);
  static CastInfo describe() {
    return CastInfo::of(ValueKind::Str) + CastInfo::of(ValueKind::Dict) +
           CastInfo::of(ValueKind::Array);
  }
};
template <>
struct Cast<TextSize> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Length); }
  static HintedResult<TextSize> cast(Value v) {
    if (!v.is(ValueKind::Length))
      return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Length), v));
    return TextSize{v.as_length()};
  }
  static CastInfo describe() { return CastInfo::of(ValueKind::Length); }
};

template <>
struct FieldType<FontWeight> {
  static Value to_value(FontWeight w) { return font_weight_into_value(w); }
  static void hash(DynHasher& h, FontWeight w) { h.write_u64(w.v); }
  static bool eq(FontWeight a, FontWeight b) { return a == b; }
  static std::string debug(FontWeight w) { return "FontWeight(" + std::to_string(w.v) + ")"; }
};
template <>
struct FieldType<FontStretch> {
  static Value to_value(FontStretch s) { return Value::ratio(Ratio{s.v / 1000.0}); }
  static void hash(DynHasher& h, FontStretch s) { h.write_u64(s.v); }
  static bool eq(FontStretch a, FontStretch b) { return a == b; }
  static std::string debug(FontStretch s) { return "FontStretch(" + std::to_string(s.v) + ")"; }
};
template <>
struct FieldType<FontStyle> {
  static Value to_value(FontStyle s);
  static void hash(DynHasher& h, FontStyle s) { h.write_u8(static_cast<uint8_t>(s)); }
  static bool eq(FontStyle a, FontStyle b) { return a == b; }
  static std::string debug(FontStyle s);
};
template <>
struct FieldType<FontList> {
  static Value to_value(const FontList& l) { return font_list_into_value(l); }
  static void hash(DynHasher& h, const FontList& l);
  static bool eq(const FontList& a, const FontList& b);
  // "FontList([FontFamily { name: \"x\", covers: None }])".
  static std::string debug(const FontList& l);
};
template <>
struct FieldType<TextSize> {
  static Value to_value(TextSize s) { return Value::length(s.v); }
  static void hash(DynHasher& h, TextSize s) { FieldType<Length>::hash(h, s.v); }
  static bool eq(TextSize a, TextSize b) { return FieldType<Length>::eq(a.v, b.v); }
  static std::string debug(TextSize s) { return "TextSize(" + FieldType<Length>::debug(s.v) + ")"; }
};

}  // namespace orvel::library
