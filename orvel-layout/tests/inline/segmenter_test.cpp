#include "orvel-layout/inline/linebreak/segmenter.h"

#include "orvel-utils/utf8.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
  const std::string path = std::string(LW_TEST_DIR) + "/fixtures/unicode/LineBreakTest.txt";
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
