// Font-relative lengths measured against the style chain: the current font
// size (shrunk at the script levels of an equation), em values and whole
// lengths. The equation layout sets two internal properties of the
// equation element that these read: the math size and the script scale.
//
// Contract: the resolvers only walk the chain and allocate nothing; they
// never fail, and no result is NaN (a NaN becomes 0).
#pragma once

#include <cstdint>
#include <string>

#include "orvel-library/foundations/element.h"

namespace orvel::library {

enum class MathSize : uint8_t { ScriptScript = 0, Script = 1, Text = 2, Display = 3 };
// Percentages of the text size, from the math font: script, script-script.
struct ScriptScale {
  int16_t script = 70;
  int16_t script_script = 50;
};
// Indexes of the internal equation properties; no field records stand for
// them, so they sit far above any declared field.
inline constexpr uint8_t kEquationMathSize = 250, kEquationScriptScale = 251;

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

// 1 outside equations and at the text and display sizes; the script or
// script-script percentage / 100 at those levels.
double math_size_factor(const StyleChain& chain);
double resolve_font_size(const StyleChain& chain);
// Zero em reads nothing; a NaN or infinite product is 0.
double resolve_em(double em, const StyleChain& chain);
// The em part resolved, added to the absolute part, the sum scaled by the
// math-size factor.
double resolve_length(Length l, const StyleChain& chain);
// The absolute part plus the resolved em part, unscaled (a NaN sum is 0):
// how strokes and dash patterns resolve their lengths.
double resolve_abs_em(Length l, const StyleChain& chain);

}  // namespace orvel::library
