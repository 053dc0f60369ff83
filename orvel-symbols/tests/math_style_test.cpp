/*
 * Checks which styled character a base character turns into, in two independent ways. Hand-picked
 * cases run the choice of style and the mapping together. The fixture class loads Unicode
 * character names once, derives the expected character for a style from those names, and compares
 * it with apply_math_style() for the listed characters below U+2100 and three operators above.
 * Where no name matches, the character must come back unchanged.
 */
#include "orvel-symbols/math_style.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "support/test_paths.h"

namespace orvel::symbols {
namespace {

using V = MathVariant;
using S = MathStyle;
constexpr std::optional<bool> kAuto = std::nullopt;

// Runs both steps as a caller would and keeps s.len code points, so a variation selector after the
// character is part of the comparison.
std::u32string styled(char32_t c, V variant, bool bold, std::optional<bool> italic) {
  StyledChar s = apply_math_style(c, resolve_math_style(c, variant, bold, italic));
  return std::u32string(s.chars, s.len);
}

TEST(MathStyle, ResolvesAndMapsTheConventions) {
  struct Case {
    char32_t in;
    V variant;
    bool bold;
    std::optional<bool> italic;
    std::u32string out;
  };
  // An unset italic leaves the slant to the resolver: x becomes italic U+1D465 while capital Γ
  // stays upright, and an explicit true slants Γ too. Some rows cover gaps in the alphabets: ı
  // keeps its italic form even in bold, and sans-serif α comes out as the bold italic U+1D7AA.
  const Case cases[] = {
      {U'x', V::Serif, false, kAuto, U"\U0001D465"},
      {U'h', V::Serif, false, kAuto, U"\u210E"},
      {U'Γ', V::Serif, false, kAuto, U"Γ"},
      {U'γ', V::Serif, false, kAuto, U"\U0001D6FE"},
      {U'2', V::Serif, false, kAuto, U"2"},
      {U'ı', V::Serif, false, kAuto, U"\U0001D6A4"},
      {U'א', V::Serif, false, kAuto, U"\u2135"},
      {U'x', V::Serif, false, false, U"x"},
      {U'א', V::Serif, false, false, U"א"},
      {U'Γ', V::Serif, false, true, U"\U0001D6E4"},
      {U'x', V::Serif, true, kAuto, U"\U0001D499"},
      {U'Γ', V::Serif, true, kAuto, U"\U0001D6AA"},
      {U'2', V::Serif, true, kAuto, U"\U0001D7D0"},
      {U'ı', V::Serif, true, kAuto, U"\U0001D6A4"},
      {U'ϝ', V::Serif, true, false, U"\U0001D7CB"},
      {U'x', V::SansSerif, false, kAuto, U"\U0001D639"},
      {U'α', V::SansSerif, false, kAuto, U"\U0001D7AA"},
      {U'Ω', V::SansSerif, false, kAuto, U"\U0001D76E"},
      {U'x', V::SansSerif, false, false, U"\U0001D5D1"},
      {U'R', V::DoubleStruck, false, kAuto, U"\u211D"},
      {U'd', V::DoubleStruck, false, true, U"\u2146"},
      {U'd', V::DoubleStruck, false, kAuto, U"\U0001D555"},
      {U'∑', V::DoubleStruck, false, kAuto, U"\u2140"},
      {U'Δ', V::DoubleStruck, false, kAuto, U"Δ"},
      {U'L', V::Chancery, false, kAuto, U"\u2112\uFE00"},
      {U'3', V::Chancery, false, kAuto, U"3"},
      {U'a', V::Roundhand, false, kAuto, U"\U0001D4B6\uFE01"},
      {U'C', V::Fraktur, false, kAuto, U"\u212D"},
      {U'C', V::Fraktur, true, kAuto, U"\U0001D56E"},
      {U'α', V::Monospace, false, kAuto, U"\U0001D6FC"},
      {U'x', static_cast<V>(42), false, kAuto, U"\U0001D465"},  // unknown: serif
      {U'+', V::Serif, true, true, U"+"},
      {U'é', V::Fraktur, false, kAuto, U"é"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << uint32_t(c.in) << " variant "
                                    << int(c.variant) << " bold " << c.bold);
    EXPECT_EQ(styled(c.in, c.variant, c.bold, c.italic), c.out);
  }
}

TEST(MathStyle, ArabicForms) {
  EXPECT_EQ(apply_math_style(U'ب', S::ArabicIsolated).chars[0], U'\U0001EE01');
  EXPECT_EQ(apply_math_style(U'و', S::ArabicLooped).chars[0], U'\U0001EE85');
  EXPECT_EQ(apply_math_style(U'ه', S::ArabicIsolated).chars[0], U'ه');  // no isolated heh
  EXPECT_EQ(apply_math_style(U'ب', S::DoubleStruck).chars[0], U'\U0001EEA1');
  for (int s = 0; s < kMathStyleCount; ++s)
    for (char32_t c : {U'+', U'é', U'\U0010FFFF'})
      EXPECT_EQ(apply_math_style(c, static_cast<S>(s)).chars[0], c) << s;
}

// Every mapping of every style against the character names: a style maps a
// character to the one whose name is the style's prefix followed by the rest
// of the input's name, or, where the run has a hole, to the Letterlike form.
class MathStyleNames : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string path = support::test_dir("/fixtures/unicode/UnicodeData-math.txt");
    std::ifstream in(path);
    ASSERT_TRUE(in) << "missing fixture " << path;
    std::string line;
    while (std::getline(in, line)) {
      // The first two fields are the hexadecimal code point and the name. In "0041;LATIN CAPITAL
      // LETTER A;" the semicolons are at 4 and 27, which gives a name of 27 - 4 - 1 = 22
      // characters.
      size_t a = line.find(';'), b = line.find(';', a + 1);
      char32_t cp = static_cast<char32_t>(std::stoul(line.substr(0, a), nullptr, 16));
      std::string name = line.substr(a + 1, b - a - 1);
      names_[cp] = name;
      by_name_[name] = cp;
    }
  }
  static std::optional<char32_t> find(const std::string& name) {
    auto it = by_name_.find(name);
    if (it == by_name_.end()) return std::nullopt;
    return it->second;
  }
  // The part of an input's name that the styled name repeats, or nothing for
  // characters that no style maps.
  static std::optional<std::string> rest_of(const std::string& name) {
    // Tests for the prefix and removes nothing; the substr calls below do the cutting.
    auto strip = [&](const std::string& p) { return name.rfind(p, 0) == 0; };
    // These three names do not follow the pattern of their styled forms, so they are answered
    // before the general prefixes. GREEK LETTER DIGAMMA, for one, lacks the word CAPITAL that its
    // bold form has.
    if (name == "GREEK LETTER DIGAMMA") return "CAPITAL DIGAMMA";
    if (name == "GREEK LUNATE EPSILON SYMBOL") return "EPSILON SYMBOL";
    if (name == "ARABIC LETTER NOON GHUNNA") return "DOTLESS NOON";
    // Latin: the basic letters and the three dotless ones; the Latin
    // Extended letters named like Greek ones (LATIN CAPITAL LETTER UPSILON)
    // are none of a style's.
    for (const char* p : {"LATIN CAPITAL LETTER ", "LATIN SMALL LETTER "}) {
      if (!strip(p)) continue;
      std::string letter = name.substr(std::string(p).size());
      std::string rest = std::string(p).find("CAPITAL") != std::string::npos ? "CAPITAL " : "SMALL ";
      if (letter.size() == 1 || letter == "DOTLESS I" || letter == "DOTLESS J" ||
          letter == "H WITH STROKE")
        return rest + letter;
      return std::nullopt;
    }
    for (const char* p : {"GREEK CAPITAL LETTER ", "GREEK SMALL LETTER "}) {
      if (!strip(p)) continue;
      std::string rest = std::string(p).find("CAPITAL") != std::string::npos ? "CAPITAL " : "SMALL ";
      return rest + name.substr(std::string(p).size());
    }
    // Comes after the two LETTER forms, which need the word LETTER dropped as well. It serves
    // names such as GREEK THETA SYMBOL, giving THETA SYMBOL.
    if (strip("GREEK ")) return name.substr(6);
    if (strip("DIGIT ") || name == "NABLA" || name == "PARTIAL DIFFERENTIAL" ||
        name == "N-ARY SUMMATION")
      return name;
    if (strip("ARABIC LETTER ")) return name.substr(14);
    if (strip("HEBREW LETTER ")) return name.substr(14);
    return std::nullopt;
  }
  static std::optional<char32_t> expected(char32_t c, S style) {
    std::optional<std::string> rest = rest_of(names_[c]);
    if (!rest) return std::nullopt;
    // Indexed by the style's enumerator, so the order must follow MathStyle. A null prefix means
    // no name pattern applies, and the empty one stands for the Arabic form whose names carry no
    // extra word. SCRIPT repeats because the chancery and roundhand styles share their letters and
    // differ in the selector, which the test checks itself.
    const char* prefixes[kMathStyleCount] = {
        nullptr, "BOLD", "ITALIC", "BOLD ITALIC", "SCRIPT", "BOLD SCRIPT", "FRAKTUR",
        "BOLD FRAKTUR", "SANS-SERIF", "SANS-SERIF BOLD", "SANS-SERIF ITALIC",
        "SANS-SERIF BOLD ITALIC", "MONOSPACE", "", "INITIAL", "TAILED", "STRETCHED", "LOOPED",
        "DOUBLE-STRUCK", "DOUBLE-STRUCK ITALIC", "SCRIPT", "BOLD SCRIPT", "SCRIPT",
        "BOLD SCRIPT", nullptr};
    int i = static_cast<int>(style);
    bool arabic_input = names_[c].rfind("ARABIC", 0) == 0;
    // Hebrew names take a suffix instead of a prefix: HEBREW LETTER ALEF leads to ALEF SYMBOL,
    // U+2135.
    if (style == S::Hebrew) {
      if (names_[c].rfind("HEBREW", 0) != 0) return std::nullopt;
      return find(*rest + " SYMBOL");
    }
    if (!prefixes[i]) return std::nullopt;
    std::string prefix = prefixes[i];
    if (arabic_input) {
      if (style < S::ArabicIsolated || (style > S::ArabicLooped && style != S::DoubleStruck))
        return std::nullopt;
      return find("ARABIC MATHEMATICAL " + (prefix.empty() ? "" : prefix + " ") + *rest);
    }
    if (style >= S::ArabicIsolated && style <= S::ArabicLooped) return std::nullopt;
    // The full MATHEMATICAL name is tried first, and the shorter Letterlike name is for the holes.
    // There is no MATHEMATICAL FRAKTUR CAPITAL C, so that search ends at BLACK-LETTER CAPITAL C,
    // U+212D.
    if (auto m = find("MATHEMATICAL " + prefix + " " + *rest)) return m;
    // Holes: the Letterlike block names fraktur letters "BLACK-LETTER".
    if (prefix == "FRAKTUR") prefix = "BLACK-LETTER";
    if (auto m = find(prefix + " " + *rest)) return m;
    // Italic h and ħ are the Planck constant signs, whose names share no word with the letters, so
    // they are given by hand.
    if (style == S::Italic && c == U'h') return U'\u210E';
    if (style == S::Italic && c == U'ħ') return U'\u210F';
    return std::nullopt;
  }
  static inline std::map<char32_t, std::string> names_;
  static inline std::map<std::string, char32_t> by_name_;
};

TEST_F(MathStyleNames, EveryStyleAgreesWithTheNames) {
  int mapped = 0;
  for (int i = 0; i < kMathStyleCount; ++i) {
    S style = static_cast<S>(i);
    for (const auto& [c, name] : names_) {
      if (c >= 0x2100) break;  // inputs come from the blocks below the math ones
      StyledChar got = apply_math_style(c, style);
      std::optional<char32_t> want = expected(c, style);
      SCOPED_TRACE(testing::Message() << "style " << i << " " << name);
      if (!want) {
        EXPECT_EQ(got.chars[0], c);
        EXPECT_EQ(got.len, 1u);
        continue;
      }
      ++mapped;
      EXPECT_EQ(got.chars[0], *want);
      // Both weights of a script style add the same selector, U+FE00 for chancery and U+FE01 for
      // roundhand.
      char32_t sel = style == S::Chancery || style == S::BoldChancery     ? U'\uFE00'
                     : style == S::Roundhand || style == S::BoldRoundhand ? U'\uFE01'
                                                                          : 0;
      EXPECT_EQ(got.len, sel ? 2u : 1u);
      if (sel) {
        EXPECT_EQ(got.chars[1], sel);
      }
    }
    // These three operators lie above the cut-off of the loop before, so they are checked apart.
    for (char32_t c : {U'\u2202', U'\u2207', U'\u2211'}) {
      std::optional<char32_t> want = expected(c, style);
      EXPECT_EQ(apply_math_style(c, style).chars[0], want.value_or(c)) << "style " << i;
      mapped += want.has_value();
    }
  }
  // Letters, digits and Greek of the twelve alphabets, the Arabic rows and the rest.
  EXPECT_GT(mapped, 1200);
}

}  // namespace
}  // namespace orvel::symbols
