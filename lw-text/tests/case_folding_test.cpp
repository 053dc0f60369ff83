#include "lw-text/case_folding.h"

#include <gtest/gtest.h>

namespace lw::text {
namespace {

TEST(ToLower, FullMappingWithContext) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Anna", "anna"},
      {"ΟΔΟΣ", "οδος"},                     // final sigma at the end of a word
      {"ΣΑ ΣΟΣ.", "σα σος."},               // medial and final sigma
      {"\u0130stanbul", "i\u0307stanbul"},  // dotted capital I keeps its dot
      {"\u00C9LAN", "\u00E9lan"},
      {"\u212A", "k"},  // Kelvin sign: three bytes become one
      {"", ""},
      {"already lower", "already lower"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_lower(c.in), c.out) << c.in;
}

TEST(LoweredText, OffsetsFollowCharactersNotByteTotals) {
  // U+0130 grows by one byte, the ohm sign U+2126 shrinks by one: equal
  // totals, but every offset between them is shifted.
  const std::string s = "\u0130[[Anna]]\u2126";
  LoweredText low(s);
  EXPECT_EQ(low.text(), "i\u0307[[anna]]\u03C9");
  EXPECT_EQ(low.text().size(), s.size());
  EXPECT_EQ(low.original_offset(0), 0u);
  EXPECT_EQ(low.original_offset(1), std::nullopt);  // inside the lowering of U+0130
  EXPECT_EQ(low.original_offset(3), 2u);            // the first "["
  EXPECT_EQ(low.original_offset(5), 4u);            // "anna" starts
  EXPECT_EQ(low.original_offset(11), 10u);          // the omega
  EXPECT_EQ(low.original_offset(12), std::nullopt);
  EXPECT_EQ(low.original_offset(13), s.size());
  EXPECT_EQ(low.original_offset(14), std::nullopt);
}

TEST(AsciiFolding, OnlyAsciiLetters) {
  EXPECT_EQ(ascii_lower("AbC \u00C9"), "abc \u00C9");
  EXPECT_TRUE(ascii_iequal("Anna", "aNNA"));
  EXPECT_FALSE(ascii_iequal("\u00C9lan", "\u00E9lan"));
  EXPECT_FALSE(ascii_iequal("anna", "anna "));
}

TEST(WordChar, LettersAndNumbers) {
  for (char32_t c : {U'a', U'Z', U'\u00E9', U'\u4E2D', U'7', U'\u2167' /* Roman eight, Nl */,
                     U'\u00BD' /* one half, No */, U'\u0663' /* Arabic-Indic three */}) {
    EXPECT_TRUE(is_word_char(c)) << static_cast<unsigned>(c);
  }
  for (char32_t c : {U' ', U'\'', U'-', U'_', U',', U'\u2019', U'$', U'\u00A0'}) {
    EXPECT_FALSE(is_word_char(c)) << static_cast<unsigned>(c);
  }
}

}  // namespace
}  // namespace lw::text
