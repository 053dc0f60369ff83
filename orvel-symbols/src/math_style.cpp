/*
 * Styling takes two steps: resolve_math_style turns a font variant and the bold and italic wishes
 * into one MathStyle, and apply_math_style turns a character and that style into code points.
 * Resolving asks variant_style first and generic_style when that has no answer. Applying reads
 * tables built at compile time for ASCII and the Greek block, and searches short lists for other
 * characters. The two halves must agree, because a style whose alphabet lacks the character leaves
 * it unchanged. The resolver returns no Arabic style, so those take effect only when passed to
 * apply_math_style directly.
 */
#include "orvel-symbols/math_style.h"

#include <array>
#include <bit>
#include <cstdint>
#include <iterator>

namespace orvel::symbols {
namespace {

// ASCII letters only, so an accented letter gets neither a styled form nor a variation selector.
bool is_latin(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
// ∇ and ϴ go with the capitals, ∂ with the small letters.
bool is_greek_capital(char32_t c) {
  // The range includes the unassigned U+03A2, which map_alphabet later returns unchanged.
  return (c >= 0x391 && c <= 0x3A9) || c == 0x3F4 || c == 0x2207;
}
bool is_greek_small(char32_t c) {
  // These symbols lie outside the α to ω run, so each needs its own entry in the extras lists
  // below.
  switch (c) {
    case 0x3D1: case 0x3D5: case 0x3D6: case 0x3F0: case 0x3F1: case 0x3F5: case 0x2202:
      return true;
    default:
      return c >= 0x3B1 && c <= 0x3C9;
  }
}
bool is_greek(char32_t c) { return is_greek_capital(c) || is_greek_small(c); }
bool is_digamma(char32_t c) { return c == 0x3DC || c == 0x3DD; }
// ħ, ı and ȷ have styled forms only in kItalicExtras, so generic_style never gives them a bold
// style.
bool is_dotless(char32_t c) { return c == 0x127 || c == 0x131 || c == 0x237; }
bool is_hebrew(char32_t c) { return c >= 0x5D0 && c <= 0x5D3; }

// Returns nullopt when the variant has no form for c, which sends the caller on to generic_style.
// The tests on italic have three outcomes: `italic == false` holds only for an explicit false, so
// nullopt falls through to the automatic choice, which `!italic` would not do.
std::optional<MathStyle> variant_style(char32_t c, MathVariant variant, bool bold,
                                       std::optional<bool> italic) {
  using S = MathStyle;
  switch (variant) {
    case MathVariant::Fraktur:
      if (is_latin(c)) return bold ? S::BoldFraktur : S::Fraktur;
      break;
    case MathVariant::Chancery:
      if (is_latin(c)) return bold ? S::BoldChancery : S::Chancery;
      break;
    case MathVariant::Roundhand:
      if (is_latin(c)) return bold ? S::BoldRoundhand : S::Roundhand;
      break;
    case MathVariant::SansSerif:
      if (is_latin(c)) {
        // Automatic italic counts as italic for Latin letters, so only an explicit false gives the
        // upright form.
        if (italic == false) return bold ? S::SansSerifBold : S::SansSerif;
        return bold ? S::SansSerifBoldItalic : S::SansSerifItalic;
      }
      // Digits ignore italic because neither sans-serif italic alphabet has a digit run.
      if (is_digit(c)) return bold ? S::SansSerifBold : S::SansSerif;
      // Unicode has no lighter sans-serif Greek, so bold does not matter here.
      if (is_greek_capital(c)) return italic == true ? S::SansSerifBoldItalic : S::SansSerifBold;
      // Automatic italic slants the small letters, while the line for capitals above needs an
      // explicit true.
      if (is_greek_small(c)) return italic == false ? S::SansSerifBold : S::SansSerifBoldItalic;
      break;
    case MathVariant::Monospace:
      if (is_latin(c) || is_digit(c)) return S::Monospace;
      break;
    case MathVariant::DoubleStruck:
      // Just these five letters have an entry in kDoubleStruckItalic. Another letter, such as 'x',
      // goes on to the upright double-struck form even when italic is requested.
      if (italic == true && (c == 'D' || c == 'd' || c == 'e' || c == 'i' || c == 'j'))
        return S::DoubleStruckItalic;
      if (c == 0x393 || c == 0x3A0 || c == 0x3B3 || c == 0x3C0 || c == 0x2211 || is_latin(c) ||
          is_digit(c))
        return S::DoubleStruck;
      break;
    // Serif has no forms of its own; it and values outside the enumerators end at the nullopt
    // below.
    case MathVariant::Serif:
      break;
  }
  return std::nullopt;
}

// The serif fallback, also used when another variant lacks the character: a bold '5' in the
// Fraktur variant ends here as Bold. Each branch names a style whose alphabet holds the character,
// or Plain.
MathStyle generic_style(char32_t c, bool bold, std::optional<bool> italic) {
  using S = MathStyle;
  if (!bold) {
    // An explicit upright request also keeps the Hebrew letters as they are, instead of their
    // letterlike symbols.
    if (italic == false) return S::Plain;
    if (is_latin(c) || is_greek_small(c) || is_dotless(c)) return S::Italic;
    if (italic == true && is_greek_capital(c)) return S::Italic;
    return is_hebrew(c) ? S::Hebrew : S::Plain;
  }
  if (italic == false) {
    return is_latin(c) || is_greek(c) || is_digit(c) || is_digamma(c) ? S::Bold : S::Plain;
  }
  if (is_latin(c) || is_greek_small(c)) return S::BoldItalic;
  if (is_greek_capital(c)) return italic == true ? S::BoldItalic : S::Bold;
  // Only the bold alphabet has digits and digammas, so they stay upright even when italic is true.
  if (is_digit(c) || is_digamma(c)) return S::Bold;
  // There is no bold italic entry for these, so the slant is kept and the weight is dropped.
  if (is_dotless(c)) return S::Italic;
  return is_hebrew(c) ? S::Hebrew : S::Plain;
}

// ---- Mapping ----

struct Pair {
  char32_t from, to;
};

// Where each run of a style starts (0: the style has no such run), its
// extra characters and its holes: letters whose styled form Unicode encodes
// in the Letterlike Symbols block instead of the run.
struct Alphabet {
  char32_t upper, lower, greek_upper, greek_lower, digit;
  const Pair* extras;
  uint8_t extra_count;
};

// ϴ fills the run's gap at U+03A2: 0x1D6A8 + 0x11 is 0x1D6B9. The nabla follows the last capital,
// and ∂ with the variant letters follows the last small one.
constexpr Pair kBoldExtras[] = {{0x3F4, 0x1D6B9}, {0x2207, 0x1D6C1}, {0x2202, 0x1D6DB},
                                {0x3F5, 0x1D6DC}, {0x3D1, 0x1D6DD}, {0x3F0, 0x1D6DE},
                                {0x3D5, 0x1D6DF}, {0x3F1, 0x1D6E0}, {0x3D6, 0x1D6E1},
                                {0x3DC, 0x1D7CA}, {0x3DD, 0x1D7CB}};
// 'h' is a hole among the extras: its slot in the run would be 0x1D44E + 7 = 0x1D455, but the
// mapped character is U+210E.
constexpr Pair kItalicExtras[] = {{0x3F4, 0x1D6F3}, {0x2207, 0x1D6FB}, {0x2202, 0x1D715},
                                  {0x3F5, 0x1D716}, {0x3D1, 0x1D717}, {0x3F0, 0x1D718},
                                  {0x3D5, 0x1D719}, {0x3F1, 0x1D71A}, {0x3D6, 0x1D71B},
                                  {0x131, 0x1D6A4}, {0x237, 0x1D6A5}, {0x127, 0x210F},
                                  {'h', 0x210E}};
constexpr Pair kBoldItalicExtras[] = {{0x3F4, 0x1D72D}, {0x2207, 0x1D735}, {0x2202, 0x1D74F},
                                      {0x3F5, 0x1D750}, {0x3D1, 0x1D751}, {0x3F0, 0x1D752},
                                      {0x3D5, 0x1D753}, {0x3F1, 0x1D754}, {0x3D6, 0x1D755}};
// Shared by script, chancery and roundhand, which use the same runs; the bold script run has no
// holes.
constexpr Pair kScriptHoles[] = {{'B', 0x212C}, {'E', 0x2130}, {'F', 0x2131}, {'H', 0x210B},
                                 {'I', 0x2110}, {'L', 0x2112}, {'M', 0x2133}, {'R', 0x211B},
                                 {'e', 0x212F}, {'g', 0x210A}, {'o', 0x2134}};
constexpr Pair kFrakturHoles[] = {{'C', 0x212D}, {'H', 0x210C}, {'I', 0x2111}, {'R', 0x211C},
                                  {'Z', 0x2128}};
constexpr Pair kSansBoldExtras[] = {{0x3F4, 0x1D767}, {0x2207, 0x1D76F}, {0x2202, 0x1D789},
                                    {0x3F5, 0x1D78A}, {0x3D1, 0x1D78B}, {0x3F0, 0x1D78C},
                                    {0x3D5, 0x1D78D}, {0x3F1, 0x1D78E}, {0x3D6, 0x1D78F}};
constexpr Pair kSansBoldItalicExtras[] = {{0x3F4, 0x1D7A1}, {0x2207, 0x1D7A9}, {0x2202, 0x1D7C3},
                                          {0x3F5, 0x1D7C4}, {0x3D1, 0x1D7C5}, {0x3F0, 0x1D7C6},
                                          {0x3D5, 0x1D7C7}, {0x3F1, 0x1D7C8}, {0x3D6, 0x1D7C9}};
// The Latin entries are holes in the runs; the Greek letters and ∑ have no run here and exist only
// as these entries. variant_style must accept the same Greek letters and ∑.
constexpr Pair kDoubleStruckExtras[] = {{'C', 0x2102},    {'H', 0x210D},    {'N', 0x2115},
                                        {'P', 0x2119},    {'Q', 0x211A},    {'R', 0x211D},
                                        {'Z', 0x2124},    {0x393, 0x213E},  {0x3A0, 0x213F},
                                        {0x3B3, 0x213D},  {0x3C0, 0x213C},  {0x2211, 0x2140}};
constexpr Pair kDoubleStruckItalic[] = {{'D', 0x2145}, {'d', 0x2146}, {'e', 0x2147},
                                        {'i', 0x2148}, {'j', 0x2149}};
constexpr Pair kHebrewLetterlike[] = {{0x5D0, 0x2135}, {0x5D1, 0x2136}, {0x5D2, 0x2137}, {0x5D3, 0x2138}};

// The array is taken by reference so that its length is deduced and the count cannot drift from
// the list. The count is a uint8_t, so a list may hold at most 255 pairs.
template <size_t N>
constexpr Alphabet alphabet(char32_t upper, char32_t lower, char32_t gu, char32_t gl, char32_t d,
                            const Pair (&extras)[N]) {
  return {upper, lower, gu, gl, d, extras, static_cast<uint8_t>(N)};
}
constexpr Alphabet alphabet(char32_t upper, char32_t lower, char32_t gu, char32_t gl, char32_t d) {
  return {upper, lower, gu, gl, d, nullptr, 0};
}

// Indexed by MathStyle; the Arabic styles are handled apart.
constexpr Alphabet kAlphabets[kMathStyleCount] = {
    alphabet(0, 0, 0, 0, 0),                                              // plain
    alphabet(0x1D400, 0x1D41A, 0x1D6A8, 0x1D6C2, 0x1D7CE, kBoldExtras),   // bold
    alphabet(0x1D434, 0x1D44E, 0x1D6E2, 0x1D6FC, 0, kItalicExtras),       // italic
    alphabet(0x1D468, 0x1D482, 0x1D71C, 0x1D736, 0, kBoldItalicExtras),   // bold italic
    alphabet(0x1D49C, 0x1D4B6, 0, 0, 0, kScriptHoles),                    // script
    alphabet(0x1D4D0, 0x1D4EA, 0, 0, 0),                                  // bold script
    alphabet(0x1D504, 0x1D51E, 0, 0, 0, kFrakturHoles),                   // fraktur
    alphabet(0x1D56C, 0x1D586, 0, 0, 0),                                  // bold fraktur
    alphabet(0x1D5A0, 0x1D5BA, 0, 0, 0x1D7E2),                            // sans-serif
    alphabet(0x1D5D4, 0x1D5EE, 0x1D756, 0x1D770, 0x1D7EC, kSansBoldExtras),
    alphabet(0x1D608, 0x1D622, 0, 0, 0),                                  // sans-serif italic
    alphabet(0x1D63C, 0x1D656, 0x1D790, 0x1D7AA, 0, kSansBoldItalicExtras),
    alphabet(0x1D670, 0x1D68A, 0, 0, 0x1D7F6),                            // monospace
    alphabet(0, 0, 0, 0, 0),                                              // Arabic isolated
    alphabet(0, 0, 0, 0, 0),                                              // Arabic initial
    alphabet(0, 0, 0, 0, 0),                                              // Arabic tailed
    alphabet(0, 0, 0, 0, 0),                                              // Arabic stretched
    alphabet(0, 0, 0, 0, 0),                                              // Arabic looped
    alphabet(0x1D538, 0x1D552, 0, 0, 0x1D7D8, kDoubleStruckExtras),       // double-struck
    alphabet(0, 0, 0, 0, 0, kDoubleStruckItalic),                         // double-struck italic
    alphabet(0x1D49C, 0x1D4B6, 0, 0, 0, kScriptHoles),                    // chancery
    alphabet(0x1D4D0, 0x1D4EA, 0, 0, 0),                                  // bold chancery
    alphabet(0x1D49C, 0x1D4B6, 0, 0, 0, kScriptHoles),                    // roundhand
    alphabet(0x1D4D0, 0x1D4EA, 0, 0, 0),                                  // bold roundhand
    alphabet(0, 0, 0, 0, 0, kHebrewLetterlike),                           // Hebrew
};

constexpr char32_t map_alphabet(char32_t c, const Alphabet& a) {
  // Holes and extras first: a hole replaces the run's slot for its letter.
  for (uint8_t i = 0; i < a.extra_count; ++i)
    if (a.extras[i].from == c) return a.extras[i].to;
  // The test for a zero start matters: without it a style lacking the run would turn 'B' into
  // U+0001. With bold, 'B' becomes 0x1D400 + 1 = 0x1D401.
  if (c >= 'A' && c <= 'Z' && a.upper) return a.upper + (c - 'A');
  if (c >= 'a' && c <= 'z' && a.lower) return a.lower + (c - 'a');
  if (c >= '0' && c <= '9' && a.digit) return a.digit + (c - '0');
  // U+03A2 is unassigned; the run keeps its slot for ϴ, which is mapped above.
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2 && a.greek_upper) return a.greek_upper + (c - 0x391);
  if (c >= 0x3B1 && c <= 0x3C9 && a.greek_lower) return a.greek_lower + (c - 0x3B1);
  return c;
}

// Basic Latin and the Greek block (holes applied) of every style, so the
// letters of nearly every equation are one load.
template <char32_t kFirst>
constexpr auto block_table() {
  // One row of 128 characters for each style. Characters a style does not cover are stored as
  // themselves, so a lookup needs no separate "not found" case.
  std::array<std::array<char32_t, 0x80>, kMathStyleCount> t{};
  for (int s = 0; s < kMathStyleCount; ++s)
    for (char32_t c = 0; c < 0x80; ++c) t[s][c] = map_alphabet(kFirst + c, kAlphabets[s]);
  return t;
}
constexpr auto kAsciiTable = block_table<0>();
constexpr auto kGreekTable = block_table<0x380>();

// The Arabic Mathematical Alphabetic Symbols block repeats one letter order
// in rows of 32; a style's row has only some of the slots.
constexpr char32_t kArabicSlots[32] = {
    0x627, 0x628, 0x62C, 0x62F, 0x647, 0x648, 0x632, 0x62D, 0x637, 0x64A, 0x643,
    0x644, 0x645, 0x646, 0x633, 0x639, 0x641, 0x635, 0x642, 0x631, 0x634, 0x62A,
    0x62B, 0x62E, 0x630, 0x636, 0x638, 0x63A, 0x66E, 0x6BA, 0x6A1, 0x66F};

struct ArabicRow {
  // Code point of slot 0; slot i is at start + i.
  char32_t start;
  uint32_t slots;  // bit i: slot i is part of the style
};

// DoubleStruck shares its style value with the Latin letters, so it needs a row here as well as an
// alphabet.
std::optional<ArabicRow> arabic_row(MathStyle style) {
  switch (style) {
    case MathStyle::ArabicIsolated: return ArabicRow{0x1EE00, 0xFFFFFFEF};
    case MathStyle::ArabicInitial: return ArabicRow{0x1EE20, 0x0AF7FE96};
    case MathStyle::ArabicTailed: return ArabicRow{0x1EE40, 0xAA96EA84};
    case MathStyle::ArabicStretched: return ArabicRow{0x1EE60, 0x5EF7F796};
    case MathStyle::ArabicLooped: return ArabicRow{0x1EE80, 0x0FFFFBFF};
    case MathStyle::DoubleStruck: return ArabicRow{0x1EEA0, 0x0FFFFBEE};
    default: return std::nullopt;
  }
}

std::optional<char32_t> map_arabic(char32_t c, MathStyle style) {
  // These bounds are the smallest and largest values in kArabicSlots, and must widen if a slot
  // outside them is added.
  if (c < 0x627 || c > 0x6BA) return std::nullopt;
  std::optional<ArabicRow> row = arabic_row(style);
  if (!row) return std::nullopt;
  for (uint32_t i = 0; i < 32; ++i)
    if (kArabicSlots[i] == c) {
      // For the initial style, U+0628 is slot 1 and its bit is set, giving 0x1EE21. U+0627 is slot
      // 0 with its bit clear, so it returns nullopt and map_char leaves it unchanged.
      if (row->slots & (1u << i)) return row->start + i;
      return std::nullopt;
    }
  return std::nullopt;
}

// Zero means that the style takes no selector.
char32_t selector_of(MathStyle style) {
  switch (style) {
    case MathStyle::Chancery: case MathStyle::BoldChancery: return 0xFE00;
    case MathStyle::Roundhand: case MathStyle::BoldRoundhand: return 0xFE01;
    default: return 0;
  }
}

}  // namespace

MathStyle resolve_math_style(char32_t c, MathVariant variant, bool bold,
                             std::optional<bool> italic) {
  if (std::optional<MathStyle> s = variant_style(c, variant, bold, italic)) return *s;
  return generic_style(c, bold, italic);
}

namespace {

// The struct put together as the two words it is returned in; filled field
// by field, GCC stores the fields apart and reads them back as one word,
// which stalls on store forwarding.
StyledChar styled(char32_t first, char32_t second, uint32_t len) {
  // Packing keeps the size at 12 bytes; the natural alignment of uint64_t could pad it to 16, and
  // bit_cast needs equal sizes.
  struct [[gnu::packed]] Words {
    uint64_t chars;
    uint32_t len;
  };
  static_assert(sizeof(Words) == sizeof(StyledChar));
  // The first character goes in the low half, which is chars[0] on a little-endian target.
  return std::bit_cast<StyledChar>(Words{first | uint64_t{second} << 32, len});
}

// The index must be below kMathStyleCount, since it selects table rows unchecked; apply_math_style
// tests it first.
char32_t map_char(char32_t c, uint8_t index, MathStyle style) {
  if (c < 0x80) return kAsciiTable[index][c];
  if (c >= 0x380 && c < 0x400) return kGreekTable[index][c - 0x380];
  if (std::optional<char32_t> a = map_arabic(c, style)) return *a;
  // Reached by characters outside both tables, such as ħ, the Hebrew letters, ∂, ∇ and ∑.
  return map_alphabet(c, kAlphabets[index]);
}

}  // namespace

StyledChar apply_math_style(char32_t c, MathStyle style) {
  auto index = static_cast<uint8_t>(style);
  // The enum can carry any uint8_t value, so an unknown style returns the character as is, before
  // any table is indexed.
  if (index >= kMathStyleCount) return styled(c, 0, 1);
  // The Latin test below looks at c, because the mapped letter is no longer ASCII. Chancery 'B'
  // gives U+212C and U+FE00 with len 2, while chancery '5' stays '5' with len 1.
  char32_t mapped = map_char(c, index, style);
  // The selector tells chancery from roundhand; it applies to Latin letters only.
  if (char32_t sel = selector_of(style); sel && is_latin(c)) return styled(mapped, sel, 2);
  return styled(mapped, 0, 1);
}

}  // namespace orvel::symbols
