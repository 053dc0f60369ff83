// The math style properties: the size level, alphabet variant, cramped,
// bold and italic settings and script scale that everything inside an
// equation is read through.
//
// Contract: the six are internal properties of the equation element
// (indices 6 to 11, after its fields); no field record names them, so the
// language can neither set nor read them. The size and alphabet functions,
// `bold`, `italic`, the equation layout and the math resolution write them,
// always with the types below, so the readers never meet another type (a
// mismatch is a broken invariant). Readers walk the chain, take the
// innermost property and allocate nothing. A size step makes a fresh style
// entry every time. The header of a math component is in math/header.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orvel-library/foundations/element.h"
#include "orvel-syntax/chars.h"

namespace orvel::library {

using syntax::MathClass;

// The four size levels, smallest first.
enum class MathSize : uint8_t { ScriptScript = 0, Script = 1, Text = 2, Display = 3 };
// Percentages of the text size, from the math font: script, script-script.
struct ScriptScale {
  int16_t script = 70;
  int16_t script_script = 50;
};
// The math alphabets the alphabet functions choose, stored as one byte
// (serif 0 to script 6); an unset variant is kept as no value at all.
enum class MathVariant : uint8_t {
  Serif,
  Fraktur,
  Sans,
  Monospace,
  DoubleStruck,
  Calligraphic,
  Script
};

// Indices of the internal equation properties, after its fields 0 to 5.
inline constexpr uint8_t kEquationMathSize = 6, kEquationMathVariant = 7, kEquationCramped = 8,
                         kEquationBoldField = 9, kEquationItalic = 10, kEquationScriptScale = 11;

template <>
struct FieldType<MathSize> {
  static Value to_value(MathSize s) { return Value::integer(static_cast<int64_t>(s)); }
  static void hash(DynHasher& h, MathSize s) { h.write_u8(static_cast<uint8_t>(s)); }
  static bool eq(MathSize a, MathSize b) { return a == b; }
  static std::string debug(MathSize s);
};
template <>
struct FieldType<ScriptScale> {
  static Value to_value(ScriptScale s);
  static void hash(DynHasher& h, ScriptScale s) {
    h.write_u64(static_cast<uint16_t>(s.script));
    h.write_u64(static_cast<uint16_t>(s.script_script));
  }
  static bool eq(ScriptScale a, ScriptScale b) {
    return a.script == b.script && a.script_script == b.script_script;
  }
  static std::string debug(ScriptScale s);
};
// The variant property: unset and none read alike, so the stored value is
// optional ("None", "Some(Fraktur)"; the alphabets print as Plain,
// Fraktur, SansSerif, Monospace, DoubleStruck, Chancery and Roundhand).
template <>
struct FieldType<std::optional<MathVariant>> {
  static Value to_value(std::optional<MathVariant> v);
  // Presence, then the variant, each a whole word.
  static void hash(DynHasher& h, std::optional<MathVariant> v) {
    h.write_u64(v ? 1 : 0);
    if (v) h.write_u64(static_cast<uint8_t>(*v));
  }
  static bool eq(std::optional<MathVariant> a, std::optional<MathVariant> b) { return a == b; }
  static std::string debug(std::optional<MathVariant> v);
};

// Each level with its stored property, or nothing when the chain sets none.
std::optional<MathSize> math_size_in(const StyleChain& chain);
// Text when unset.
MathSize math_size_or_text(const StyleChain& chain);
std::optional<MathVariant> math_variant_in(const StyleChain& chain);
bool math_cramped_in(const StyleChain& chain);
bool math_bold_in(const StyleChain& chain);
// Nothing is auto.
std::optional<bool> math_italic_in(const StyleChain& chain);
// 70 and 50 when unset.
ScriptScale math_script_scale_in(const StyleChain& chain);

// One level down from the chain's size: display to text, text to script,
// script and script-script to script-script; unset counts as text.
Style smaller_math_size_style(const StyleChain& chain);
// The level of scripts: display and text to script, script and
// script-script to script-script; unset counts as text.
Style script_math_size_style(const StyleChain& chain);
// The cramped property set to true.
Style cramped_math_style();

}  // namespace orvel::library
