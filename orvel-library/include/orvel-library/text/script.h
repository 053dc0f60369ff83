// Subscripts and superscripts: elements that carry settings only.
//
// Their paged show rule turns an element into its body with one
// ShiftSettings on the text element's internal `script_shift` property;
// inline layout then uses the font's own "subs" or "sups" glyphs when they
// cover the whole run and `typographic` is on, and otherwise draws ordinary
// glyphs smaller and shifted. The property never folds: a text run takes
// the innermost setting alone, so a subscript inside a superscript is a
// plain subscript.
#pragma once

#include <optional>
#include <string>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/sides.h"
#include "orvel-library/text/decoration.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::library {

enum class ShiftKind : uint8_t { Sub, Super };

// Em values are of the surrounding font size; an absent one means that the
// font's script metrics (or their fallbacks) decide.
struct ShiftSettings {
  bool typographic = true;
  std::optional<double> shift;  // upward
  std::optional<double> size;
  ShiftKind kind = ShiftKind::Sub;
  friend bool operator==(const ShiftSettings&, const ShiftSettings&) = default;
};

// The `script_shift` property's value.
struct ScriptShift {
  std::optional<ShiftSettings> v;
};
template <>
struct FieldType<ScriptShift> {
  static Value to_value(const ScriptShift& s);
  static void hash(DynHasher& h, const ScriptShift& s);
  static bool eq(const ScriptShift& a, const ScriptShift& b) { return a.v == b.v; }
  static std::string debug(const ScriptShift& s);
};

// A script's glyph size: auto, or a length (an em value is of the
// surrounding text). A property type of its own.
using SmartTextSize = Smart<TextSize>;
template <>
struct Cast<SmartTextSize> {
  static bool accepts(const Value& v) { return Cast<DecoOffset>::accepts(v); }
  static HintedResult<SmartTextSize> cast(Value v);
  static CastInfo describe() { return Cast<DecoOffset>::describe(); }
};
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

// `sub` and `super`: one declaration, the kind choosing the texts.
template <ShiftKind K>
class ShiftElem : public ContentHeader {
 public:
  std::optional<bool> typographic;
  std::optional<DecoOffset> baseline;
  std::optional<SmartTextSize> size;
  ContentValue body;

  static constexpr bool kSub = K == ShiftKind::Sub;
  static constexpr ElementInfo info =
      kSub ? ElementInfo{"sub", "Subscript",
                         "Renders text in subscript.\n\nThe text is rendered smaller and its "
                         "baseline is lowered.",
                         "SubElem", "text/shift"}
           : ElementInfo{"super", "Superscript",
                         "Renders text in superscript.\n\nThe text is rendered smaller and its "
                         "baseline is raised.",
                         "SuperElem", "text/shift"};
  static auto fields() {
    using E = ShiftElem;
    return FieldList{
        Settable<&E::typographic>{
            "typographic",
            kSub ? "Whether to use subscript glyphs from the font if available.\n\nThe font's "
                   "glyphs are used only when they exist for every character of the run; "
                   "otherwise they are synthesized from ordinary glyphs."
                 : "Whether to use superscript glyphs from the font if available.\n\nThe "
                   "font's glyphs are used only when they exist for every character of the run; "
                   "otherwise they are synthesized from ordinary glyphs.",
            [] { return true; }},
        Settable<&E::baseline>{
            "baseline",
            kSub ? "The downward baseline shift for synthesized subscripts.\n\nAuto takes the "
                   "font's subscript offset, or 0.2em. Has no effect when the font's glyphs are "
                   "used."
                 : "The downward baseline shift for synthesized superscripts.\n\nAuto takes "
                   "the font's superscript offset, or -0.5em. Has no effect when the font's "
                   "glyphs are used.",
            [] { return DecoOffset{}; }},
        Settable<&E::size>{
            "size",
            kSub ? "The font size for synthesized subscripts.\n\nAuto takes the font's "
                   "subscript size, or 0.6em. Has no effect when the font's glyphs are used."
                 : "The font size for synthesized superscripts.\n\nAuto takes the font's "
                   "superscript size, or 0.6em. Has no effect when the font's glyphs are used.",
            [] { return SmartTextSize::auto_(); }},
        Required<&E::body>{"body", kSub ? "The text to display in subscript."
                                        : "The text to display in superscript."},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Tagged};
};
using SubElem = ShiftElem<ShiftKind::Sub>;
using SuperElem = ShiftElem<ShiftKind::Super>;
extern template const ElementRecord& element_record<SubElem>();
extern template const ElementRecord& element_record<SuperElem>();

// The settings at a font size of `font_size` (absolute units): a baseline
// becomes an upward shift in em, a size an em factor; a quotient that is
// not finite (a zero font size) counts 0.
ShiftSettings shift_settings(bool typographic, DecoOffset baseline, SmartTextSize size,
                             ShiftKind kind, double font_size);
// The element's fields read through the chain, at the chain's text size.
template <ShiftKind K>
ShiftSettings resolve_shift_settings(const ShiftElem<K>& elem, const StyleChain& chain);

// The body with `script_shift` set to the settings, in front of the
// body's own styles.
Value apply_script_shift(Value body, const ShiftSettings& settings);
// The innermost `script_shift` setting of the chain.
std::optional<ShiftSettings> text_script_shift_in(const StyleChain& chain);

}  // namespace orvel::library
