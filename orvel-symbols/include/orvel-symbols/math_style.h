// Math alphabet styling: which styled letter form a character of an equation
// takes, and the styled character itself.
//
// Contract: both functions are pure, total and allocation-free. A character
// outside a style's domain comes back unchanged; a result is one character,
// or for the chancery and roundhand styles a Latin letter followed by the
// variation selector U+FE00 or U+FE01. Results are always Unicode scalar
// values. Safe from any thread.
#pragma once

#include <cstdint>
#include <optional>

namespace orvel::symbols {

// The requested font variant; a value outside the list behaves as serif.
enum class MathVariant : uint8_t {
  Serif = 0,
  Fraktur = 1,
  SansSerif = 2,
  Monospace = 3,
  DoubleStruck = 4,
  Chancery = 5,
  Roundhand = 6,
};

enum class MathStyle : uint8_t {
  Plain = 0,
  Bold = 1,
  Italic = 2,
  BoldItalic = 3,
  Script = 4,
  BoldScript = 5,
  Fraktur = 6,
  BoldFraktur = 7,
  SansSerif = 8,
  SansSerifBold = 9,
  SansSerifItalic = 10,
  SansSerifBoldItalic = 11,
  Monospace = 12,
  ArabicIsolated = 13,
  ArabicInitial = 14,
  ArabicTailed = 15,
  ArabicStretched = 16,
  ArabicLooped = 17,
  DoubleStruck = 18,
  DoubleStruckItalic = 19,
  Chancery = 20,
  BoldChancery = 21,
  Roundhand = 22,
  BoldRoundhand = 23,
  Hebrew = 24,
};
inline constexpr int kMathStyleCount = 25;

// One or two characters, by value.
struct StyledChar {
  char32_t chars[2] = {0, 0};
  // A full word: a byte here is stored alone and then read back with its
  // neighbours to return the struct in registers, a store-forwarding stall
  // that costs more than the mapping itself.
  uint32_t len = 1;
};

// italic: nullopt is automatic (letters italic, capital Greek and digits upright).
MathStyle resolve_math_style(char32_t c, MathVariant variant, bool bold,
                             std::optional<bool> italic);
StyledChar apply_math_style(char32_t c, MathStyle style);

}  // namespace orvel::symbols
