#include "orvel-layout/inline/hyph/hyphenate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvel::layout {
namespace {

// The word with "-" at each break the hyphenator finds.
std::string syllables(std::string_view word, std::string_view code) {
  auto lang = hyph_lang_of(code);
  if (!lang) return "(no language)";
  std::vector<uint32_t> breaks;
  hyphenate(word, *lang, breaks);
  std::string out;
  std::size_t last = 0;
  for (uint32_t b : breaks) {
    EXPECT_GT(b, last);
    EXPECT_LT(b, word.size());
    out.append(word.substr(last, b - last)).push_back('-');
    last = b;
  }
  out.append(word.substr(last));
  return out;
}

TEST(Hyphenate, SplitsWordsByLanguage) {
  struct Case {
    std::string_view word, code, expected;
  } cases[] = {
      {"hyphenation", "en", "hy-phen-a-tion"},   // an exception word
      {"Hyphenation", "en", "Hy-phen-a-tion"},   // matched lower-cased
      {"academy", "en", "acad-e-my"},            // splits off one letter as written
      {"presentation", "en", "pre-sen-ta-tion"},  // patterns only
      {"typesetting", "en", "type-set-ting"},
      {"eventually", "en", "even-tu-ally"},
      {"a", "en", "a"},
      {"Silbentrennung", "de", "Sil-ben-tren-nung"},
      {"приятель", "ru", "при-я-тель"},
      {"rozdělení", "cs", "roz-dě-lení"},
  };
  for (const Case& c : cases) EXPECT_EQ(syllables(c.word, c.code), c.expected) << c.word;
}

TEST(Hyphenate, NoSyllableBelowTheMinima) {
  // English keeps two letters before and three after every break.
  std::vector<uint32_t> breaks;
  for (std::string_view word : {"abolition", "eventually", "reformation", "ability"}) {
    hyphenate(word, *hyph_lang_of("en"), breaks);
    for (uint32_t b : breaks) {
      EXPECT_GE(b, 2u) << word;
      EXPECT_LE(b, word.size() - 3) << word;
    }
  }
}

TEST(Hyphenate, LanguagesWithoutPatterns) {
  for (std::string_view code : {"zh", "ja", "sq", "eng", "", "xx"})
    EXPECT_FALSE(hyph_lang_of(code).has_value()) << code;
  // Norwegian's three codes share one set of patterns.
  EXPECT_EQ(syllables("forsikringsselskap", "nn"), syllables("forsikringsselskap", "nb"));
  EXPECT_EQ(syllables("forsikringsselskap", "no"), syllables("forsikringsselskap", "nb"));
}

TEST(Hyphenate, SerbianLatinWordsUseLatinPatterns) {
  EXPECT_NE(syllables("demokratija", "sr"), "demokratija");
  EXPECT_NE(syllables("демократија", "sr"), "демократија");
}

TEST(Hyphenate, LongWordsAndOddBytes) {
  std::string long_word(300, 'a');
  for (int i = 0; i < 100; ++i) long_word.replace(static_cast<std::size_t>(i) * 3, 3, "tan");
  std::vector<uint32_t> breaks;
  hyphenate(long_word, *hyph_lang_of("en"), breaks);
  EXPECT_FALSE(breaks.empty());
  hyphenate("ab\xff\xfe" "cdefgh", *hyph_lang_of("en"), breaks);  // invalid UTF-8 must not crash
  for (uint32_t b : breaks) EXPECT_LT(b, 10u);
}

// The remembered answers are the hyphenator's: for words met the first
// time and again, for one word in two languages, for long words, and past
// the point where the memory starts afresh.
TEST(Hyphenate, RememberedAnswersAreTheHyphenators) {
  const char* parts[] = {"hy", "phen", "a", "tion", "con", "struc", "ly", "ter", "schaft", "ung",
                         "\u00FCber"};
  std::vector<std::string> words;
  for (const char* a : parts)
    for (const char* b : parts)
      for (const char* c : parts)
        for (const char* d : parts) words.push_back(std::string(a) + b + c + d);
  std::string long_word;
  for (int i = 0; i < 100; ++i) long_word += "tan";
  words.push_back(long_word);
  words.push_back("a");
  const HyphLang en = *hyph_lang_of("en"), de = *hyph_lang_of("de");
  std::vector<uint32_t> expected, got;
  auto check = [&](const std::string& word, HyphLang lang) {
    hyphenate(word, lang, expected);
    for (int round = 0; round < 2; ++round) {
      hyphenate_remembered(word, lang, got);
      ASSERT_EQ(got, expected) << word << " in " << int{lang.index} << " round " << round;
    }
  };
  size_t differ = 0;
  // Every word in both languages, twice in a row, then the first words
  // again once the memory has started afresh.
  for (const std::string& w : words) {
    check(w, en);
    const std::vector<uint32_t> in_en = expected;
    check(w, de);
    differ += in_en != expected;
  }
  ASSERT_GT(words.size() * 2, 16384u);
  EXPECT_GT(differ, 100u);  // the language matters to the memory
  for (size_t i = 0; i < 200; ++i) check(words[i], i % 2 ? en : de);
  // Short words, answered before the memory, in every language: Latin,
  // Cyrillic and Greek letters, and a first character that is no letter.
  // "paper" has exactly the English minima's five letters, and a break.
  const char* shorts[] = {"a",     "ab",    "abc",   "abcd",  "paper", "vater", "über",
                          "кот",   "сокол", "λόγος", "'tis",  "x-ab"};
  hyphenate("paper", en, expected);
  EXPECT_EQ(expected.size(), 1u);
  for (const char* code : {"af", "as", "be", "bg", "bn", "ca", "cs", "da", "de", "el", "en", "es",
                           "et", "fi", "fr", "gl", "gu", "hi", "hr", "hu", "is", "it", "ka", "kn",
                           "ku", "la", "lt", "ml", "mn", "mr", "nb", "nl", "nn", "no", "or", "pa",
                           "pl", "pt", "ru", "sa", "sk", "sl", "sr", "sv", "ta", "te", "tk", "tr", "uk"}) {
    const std::optional<HyphLang> lang = hyph_lang_of(code);
    ASSERT_TRUE(lang) << code;
    for (const char* w : shorts) check(w, *lang);
  }
}

}  // namespace
}  // namespace orvel::layout
