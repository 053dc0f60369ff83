#include "orvel-layout/inline/linebreak/segmenter.h"

#include "orvel-utils/utf8.h"

#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_paths.h"

namespace orvel::layout {
namespace {

std::vector<std::size_t> segment(std::string_view text, bool cj = false) {
  std::vector<std::size_t> out;
  LineSegments segments(text, cj);
  for (std::size_t at = segments.next(); at != kNoSegment; at = segments.next()) out.push_back(at);
  return out;
}

TEST(LineSegments, StartsAtZeroAndEndsAtTheEnd) {
  EXPECT_EQ(segment("a b"), (std::vector<std::size_t>{0, 2, 3}));
  EXPECT_EQ(segment("\xe6\x97\xa5\xe6\x9c\xac", true), (std::vector<std::size_t>{0, 3, 6}));
  // Segmenters nest: each keeps its own position.
  LineSegments outer("a b c", false);
  EXPECT_EQ(outer.next(), 0u);
  EXPECT_EQ(segment("x y"), (std::vector<std::size_t>{0, 2, 3}));
  EXPECT_EQ(outer.next(), 2u);
}

TEST(LineSegments, DictionarySegmentationOfThai) {
  // "ภาษาไทย" (Thai language): a break between the two words.
  auto breaks = segment("\xe0\xb8\xa0\xe0\xb8\xb2\xe0\xb8\xa9\xe0\xb8\xb2\xe0\xb9\x84\xe0\xb8\x97\xe0\xb8\xa2");
  EXPECT_EQ(breaks, (std::vector<std::size_t>{0, 12, 21}));
}

// Every line of the Unicode line-break conformance file, except those that
// ICU's own conformance run skips, split as the file says.
TEST(LineSegments, AgreesWithTheUnicodeConformanceFile) {
  const std::string path = support::test_dir("/fixtures/unicode/LineBreakTest.txt");
  std::ifstream in(path);
  ASSERT_TRUE(in) << "missing fixture " << path;
  // ICU 72's line rules differ from the file's plain rules in two places,
  // and its own conformance run skips these lines:
  const std::set<int> known = {
      // a hyphen-minus that begins the text is never broken after (ICU
      // takes it for a possible minus sign): "-#", "-§", "-" + U+50005,
      // "-" + Thai KO KAI, each also with a combining mark after the hyphen;
      2265, 2267, 2421, 2423, 2425, 2427, 2429, 2431,
      // a comma or full stop before a digit stays with it (ICU's number
      // rule, the regular-expression form of LB25): ",0", "a.2", "A.1", ".35".
      2873, 2875, 7477, 7576, 7577, 7578, 7579, 7580, 7581, 7583, 7584, 7585, 7586, 7587};
  std::string line;
  int number = 0, checked = 0;
  std::vector<int> differing;
  while (std::getline(in, line)) {
    ++number;
    line = line.substr(0, line.find('#'));
    std::istringstream fields(line);
    std::string field, text;
    std::vector<std::size_t> expected;
    while (fields >> field) {
      if (field == "\xc3\xb7") {  // ÷, a break
        if (!text.empty()) expected.push_back(text.size());
      } else if (field != "\xc3\x97") {  // ×, no break
        utils::append_utf8(text, static_cast<char32_t>(std::stoul(field, nullptr, 16)));
      }
    }
    if (text.empty()) continue;
    ++checked;
    std::vector<std::size_t> got = segment(text);
    got.erase(got.begin());
    if (got != expected) differing.push_back(number);
  }
  EXPECT_GT(checked, 7000);
  EXPECT_EQ(std::set<int>(differing.begin(), differing.end()), known);
}

// ICU's root line segmenter itself, over any text.
std::vector<std::size_t> icu_segment(std::string_view text) {
  static std::unique_ptr<icu::BreakIterator> iter = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
    EXPECT_TRUE(U_SUCCESS(status));
    return made;
  }();
  UErrorCode status = U_ZERO_ERROR;
  UText ut = UTEXT_INITIALIZER;
  utext_openUTF8(&ut, text.data(), static_cast<int64_t>(text.size()), &status);
  iter->setText(&ut, status);
  std::vector<std::size_t> out;
  for (int32_t at = iter->first(); at != icu::BreakIterator::DONE; at = iter->next())
    out.push_back(static_cast<std::size_t>(at));
  utext_close(&ut);
  return out;
}

// The characters of a UTF-8 text, one string each.
std::vector<std::string> characters(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t len = char_after_utf8(text, at).len;
    out.emplace_back(text.substr(at, len));
    at += len;
  }
  return out;
}

// Plain text, which is walked without ICU: every character of it, by its
// ICU line-breaking class.
const std::map<std::string, int32_t>& plain_characters() {
  static const std::map<std::string, int32_t> chars = {
      {"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ#&*<=>@^_`~", U_LB_ALPHABETIC},
      {"0123456789", U_LB_NUMERIC},
      {" ", U_LB_SPACE},
      {",.;:", U_LB_INFIX_NUMERIC},
      {"!?", U_LB_EXCLAMATION},
      {"\"'\u2018\u2019\u201C\u201D", U_LB_QUOTATION},
      {"([", U_LB_OPEN_PUNCTUATION},
      {")]", U_LB_CLOSE_PARENTHESIS},
      {"-", U_LB_HYPHEN},
      {"\u2013", U_LB_BREAK_AFTER},
      {"\u2014", U_LB_BREAK_BOTH},
      {"\n", U_LB_LINE_FEED}};
  return chars;
}

TEST(PlainLineBreaks, CoversExactlyThePlainCharacters) {
  std::set<std::string> plain;
  for (const auto& [chars, lb] : plain_characters()) {
    for (const std::string& c : characters(chars)) {
      plain.insert(c);
      EXPECT_EQ(u_getIntPropertyValue(static_cast<UChar32>(char_after_utf8(c, 0).c), UCHAR_LINE_BREAK), lb) << c;
      EXPECT_TRUE(PlainLineBreaks::covers(c)) << c;
    }
  }
  for (int c = 0; c < 256; ++c) {
    const std::string one(1, static_cast<char>(c));
    EXPECT_EQ(PlainLineBreaks::covers(one), plain.count(one) > 0) << c;
  }
  // Every character of the block the dashes and quotes come from.
  for (char32_t c = 0x2000; c < 0x2070; ++c) {
    std::string one;
    utils::append_utf8(one, c);
    EXPECT_EQ(PlainLineBreaks::covers(one), plain.count(one) > 0) << one;
  }
  EXPECT_TRUE(PlainLineBreaks::covers(""));
  EXPECT_FALSE(PlainLineBreaks::covers("caf\u00E9"));
  EXPECT_FALSE(PlainLineBreaks::covers("a\xE2\x80"));  // cut short
}

// The plain walk gives ICU's opportunities on every text of up to five
// characters over one character of each class (the classes decide every
// rule), and on long random texts of every plain character.
TEST(PlainLineBreaks, AreIcusOpportunities) {
  const char* kinds[] = {"a", "1", " ", ",", ".", "!", "\"", "\u2019", "(", ")", "-", "\u2013", "\u2014", "\n"};
  std::vector<std::string> texts = {""};
  int differing = 0;
  auto check = [&](const std::string& t) {
    ASSERT_TRUE(PlainLineBreaks::covers(t));
    const std::vector<std::size_t> want = icu_segment(t), got = segment(t);
    if (got != want && ++differing <= 20)
      ADD_FAILURE() << ::testing::PrintToString(t) << ": " << ::testing::PrintToString(got) << " for ICU's "
                    << ::testing::PrintToString(want);
  };
  for (std::size_t length = 1; length <= 5; ++length) {
    std::vector<std::string> longer;
    for (const std::string& t : texts)
      for (const char* c : kinds) longer.push_back(t + c);
    for (const std::string& t : longer) check(t);
    texts = std::move(longer);
  }
  std::vector<std::vector<std::string>> classes;
  for (const auto& entry : plain_characters()) classes.push_back(characters(entry.first));
  std::mt19937 random(60);
  for (int n = 0; n < 20000; ++n) {
    std::string t;
    const std::size_t length = 1 + random() % 40;
    for (std::size_t k = 0; k < length; ++k) {
      const std::vector<std::string>& chars = classes[random() % classes.size()];
      t += chars[random() % chars.size()];
    }
    check(t);
  }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(segment(""), (std::vector<std::size_t>{0}));
}

// The character classes answer ASCII without asking ICU; the answers must
// be ICU's.
TEST(CharacterClasses, AsciiAnswersAreIcus) {
  for (char32_t c = 0; c < 0x80; ++c) {
    const UChar32 u = static_cast<UChar32>(c);
    SCOPED_TRACE(u);
    const int32_t lb = u_getIntPropertyValue(u, UCHAR_LINE_BREAK);
    EXPECT_EQ(is_white_space(c), static_cast<bool>(u_isUWhiteSpace(u)));
    EXPECT_EQ(is_default_ignorable(c),
              static_cast<bool>(u_hasBinaryProperty(u, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)));
    EXPECT_EQ(lb_is_mandatory(c), lb == U_LB_MANDATORY_BREAK || lb == U_LB_CARRIAGE_RETURN ||
                                      lb == U_LB_LINE_FEED || lb == U_LB_NEXT_LINE);
    EXPECT_EQ(lb_is_combining(c), lb == U_LB_COMBINING_MARK);
    EXPECT_EQ(lb_is_glue(c), lb == U_LB_GLUE || lb == U_LB_WORD_JOINER || lb == U_LB_ZWJ);
    EXPECT_EQ(is_alphabetic(c), static_cast<bool>(u_hasBinaryProperty(u, UCHAR_ALPHABETIC)));
    EXPECT_EQ(is_uppercase(c), static_cast<bool>(u_hasBinaryProperty(u, UCHAR_UPPERCASE)));
  }
}

// Characters read at and before every offset, ASCII answered in place,
// are the UTF-8 decoder's, over multi-byte and malformed sequences too.
TEST(CharacterClasses, AsciiCharactersReadInPlaceAreTheDecoders) {
  const std::string text = "a \u00E9b\u4E2D\n\xFF" "c\xE4\xB8" "d\U0001F600.";
  for (std::size_t at = 0; at < text.size(); ++at) {
    const CharAt in_place = char_after(text, at), decoded = char_after_utf8(text, at);
    EXPECT_EQ(in_place.c, decoded.c) << at;
    EXPECT_EQ(in_place.len, decoded.len) << at;
  }
  for (std::size_t at = 1; at <= text.size(); ++at) {
    const CharAt in_place = char_before(text, at), decoded = char_before_utf8(text, at);
    EXPECT_EQ(in_place.c, decoded.c) << at;
    EXPECT_EQ(in_place.len, decoded.len) << at;
  }
}

}  // namespace
}  // namespace orvel::layout
