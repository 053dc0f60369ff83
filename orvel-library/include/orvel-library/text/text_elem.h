// The text element: a run of characters, and the 33 properties that every
// run is set with (font, size, fill, language, OpenType settings, costs, ...).
//
// The element stores only its text (field 34). Every property is
// style-only: a `text` set rule writes it into a style list and layout reads
// it back through the style chain with the readers below, innermost first;
// the size, the costs, the features and the variations fold with the
// settings outside them. Field 33, `body`, is the content a call of `text`
// styles; it is taken by the constructor and never stored. Indexes 35 to 41
// are internal properties that only the engine writes (strong emphasis,
// emphasis, small capitals, ...); they have no field records.
//
// Readers may run on any thread; the shared defaults are made once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orvel-library/foundations/content.h"
#include "orvel-library/layout/dir.h"
#include "orvel-library/visualize/paint.h"
#include "orvel-library/text/feature_values.h"
#include "orvel-library/text/font_props.h"
#include "orvel-library/text/lang.h"
#include "orvel-library/text/opentype.h"

namespace orvel::library {

// ---- Value types of the smaller properties ----

using SmartBool = Smart<bool>;

// `cjk-latin-spacing`: auto, or none (no spacing).
struct CjkLatinSpacing {
  bool none = false;
};

// `fill`: a colour, gradient or tiling that is not relative to itself.
struct TextFill {
  Paint paint;
};

// `stroke`: none, or what a stroke accepts (a length, a paint or a
// dictionary), kept as given until strokes have their own type.
struct TextStroke {
  Value v;  // none for no stroke
};

// The outer pairs first, then the inner ones.
FontFeatures fold_font_features(FontFeatures inner, const FontFeatures& outer);
FontVariations fold_font_variations(FontVariations inner, const FontVariations& outer);

// ---- Internal properties ----

struct SpanOffset {
  uint64_t v = 0;
};
// The weight change of strong emphasis; every setting of the chain adds up.
struct WeightDelta {
  int64_t v = 0;
};
// Emphasis: every setting of the chain flips the style once more.
struct ItalicToggle {
  bool v = false;
};
enum class LetterCase : uint8_t { Lower, Upper };
struct TextCase {
  std::optional<LetterCase> v;
};
enum class Smallcaps : uint8_t { Minuscules, All };
struct SmallcapsMode {
  std::optional<Smallcaps> v;
};

HintedResult<TextDir> cast_text_dir(const Value& v);
HintedResult<SmartBool> cast_smart_bool(const Value& v);
HintedResult<CjkLatinSpacing> cast_cjk_latin_spacing(const Value& v);
// A paint relative to itself fails: text paints relative to its parent.
HintedResult<TextFill> cast_text_fill(const Value& v);
HintedResult<TextStroke> cast_text_stroke(Value v);

template <>
struct Cast<TextDir> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Auto) || Cast<Dir>::accepts(v); }
  static HintedResult<TextDir> cast(Value v);
  static CastInfo describe() { return Cast<Dir>::describe() + CastInfo::of(ValueKind::Auto); }
};
template <>
struct Cast<SmartBool> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Auto) || v.is(ValueKind::Bool); }
  static HintedResult<SmartBool> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Bool) + CastInfo::of(ValueKind::Auto); }
};
template <>
struct Cast<CjkLatinSpacing> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Auto) || v.is(ValueKind::None); }
  static HintedResult<CjkLatinSpacing> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::None) + CastInfo::of(ValueKind::Auto); }
};
template <>
struct Cast<TextFill> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Color) || v.is(ValueKind::Gradient) || v.is(ValueKind::Tiling);
  }
  static HintedResult<TextFill> cast(Value v);
  static CastInfo describe() {
    return CastInfo::of(ValueKind::Color) + CastInfo::of(ValueKind::Gradient) +
           CastInfo::of(ValueKind::Tiling);
  }
};
template <>
struct Cast<TextStroke> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::None) || v.is(ValueKind::Length) || Cast<TextFill>::accepts(v) ||
           v.is(ValueKind::Dict);
  }
  static HintedResult<TextStroke> cast(Value v);
  static CastInfo describe() {
    return CastInfo::of(ValueKind::None) + CastInfo::of(ValueKind::Length) +
           Cast<TextFill>::describe() + CastInfo::of(ValueKind::Dict);
  }
};

template <>
struct FieldType<TextDir> {
  static Value to_value(TextDir d) { return d.dir() ? dir_into_value(*d.dir()) : Value::auto_(); }
  static void hash(DynHasher& h, TextDir d) { hash_text_dir(d, h); }
  static bool eq(TextDir a, TextDir b) { return a == b; }
  static std::string debug(TextDir d) { return debug_text_dir(d); }
};
template <>
struct FieldType<SmartBool> {
  static Value to_value(SmartBool b) { return b.custom ? Value::boolean(*b.custom) : Value::auto_(); }
  static void hash(DynHasher& h, SmartBool b) {
    h.write_u8(b.custom ? 1 : 0);
    if (b.custom) h.write_u8(*b.custom ? 1 : 0);
  }
  static bool eq(SmartBool a, SmartBool b) { return a.custom == b.custom; }
  static std::string debug(SmartBool b) {
    if (!b.custom) return "Auto";
    return *b.custom ? "Custom(true)" : "Custom(false)";
  }
};
template <>
struct FieldType<CjkLatinSpacing> {
  static Value to_value(CjkLatinSpacing c) { return c.none ? Value() : Value::auto_(); }
  static void hash(DynHasher& h, CjkLatinSpacing c) { h.write_u8(c.none ? 1 : 0); }
  static bool eq(CjkLatinSpacing a, CjkLatinSpacing b) { return a.none == b.none; }
  static std::string debug(CjkLatinSpacing c) { return c.none ? "Custom(None)" : "Auto"; }
};
template <>
struct FieldType<TextFill> {
  static Value to_value(const TextFill& f) { return paint_to_value(f.paint); }
  static void hash(DynHasher& h, const TextFill& f) { hash_paint_dyn(f.paint, h); }
  static bool eq(const TextFill& a, const TextFill& b) { return paint_eq(a.paint, b.paint); }
  static std::string debug(const TextFill& f) { return debug_paint(f.paint); }
};
template <>
struct FieldType<TextStroke> {
  static Value to_value(const TextStroke& s) { return s.v; }
  static void hash(DynHasher& h, const TextStroke& s) { hash_value_dyn(h, s.v); }
  static bool eq(const TextStroke& a, const TextStroke& b);
  static std::string debug(const TextStroke& s);
};

template <>
struct FieldType<SpanOffset> {
  static Value to_value(SpanOffset s) { return Value::integer(static_cast<int64_t>(s.v)); }
  static void hash(DynHasher& h, SpanOffset s) { h.write_u64(s.v); }
  static bool eq(SpanOffset a, SpanOffset b) { return a.v == b.v; }
  static std::string debug(SpanOffset s) { return std::to_string(s.v); }
};
template <>
struct FieldType<WeightDelta> {
  static Value to_value(WeightDelta d) { return Value::integer(d.v); }
  static void hash(DynHasher& h, WeightDelta d) { h.write_u64(static_cast<uint64_t>(d.v)); }
  static bool eq(WeightDelta a, WeightDelta b) { return a.v == b.v; }
  static std::string debug(WeightDelta d) { return "WeightDelta(" + std::to_string(d.v) + ")"; }
};
template <>
struct FieldType<ItalicToggle> {
  static Value to_value(ItalicToggle t) { return Value::boolean(t.v); }
  static void hash(DynHasher& h, ItalicToggle t) { h.write_u8(t.v ? 1 : 0); }
  static bool eq(ItalicToggle a, ItalicToggle b) { return a.v == b.v; }
  static std::string debug(ItalicToggle t) { return t.v ? "ItalicToggle(true)" : "ItalicToggle(false)"; }
};
template <>
struct FieldType<TextCase> {
  static Value to_value(TextCase c);
  static void hash(DynHasher& h, TextCase c) {
    h.write_u8(c.v ? 1 : 0);
    if (c.v) h.write_u8(static_cast<uint8_t>(*c.v));
  }
  static bool eq(TextCase a, TextCase b) { return a.v == b.v; }
  static std::string debug(TextCase c);
};
template <>
struct FieldType<SmallcapsMode> {
  static Value to_value(SmallcapsMode m);
  static void hash(DynHasher& h, SmallcapsMode m) {
    h.write_u8(m.v ? 1 : 0);
    if (m.v) h.write_u8(static_cast<uint8_t>(*m.v));
  }
  static bool eq(SmallcapsMode a, SmallcapsMode b) { return a.v == b.v; }
  static std::string debug(SmallcapsMode m);
};

namespace text_field {
inline constexpr uint8_t kFont = 0, kFallback = 1, kStyle = 2, kWeight = 3, kStretch = 4,
                         kSize = 5, kFill = 6, kStroke = 7, kTracking = 8, kSpacing = 9,
                         kCjkLatinSpacing = 10, kBaseline = 11, kOverhang = 12, kTopEdge = 13,
                         kBottomEdge = 14, kLang = 15, kRegion = 16, kScript = 17, kDir = 18,
                         kHyphenate = 19, kCosts = 20, kKerning = 21, kAlternates = 22,
                         kStylisticSet = 23, kLigatures = 24, kDiscretionaryLigatures = 25,
                         kHistoricalLigatures = 26, kNumberType = 27, kNumberWidth = 28,
                         kSlashedZero = 29, kFractions = 30, kFeatures = 31, kVariations = 32,
                         kBody = 33, kText = 34;
// The internal properties.
inline constexpr uint8_t kSpanOffset = 35, kWeightDelta = 36, kItalicToggle = 37,
                         kDecorations = 38, kTextCase = 39, kSmallcapsMode = 40,
                         kScriptShift = 41;
}  // namespace text_field

class TextElem : public ContentHeader {
 public:
  Str text;

  static constexpr ElementInfo info{
      "text", "Text",
      "Customizes the look and layout of text in a variety of ways.\n\nA `text` set rule sets "
      "properties that all text below it inherits; a call with content applies them to that "
      "content alone.",
      "TextElem", "text/mod"};
  static auto fields() {
    using E = TextElem;
    return FieldList{
        StyleOnly<E, FontList>{"font", "A font family descriptor or a priority list of them.",
                               [] { return default_font_list(); }},
        StyleOnly<E, bool>{"fallback", "Whether to search all fonts when the list has no match.",
                           [] { return true; }},
        StyleOnly<E, FontStyle>{"style", "The desired font style.",
                                [] { return FontStyle::Normal; }},
        StyleOnly<E, FontWeight>{"weight", "The desired thickness of the font's glyphs.",
                                 [] { return FontWeight{400}; }},
        StyleOnly<E, FontStretch>{"stretch", "The desired width of the glyphs.",
                                  [] { return FontStretch{1000}; }},
        StyleOnly<E, TextSize>{"size", "The size of the glyphs.",
                               [] { return TextSize{Length::pt(11)}; }, fold_with<&fold_text_size>},
        StyleOnly<E, TextFill>{"fill", "The glyph fill paint.", [] { return TextFill{}; }},
        StyleOnly<E, TextStroke>{"stroke", "How to stroke the text.",
                                 [] { return TextStroke{}; }},
        StyleOnly<E, Length>{"tracking", "The amount of space between characters.",
                             [] { return Length{}; }},
        StyleOnly<E, Rel>{"spacing",
                          "The amount of space between words, relative to the font's space.",
                          [] { return Rel{{}, {1.0}}; }},
        StyleOnly<E, CjkLatinSpacing>{"cjk-latin-spacing",
                                      "Whether to space CJK and Latin characters apart.",
                                      [] { return CjkLatinSpacing{}; }},
        StyleOnly<E, Length>{"baseline", "An amount to shift the text's baseline by.",
                             [] { return Length{}; }},
        StyleOnly<E, bool>{"overhang",
                           "Whether certain glyphs may hang into the margin in justified text.",
                           [] { return true; }},
        StyleOnly<E, TopEdge>{"top-edge", "The top end of the conceptual frame around the text.",
                              [] { return TopEdge(TopEdgeMetric::CapHeight); }},
        StyleOnly<E, BottomEdge>{"bottom-edge",
                                 "The bottom end of the conceptual frame around the text.",
                                 [] { return BottomEdge(BottomEdgeMetric::Baseline); }},
        StyleOnly<E, Lang>{"lang", "An ISO 639-1/2/3 language code.", [] { return Lang{}; }},
        StyleOnly<E, OptRegion>{"region", "An ISO 3166-1 alpha-2 region code.",
                                [] { return OptRegion{}; }},
        StyleOnly<E, SmartScript>{"script", "The OpenType writing script.",
                                  [] { return SmartScript::auto_(); }},
        StyleOnly<E, TextDir>{"dir", "The dominant direction for text and inline objects.",
                              [] { return TextDir(); }},
        StyleOnly<E, SmartBool>{"hyphenate", "Whether to hyphenate text to improve line breaking.",
                                [] { return SmartBool::auto_(); }},
        StyleOnly<E, Costs>{"costs", "The costs of hyphens, runts, widows and orphans.",
                            [] { return Costs{}; }, fold_with<&fold_costs>},
        StyleOnly<E, bool>{"kerning", "Whether to apply kerning.", [] { return true; }},
        StyleOnly<E, Alternates>{"alternates", "Which stylistic alternate to use.",
                                 [] { return Alternates{}; }},
        StyleOnly<E, StylisticSets>{"stylistic-set", "Which stylistic sets to apply.",
                                    [] { return StylisticSets{}; }},
        StyleOnly<E, bool>{"ligatures", "Whether standard ligatures are active.",
                           [] { return true; }},
        StyleOnly<E, bool>{"discretionary-ligatures", "Whether ligatures that should be used "
                           "sparingly are active.", [] { return false; }},
        StyleOnly<E, bool>{"historical-ligatures", "Whether historical ligatures are active.",
                           [] { return false; }},
        StyleOnly<E, SmartNumberType>{"number-type", "Which kind of numbers and figures to use.",
                                      [] { return SmartNumberType::auto_(); }},
        StyleOnly<E, SmartNumberWidth>{"number-width", "The width of numbers and figures.",
                                       [] { return SmartNumberWidth::auto_(); }},
        StyleOnly<E, bool>{"slashed-zero", "Whether to have a slash through the zero glyph.",
                           [] { return false; }},
        StyleOnly<E, bool>{"fractions", "Whether to turn numbers into fractions.",
                           [] { return false; }},
        StyleOnly<E, FontFeatures>{"features", "Raw OpenType features to apply.",
                                   [] { return FontFeatures{}; }, fold_with<&fold_font_features>},
        StyleOnly<E, FontVariations>{"variations", "Raw OpenType variation axis values.",
                                     [] { return FontVariations{}; }, fold_with<&fold_font_variations>},
        External<E, ContentValue>{"body", "Content in which all text is styled as given.",
                                  [] { return ContentValue{empty_content()}; }},
        Required<&E::text>{"text", "The text."},
    };
  }
  static void plain_text(const ContentRef& c, std::string& out);

  // The 34 names of fields 0 to 32 and `text`; `body` is none.
  static std::optional<uint8_t> field_id(std::string_view name);
  // One property per given field, in field order; `size` and `fill` may
  // also be given positionally.
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
  // The set rule's properties applied to the body.
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  // "Text(Hi)".
  static std::string debug(const ContentHeader& c);
  // "[Hi]".
  static std::string repr(const ContentHeader& c);
};
extern template const ElementRecord& element_record<TextElem>();

// Appends the text of a text or symbol element; other content adds nothing.
void text_plain_text(const ContentRef& c, std::string& out);

// A property of the text element: field `field`, holding `value`.
template <class T>
Property text_property(uint8_t field, T value) {
  Property p;
  p.element = &element_record<TextElem>();
  p.field = field;
  p.value = Rc<PropertyValue>(make_rc<TypedProperty<T>>(std::move(value)));
  return p;
}

// The innermost setting of a text property as type T, or nothing; a setting
// of another type stops with style_value_type_mismatch.
const PropertyValue* find_text_property(const StyleChain& chain, uint8_t field);
template <class T>
const T* text_property_in(const StyleChain& chain, uint8_t field) {
  const PropertyValue* pv = find_text_property(chain, field);
  if (!pv) return nullptr;
  if (pv->type_id() != TypedProperty<T>::id())
    style_value_type_mismatch(element_record<TextElem>(), field, *pv);
  return static_cast<const T*>(pv->as_opaque());
}
// The innermost setting, else `fallback`.
template <class T>
T text_get(const StyleChain& chain, uint8_t field, T fallback) {
  const T* v = text_property_in<T>(chain, field);
  return v ? *v : fallback;
}

// ---- Readers ----

// The resolved size (absolute units): each em part taken of the size
// outside it, 11pt at the end of the chain.
double text_size_in(const StyleChain& chain);
Costs text_costs_in(const StyleChain& chain);
// The outermost setting's pairs first, the innermost's last.
FontFeatures text_features_in(const StyleChain& chain);
FontVariations text_variations_in(const StyleChain& chain);
FontList text_font_in(const StyleChain& chain);
Paint text_fill_in(const StyleChain& chain);
// None when no stroke is set.
Value text_stroke_in(const StyleChain& chain);

}  // namespace orvel::library
