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
#include "orvel-library/text/smart_length.h"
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

class SubElem : public ContentHeader {
 public:
  std::optional<bool> typographic;
  std::optional<SmartLength> baseline;
  std::optional<SmartTextSize> size;
  ContentValue body;

  static constexpr ElementInfo info{
      "sub", "Subscript",
      "Renders text in subscript.\n\nThe text is rendered smaller and its baseline is "
      "lowered.",
      "SubElem", "text/shift"};
  static auto fields() {
    using E = SubElem;
    return std::tuple{
        Settable<&E::typographic>{
            "typographic",
            "Whether to use subscript glyphs from the font if available.\n\nThe font's "
            "glyphs are used only when they exist for every character of the run; otherwise "
            "they are synthesized from ordinary glyphs.",
            [] { return true; }},
        Settable<&E::baseline>{
            "baseline",
            "The downward baseline shift for synthesized subscripts.\n\nAuto takes the font's "
            "subscript offset, or 0.2em. Has no effect when the font's glyphs are used.",
            [] { return SmartLength::auto_(); }},
        Settable<&E::size>{
            "size",
            "The font size for synthesized subscripts.\n\nAuto takes the font's subscript "
            "size, or 0.6em. Has no effect when the font's glyphs are used.",
            [] { return SmartTextSize::auto_(); }},
        Required<&E::body>{"body", "The text to display in subscript."},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Tagged};
};
extern template const ElementRecord& element_record<SubElem>();

class SuperElem : public ContentHeader {
 public:
  std::optional<bool> typographic;
  std::optional<SmartLength> baseline;
  std::optional<SmartTextSize> size;
  ContentValue body;

  static constexpr ElementInfo info{
      "super", "Superscript",
      "Renders text in superscript.\n\nThe text is rendered smaller and its baseline is "
      "raised.",
      "SuperElem", "text/shift"};
  static auto fields() {
    using E = SuperElem;
    return std::tuple{
        Settable<&E::typographic>{
            "typographic",
            "Whether to use superscript glyphs from the font if available.\n\nThe font's "
            "glyphs are used only when they exist for every character of the run; otherwise "
            "they are synthesized from ordinary glyphs.",
            [] { return true; }},
        Settable<&E::baseline>{
            "baseline",
            "The downward baseline shift for synthesized superscripts.\n\nAuto takes the "
            "font's superscript offset, or -0.5em. Has no effect when the font's glyphs are "
            "used.",
            [] { return SmartLength::auto_(); }},
        Settable<&E::size>{
            "size",
            "The font size for synthesized superscripts.\n\nAuto takes the font's superscript "
            "size, or 0.6em. Has no effect when the font's glyphs are used.",
            [] { return SmartTextSize::auto_(); }},
        Required<&E::body>{"body", "The text to display in superscript."},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Tagged};
};
extern template const ElementRecord& element_record<SuperElem>();

// The settings at a font size of `font_size` (absolute units): a baseline
// becomes an upward shift in em, a size an em factor; a quotient that is
// not finite (a zero font size) counts 0.
ShiftSettings shift_settings(bool typographic, SmartLength baseline, SmartTextSize size,
                             ShiftKind kind, double font_size);
// The element's fields read through the chain, at the chain's text size.
ShiftSettings resolve_shift_settings(const SubElem& elem, const StyleChain& chain);
ShiftSettings resolve_shift_settings(const SuperElem& elem, const StyleChain& chain);

// The body with `script_shift` set to the settings, in front of the
// body's own styles.
Value apply_script_shift(Value body, const ShiftSettings& settings);
// The innermost `script_shift` setting of the chain.
std::optional<ShiftSettings> text_script_shift_in(const StyleChain& chain);

}  // namespace orvel::library
