/*
 * Tests the numbering systems through their public functions: look up by name, check with
 * represent(), then write. The helper folds refusals into the words "zero" and "too large", so one
 * table can hold successes and failures. Further tests pin the catalogue's structure, the length
 * limit at its exact edge, and the size of the output for extreme numbers.
 */
#include "orvel-symbols/numeral_system.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace orvel::symbols {
namespace {

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

// The text, "zero" or "too large".
std::string write(std::string_view system, uint64_t n) {
  const NumeralSystem* s = find_numeral_system(system);
  if (!s) return "no system " + std::string(system);
  auto r = represent(*s, n);
  if (!r) return r.error() == NumeralError::CannotRepresentZero ? "zero" : "too large";
  std::string out;
  write_numeral(*r, out);
  return out;
}

TEST(NumeralSystems, Catalogue) {
  EXPECT_EQ(numeral_systems().size(), 30u);
  for (const NumeralSystem& s : numeral_systems()) {
    // Getting the same address back proves that the name is unique, since a duplicate would return
    // the earlier entry.
    EXPECT_EQ(find_numeral_system(s.name), &s);
    if (s.kind == NumeralKind::Positional || s.kind == NumeralKind::Bijective) {
      // Base 1 would not work: dividing by it leaves a positional number as large as before.
      EXPECT_GE(s.digits.size(), 2u) << s.name;
    }
    // Strictly falling values are what the greedy writer needs, and they keep a zero entry in last
    // place.
    for (size_t i = 1; i < s.additive.size(); ++i)
      EXPECT_GT(s.additive[i - 1].value, s.additive[i].value) << s.name;
  }
  EXPECT_EQ(find_numeral_system("klingon"), nullptr);
  EXPECT_EQ(find_numeral_system("Arabic"), nullptr);  // names are case-sensitive
}

TEST(NumeralSystems, Writes) {
  struct Case {
    const char* system;
    uint64_t n;
    const char* text;
  };
  // Many rows sit on either side of a change in length or a limit: 26 and 27 go from z to aa, 702
  // and 703 from zz to aaa. The last row splits 2^64 - 1 into the groups 1844 6744 0737 0955 1615,
  // and the two groups below 1000 bring in 零.
  const Case cases[] = {
      {"arabic", 0, "0"},
      {"arabic", 2024, "2024"},
      {"arabic", kMax, "18446744073709551615"},
      {"latin", 0, "zero"},
      {"latin", 1, "a"},
      {"latin", 26, "z"},
      {"latin", 27, "aa"},
      {"latin", 28, "ab"},
      {"latin", 702, "zz"},
      {"latin", 703, "aaa"},
      {"Latin", 52, "AZ"},
      {"Latin", 53, "BA"},
      {"latin", kMax, "gkgwbylwrxtlpo"},
      {"arabic.o", 0, "⓪"},
      {"arabic.o", 50, "㊿"},
      {"arabic.o", 51, "too large"},
      {"arabic.oo", 0, "zero"},
      {"arabic.oo", 1, "⓵"},
      {"arabic.oo", 10, "⓾"},
      {"arabic.oo", 11, "too large"},
      {"roman", 0, "n"},
      {"roman", 1994, "mcmxciv"},
      {"roman", 3999, "mmmcmxcix"},
      {"roman", 4000, "i\u0305v\u0305"},
      {"roman", 5000, "v\u0305"},
      {"roman", 2000000, "m\u0305m\u0305"},
      {"Roman", 14, "XIV"},
      {"greek", 0, "\U0001018A"},
      {"greek", 6, "στ"},
      {"greek", 2024, "͵βκδ"},
      {"Greek", 6, "ΣΤ"},
      {"armenian", 0, "zero"},
      {"armenian", 1999, "ռջղթ"},
      {"hebrew", 0, "zero"},
      {"hebrew", 15, "טו"},
      {"hebrew", 16, "טז"},
      {"hebrew", 115, "קטו"},
      {"hebrew", 500, "תק"},
      {"hebrew", 1000, "תתר"},
      {"korean.jamo", 15, "ㄱㄱ"},
      {"arabic.abjad", 5, "ه\u200D"},
      {"symbol", 0, "zero"},
      {"symbol", 1, "*"},
      {"symbol", 6, "‖"},
      {"symbol", 7, "**"},
      {"symbol", 13, "***"},
      {"devanagari", 42, "४२"},
      {"chinese.simple", 0, "零"},
      {"chinese.simple", 10, "十"},
      {"chinese.simple", 15, "十五"},
      {"chinese.simple", 110, "一百一十"},
      {"chinese.simple", 1005, "一千零五"},
      {"chinese.simple", 100010, "十万零一十"},
      {"chinese.simple", 300000005, "三亿零五"},
      {"chinese.simple", 120000, "十二万"},
      {"chinese.trad", 20000, "二萬"},
      {"Chinese.simple", 15, "壹拾伍"},
      {"Chinese.trad", 236, "貳佰參拾陸"},
      {"chinese.simple", kMax, "一千八百四十四京六千七百四十四兆零七百三十七亿零九百五十五万一千六百一十五"},
  };
  for (const Case& c : cases) EXPECT_EQ(write(c.system, c.n), c.text) << c.system << " " << c.n;
}

// Additive and symbolic forms grow without bound; past 1,000 symbols a number
// is refused so numbering falls back to digits instead of writing megabytes.
TEST(NumeralSystems, WrittenLengthIsCapped) {
  EXPECT_EQ(write("roman", 1000000000000000000ull), "too large");
  std::string thousand_millions;
  for (int i = 0; i < 1000; ++i) thousand_millions += "m\u0305";
  // This is exactly 1000 times the largest Roman value and passes; one more million makes 1001
  // symbols and is refused.
  EXPECT_EQ(write("roman", 1000000000), thousand_millions);
  EXPECT_EQ(write("roman", 1001000000), "too large");
  // 400000 is 1000 times 400, the largest Hebrew value, and 400400 needs one more letter. Sizes
  // are in bytes, hence the factor of the letter's own length.
  EXPECT_EQ(write("hebrew", 400000).size(), 1000u * std::string("ת").size());
  EXPECT_EQ(write("hebrew", 400400), "too large");
  EXPECT_EQ(write("symbol", 6000).size(), 1000u * std::string("‖").size());
  EXPECT_EQ(write("symbol", 6001), "too large");
  EXPECT_EQ(write("symbol", kMax), "too large");
  EXPECT_EQ(write("greek", kMax), "too large");
}

TEST(NumeralSystems, EveryNumberIsBoundedForEverySystem) {
  for (const NumeralSystem& s : numeral_systems()) {
    for (uint64_t n : {uint64_t{0}, uint64_t{1}, uint64_t{9999}, uint64_t{123456789}, kMax - 1, kMax}) {
      auto r = represent(s, n);
      if (!r) continue;
      std::string out;
      write_numeral(*r, out);
      EXPECT_FALSE(out.empty()) << s.name << " " << n;
      // Eight bytes a symbol leaves room for the longest table entry, the overlined Roman 4000,
      // which takes six: two letters and two combining marks of two bytes each.
      EXPECT_LE(out.size(), 8 * kMaxNumeralSymbols) << s.name << " " << n;
    }
  }
}

}  // namespace
}  // namespace orvel::symbols
