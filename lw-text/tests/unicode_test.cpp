/*
 * Checks the Unicode text helpers against literal inputs: character classes, counting and cutting
 * by scalar values, encoding, trimming, collapsing and word counts. The tests share no state, and
 * ill-formed bytes and text fed in pieces stand beside the plain cases.
 */
#include "lw-text/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace lw::text;

TEST(Unicode, WhiteSpaceIsExactlyTheUnicodeProperty) {
  // 0x2000, 0x2005 and 0x200A stand for the whole run of blanks between them.
  const std::vector<char32_t> white = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,
                                       0x85,   0xA0,   0x1680, 0x2000, 0x2005, 0x200A,
                                       0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (char32_t c : white) EXPECT_TRUE(is_white_space(c)) << std::hex << unsigned(c);
  // Zero-width space and the byte-order mark look blank but are not White_Space.
  for (char32_t c : {U'a', U'\u200B', U'\uFEFF', U'\u180E', U'\x1C', U'_'})
    EXPECT_FALSE(is_white_space(c)) << std::hex << unsigned(c);
}

TEST(Unicode, AlphabeticAndNumericClasses) {
  EXPECT_TRUE(is_alphabetic(U'é'));
  EXPECT_TRUE(is_alphabetic(U'ж'));
  EXPECT_FALSE(is_alphabetic(U'3'));
  EXPECT_TRUE(is_numeric(U'3'));
  EXPECT_TRUE(is_numeric(U'Ⅻ'));  // a numeric letter
  EXPECT_TRUE(is_numeric(U'½'));
  EXPECT_FALSE(is_numeric(U'x'));
}

TEST(Unicode, ScalarsAreCountedAndCutOnBoundaries) {
  const std::string s = "aé€😀b";  // 1 + 2 + 3 + 4 + 1 bytes
  EXPECT_EQ(count_scalars(s), 5u);
  // Three scalars end after 1 + 2 + 3 = 6 bytes, just before the four-byte one.
  EXPECT_EQ(truncate_scalars(s, 3), "aé€");
  EXPECT_EQ(truncate_scalars(s, 99), s);
  EXPECT_EQ(truncate_scalars(s, 0), "");
  // Ill-formed bytes count one scalar per maximal subpart and are never split.
  const std::string bad =
      "a\xE2\x82"
      "b\xFF";
  // The four are "a", the cut-off E2 82, "b" and FF. The literal is written in two parts because
  // "b" is a hex digit and would be taken into the escape before it.
  EXPECT_EQ(count_scalars(bad), 4u);
  EXPECT_EQ(truncate_scalars(bad, 2), "a\xE2\x82");
  std::size_t pos = 1;
  EXPECT_EQ(next_scalar(bad, pos), U'\uFFFD');
  EXPECT_EQ(pos, 3u);
  // A truncated sequence at the very end does not read past the text.
  EXPECT_EQ(count_scalars(std::string_view("\xF0\x9F", 2)), 1u);
}

TEST(Unicode, AppendUtf8RoundTrips) {
  std::string out;
  for (char32_t c : {U'a', U'é', U'€', U'😀'}) append_utf8(out, c);
  EXPECT_EQ(out, "aé€😀");
  // append_utf8 adds to what is there, so the string is emptied before the surrogate case.
  out.clear();
  append_utf8(out, 0xD800);
  EXPECT_EQ(out, "\uFFFD");
}

TEST(Unicode, TrimAndCollapseUseUnicodeWhiteSpace) {
  // The no-break space between the names is White_Space too, but trimming touches the ends only.
  EXPECT_EQ(trim_white_space("\u3000 \tAnna\u00A0Karenina\n\u2028"), "Anna\u00A0Karenina");
  EXPECT_EQ(trim_white_space(" \n "), "");
  EXPECT_EQ(trim_white_space(""), "");
  EXPECT_EQ(collapse_white_space("  Anna\n Karenina  "), "Anna Karenina");
  // Two different blanks in a row, U+00A0 and U+2003, shrink to one ASCII blank.
  EXPECT_EQ(collapse_white_space("a\u00A0\u2003b\tc"), "a b c");
  EXPECT_EQ(collapse_white_space("\u00A0 \n"), "");
  // The zero-width space is not white space and stays inside the word.
  EXPECT_EQ(collapse_white_space(" a\u200Bb "), "a\u200Bb");
}

TEST(Unicode, WordsAreRunsOfNonWhiteSpace) {
  struct Case {
    std::string text;
    std::uint64_t words;
  };
  // Apostrophes, hyphens and full stops do not split words, so "it's a well-known fact." has four,
  // while the no-break space and the line and paragraph separators do split.
  const std::vector<Case> cases = {
      {"", 0},
      {"   ", 0},
      {"one", 1},
      {" two  words ", 2},
      {"non\u00A0breaking", 2},
      {"ideographic\u3000space", 2},
      {"it's a well-known fact.", 4},
      {"zero\u200Bwidth", 1},
      {"l\u2028p\u2029q", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(count_words(c.text), c.words) << c.text;
}

TEST(Unicode, WordCounterJoinsPiecesAndSeparates) {
  WordCounter w;
  w.feed("Hel");
  w.feed("lo wor");
  w.feed("ld");
  // "Hel" and "lo" join, as do "wor" and "ld", so three pieces hold two words.
  EXPECT_EQ(w.words(), 2u);
  // Without this call "again" would continue "world" and the count would stay at 2.
  w.separate();
  w.feed("again");
  EXPECT_EQ(w.words(), 3u);
}

}  // namespace
