/*
 * Checks how the string methods search, with plain strings and with regular expressions, and what
 * they accept as a pattern. The tables name a method, a text and a pattern, and search passes the
 * pattern as the first argument and returns the printed result for comparison. One test has no
 * expected texts: it compares two spellings of the same expression with each other. Positions in
 * the results count UTF-8 bytes, not characters.
 */
#include <gtest/gtest.h>

#include "str_call.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

std::string search(std::string_view method, const char* text, Value pattern) {
  return on_str(method, text, {{nullptr, std::move(pattern)}});
}

struct SearchCase {
  const char* method;
  const char* text;
  const char* pattern;
  // An owning string, because some rows build it with quoted(), whose temporary result would be
  // gone before a pointer to it was read.
  std::string expected;
};

}  // namespace

TEST(StrSearch, StringPatterns) {
  // The é takes two bytes, so the "a" after it is at 2, and the empty pattern matches "aé" at 0, 1
  // and 3 but not at 2, inside the character. Matches do not overlap: "aa" in "aaaa" is found at 0
  // and 2, not at 1.
  SearchCase cases[] = {
      {"contains", "abc", "", "true"},
      {"starts-with", "abc", "", "true"},
      {"ends-with", "abc", "", "true"},
      {"position", "abc", "", "0"},
      {"find", "", "", quoted("")},
      {"position", "a\u00e9", "\u00e9", "1"},
      {"position", "\u00e9a", "a", "2"},
      {"find", "abc", "b", quoted("b")},
      {"find", "abc", "x", "none"},
      {"contains", "abc", "bd", "false"},
      {"starts-with", "ab", "abc", "false"},
      {"ends-with", "abc", "bc", "true"},
      {"match", "Is there a", "for this?", "none"},
      {"matches", "Day by Day.", "Day",
       "((start: 0, end: 3, text: \"Day\", captures: ()), (start: 7, end: 10, text: \"Day\", "
       "captures: ()))"},
      {"matches", "aaaa", "aa",
       "((start: 0, end: 2, text: \"aa\", captures: ()), (start: 2, end: 4, text: \"aa\", "
       "captures: ()))"},
      {"matches", "a\u00e9", "",
       "((start: 0, end: 0, text: \"\", captures: ()), (start: 1, end: 1, text: \"\", "
       "captures: ()), (start: 3, end: 3, text: \"\", captures: ()))"},
  };
  for (const SearchCase& c : cases)
    EXPECT_EQ(search(c.method, c.text, vstr(c.pattern)), c.expected) << c.method << " " << c.text;
  // A symbol serves as a string pattern by its text.
  EXPECT_EQ(search("contains", "a\u2192b", Value::symbol_single("\u2192")), "true");
}

TEST(StrSearch, ExpressionPatterns) {
  // A group that took no part gives none, while one that matched nothing gives "". The ends-with
  // row for "aaa" needs more than the leftmost match: that one covers 0 to 2 and stops short of
  // the end, while 1 to 3 reaches it. In the row for "xa", ^ still means the start of the whole
  // text. After "aaa" in "baaa", no empty match follows at 4, where the last match ended.
  SearchCase cases[] = {
      {"match", "I am not a cat!", "not (a|an) (apple|cat)",
       "(start: 5, end: 14, text: \"not a cat\", captures: (\"a\", \"cat\"))"},
      {"match", "b", "(a)|(b)", "(start: 0, end: 1, text: \"b\", captures: (none, \"b\"))"},
      {"match", "ab", "a(?<y>b)", "(start: 0, end: 2, text: \"ab\", captures: (\"b\",))"},
      {"match", "a", "a(x?)", "(start: 0, end: 1, text: \"a\", captures: (\"\",))"},
      {"position", "hello", "l+", "2"},
      {"find", "Chapter 12", "\\d+", quoted("12")},
      {"contains", "abc", "x|c$", "true"},
      {"contains", "abc", "^b", "false"},
      {"starts-with", "ab", "a|ab", "true"},
      {"starts-with", "ba", "a", "false"},
      {"ends-with", "abab", "ab", "true"},
      {"ends-with", "aaa", "aa", "true"},
      {"ends-with", "xa", "^a", "false"},
      {"matches", "baaa", "a*",
       "((start: 0, end: 0, text: \"\", captures: ()), (start: 1, end: 4, text: \"aaa\", "
       "captures: ()))"},
      // Each match keeps its own groups, one that took no part included.
      {"matches", "a1 b c3", "(\\w)(\\d)?",
       "((start: 0, end: 2, text: \"a1\", captures: (\"a\", \"1\")), (start: 3, end: 4, text: "
       "\"b\", captures: (\"b\", none)), (start: 5, end: 7, text: \"c3\", captures: (\"c\", "
       "\"3\")))"},
      // \B holds inside the two bytes of é for RE2; no match may start there.
      {"matches", "a\u00e9", "\\B", "((start: 3, end: 3, text: \"\", captures: ()),)"},
      {"matches", "\u00e9\u00e9", "", "((start: 0, end: 0, text: \"\", captures: ()), (start: "
                                       "2, end: 2, text: \"\", captures: ()), (start: 4, end: 4, "
                                       "text: \"\", captures: ()))"},
      // Searches from a later offset still see the whole text.
      {"matches", "aa", "^a", "((start: 0, end: 1, text: \"a\", captures: ()),)"},
      {"matches", "ab", "\\bb", "()"},
  };
  for (const SearchCase& c : cases)
    EXPECT_EQ(search(c.method, c.text, re(c.pattern)), c.expected) << c.method << " " << c.pattern;
}

// A class repeated by `+` is found by a scan of its ASCII members; the same
// class inside a group goes through RE2 alone, and both must agree, within
// ASCII text, across non-ASCII characters and at the ends.
TEST(StrSearch, ClassRunsAgreeWithRe2) {
  // Negated classes such as \D and [^a-z] also take in non-ASCII characters, and \p{L} takes in
  // some of them, so a scan of ASCII members alone cannot decide where their runs end.
  const char* classes[] = {"\\p{L}", "\\pL",   "\\P{L}", "\\d",     "\\D",   "\\w",
                           "\\W",    "\\s",    "\\S",    "[a-z]",   "[^a-z]", "[0-9.,]"};
  // The texts put multi-byte characters at the start, in the middle and at the end, with a
  // combining mark, wide spaces and non-ASCII digits among them. The empty text covers a search
  // with nothing to scan.
  const char* texts[] = {"",
                         "Day by Day.",
                         "caf\u00e9 au lait, na\u00efve",
                         "x\u0301y \u2014 \u00e9\u00e9 z",
                         "a1b22c 3.5",
                         "\u00e9",
                         " \t\u00a0\u3000 end",
                         "\u0662\u0663 12"};
  for (const char* cls : classes) {
    std::string run_text = std::string(cls) + "+";
    // The group must be a non-capturing one. A capturing group would add an entry to captures, and
    // the printed matches would differ even where both searches agree.
    Value run = re(run_text.c_str()), grouped = re(("(?:" + std::string(cls) + ")+").c_str());
    for (const char* text : texts) {
      // matches shows the bounds of each run and split the text left between them, so a run that
      // is cut short or joined to its neighbour shows up in both.
      for (const char* method : {"matches", "split"})
        EXPECT_EQ(search(method, text, run), search(method, text, grouped))
            << method << " " << run_text << " in " << text;
      EXPECT_EQ(on_str("replace", text, {{nullptr, run}, {nullptr, vstr("_")}}),
                on_str("replace", text, {{nullptr, grouped}, {nullptr, vstr("_")}}))
          << run_text << " in " << text;
    }
  }
}

TEST(StrSearch, PatternIntake) {
  EXPECT_EQ(search("contains", "abc", vint(5)), "error: expected string or regex, found integer @10");
  EXPECT_EQ(on_str("contains", "abc"), "error: missing argument: pattern @100");
  // Naming a positional argument is refused even when the name is right. The error points at the
  // whole argument, 20, not at its value.
  EXPECT_EQ(on_str("contains", "abc", {{"pattern", vstr("a")}}),
            "error: the argument `pattern` is positional @20 | try removing `pattern:`");
  EXPECT_EQ(on_str("contains", "abc", {{nullptr, vstr("a")}, {nullptr, vstr("b")}}),
            "error: unexpected argument @21");
  // A regex value's expression is shared, never compiled again.
  Value regex = re("a+");
  auto pattern = cast_value_to_pattern(regex);
  ASSERT_TRUE(pattern && pattern->is_regex());
  // Comparing addresses proves sharing. An expression compiled anew from the same text would
  // behave alike and pass a comparison of results.
  EXPECT_EQ(&pattern->regex(), regex.as_dyn().get());
}
