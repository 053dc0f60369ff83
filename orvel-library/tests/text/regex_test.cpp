/*
 * Follows a regular expression pattern from the text as written, through the bridge that rewrites
 * it for RE2, to the compiled record and the script value built on it. Bridge output is compared
 * as text, while matching tests compile the same syntax and ask the record. Compiled records are
 * kept by pattern in a table that outlives a single test, so identity is asserted just where
 * nothing could have emptied that table in between. Errors are compared as whole strings, with the
 * pattern at the end and a span where one is attached.
 */
#include "orvel-library/text/regex.h"

#include <gtest/gtest.h>

#include "../foundations/native_call.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/text/regex_bridge.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

// A failed compile is recorded without ending the test and yields a null record, which must not be
// dereferenced; an ASSERT_TRUE on the result stops a test before that.
Rc<RegexRecord> compiled(std::string_view pattern) {
  auto r = compile_regex(pattern);
  EXPECT_TRUE(r.ok()) << pattern << ": " << (r ? "" : r.error().str());
  return r ? *r : Rc<RegexRecord>();
}

// Lookbehinds begin with the same `(?<` as a named group, so the next character has to decide.
// Outside brackets `\w` becomes a bracketed class, but inside them it adds bare members, since the
// surrounding brackets are already there. A backslash at the very end has no partner and passes
// through as it is.
TEST(RegexBridge, RewritesNamedGroupsAndShorthandsOnly) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"abc", "abc"},
      {"(?<y>a)", "(?P<y>a)"},
      {"(?P<y>a)", "(?P<y>a)"},
      {"(?<=a)(?<!b)", "(?<=a)(?<!b)"},
      {"\\d+", "\\p{Nd}+"},
      {"\\D", "\\P{Nd}"},
      {"[\\d.]", "[\\p{Nd}.]"},
      {"\\w", "[\\p{L}\\p{M}\\p{Nd}\\p{Pc}]"},
      {"[^\\w-]", "[^\\p{L}\\p{M}\\p{Nd}\\p{Pc}-]"},
      {"\\\\d", "\\\\d"},          // an escaped backslash, then a plain d
      {"\\Q\\d(?<x\\E\\d", "\\Q\\d(?<x\\E\\p{Nd}"},
      {"[(?<x]", "[(?<x]"},        // inside a class the group form is plain text
      {"[]\\d]", "[]\\p{Nd}]"},    // a leading ] is a member
      {"[[:alpha:]\\d]", "[[:alpha:]\\p{Nd}]"},
      {"\\b\\B", "\\b\\B"},
      {"a\\", "a\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(bridge_regex_pattern(c.in), c.out) << c.in;
}

// The anchors matter because is_match searches for a match anywhere in the text. A negated
// shorthand inside brackets has to stay a complement: `[^\S]` negates twice and so matches U+2028,
// while `[\S]` does not.
TEST(Regex, ShorthandsAreUnicodeInAndOutsideBrackets) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  } cases[] = {
      {"^\\d$", "\u0663", true},      // ARABIC-INDIC DIGIT THREE
      {"^\\D$", "\u0663", false},
      {"^[\\d]$", "\u0663", true},
      {"^\\w+$", "\u00e9t\u00e9_1", true},
      {"^\\w$", "\u0301", true},      // a combining mark
      {"^\\W$", "!", true},
      {"^[\\W]$", "a", false},
      {"^[\\W]$", "\u2014", true},
      {"^[x\\W]$", "x", true},
      {"^\\s$", "\u3000", true},
      {"^\\s$", "\u200b", false},    // ZERO WIDTH SPACE is not White_Space
      {"^[\\s]$", "\u0085", true},
      {"^[\\S]$", "\u2028", false},
      {"^[^\\S]$", "\u2028", true},
      {"^\\S$", "\U0001F600", true},
      {"^\\\\d$", "\\d", true},
      {"^\\Q\\d\\E$", "\\d", true},
      {"^\\p{L}$", "\u00c9", true},
  };
  for (const auto& c : cases) {
    auto re = compiled(c.pattern);
    // The record is dereferenced next, so a pattern that fails to compile ends the test here.
    ASSERT_TRUE(re) << c.pattern;
    EXPECT_EQ(re->is_match(c.text), c.matches) << c.pattern << " on " << c.text;
    EXPECT_EQ(re->pattern().view(), c.pattern);  // stored as written
  }
}

// The count leaves out the whole match, so one pair of parentheses gives 1. The digits are found
// after "year ", which shows an unanchored search, and the repr doubles the backslash of the
// pattern.
TEST(Regex, NamedGroupCompilesWithOneGroup) {
  auto re = compiled("(?<y>\\d+)");
  ASSERT_TRUE(re);
  EXPECT_EQ(re->group_count(), 1);
  EXPECT_TRUE(re->is_match("year \u0662\u0660"));
  EXPECT_EQ(re->repr(), "regex(\"(?<y>\\\\d+)\")");
}

// Only a lone class and one `+` is scanned as a run; its ASCII members are
// the class's as RE2 reads it (the shorthands bridged to Unicode).
TEST(Regex, ClassRunsAndTheirAsciiMembers) {
  struct Case {
    const char* pattern;
    const char* members;  // nullptr: not a class run
  };
  const Case cases[] = {
      {"\\d+", "0123456789"},
      {"[a-c]+", "abc"},
      {"[!-/]+", "!\"#$%&'()*+,-./"},
      {"\\p{Lu}+", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"\\s+", "\t\n\v\f\r "},
      {"(?:\\d)+", nullptr},
      {"\\d+?", nullptr},
      {"\\d*", nullptr},
      {"[a]|[b]+", nullptr},
      {"[\\d.]+", nullptr},
      {"a+", nullptr},
      {"(?i)[a]+", nullptr},
  };
  for (const Case& c : cases) {
    Rc<RegexRecord> r = compiled(c.pattern);
    const std::bitset<128>* members = r->ascii_run_class();
    // Whether there is a run class is compared before its contents, so rows expecting nullptr end
    // at the next line without dereferencing.
    ASSERT_EQ(members != nullptr, c.members != nullptr) << c.pattern;
    if (!members) continue;
    std::string held;
    // The bits are visited in code order, so each expected string must list its members in that
    // order: `\s+` gives 9 to 13, then 32.
    for (size_t i = 0; i < 128; ++i)
      if ((*members)[i]) held += static_cast<char>(i);
    EXPECT_EQ(held, c.members) << c.pattern;
  }
}

TEST(Regex, CompileErrorsAreRe2sText) {
  auto r = compile_regex("(a");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().view(), "missing ): (a");
  // The span passed in, 42, comes back on the first diagnostic; compile_regex alone yields just
  // the text.
  auto at = string_to_regex("a)", 42);
  ASSERT_FALSE(at.ok());
  EXPECT_EQ(at.error()[0].span, 42u);
  EXPECT_EQ(at.error()[0].message.view(), "unexpected ): a)");
}

// A pattern is compiled once and its record shared; a failure is not kept,
// and a record handed out outlives the table being emptied when full.
TEST(Regex, SamePatternGivesTheOneRecordFailuresAreNotKept) {
  Rc<RegexRecord> first = compiled("^\\p{L}$");
  EXPECT_EQ(compiled("^\\p{L}$").get(), first.get());
  EXPECT_NE(compiled("^\\p{Lu}$").get(), first.get());
  // The second round must give the same error again, not a record left behind by the first
  // failure.
  for (int i = 0; i < 2; ++i) {
    auto bad = compile_regex("(b");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().view(), "missing ): (b");
  }
  for (int i = 0; i < 70; ++i) compiled("x" + std::to_string(i));  // past the 64 kept
  EXPECT_TRUE(first->is_match("\u00e9"));
  EXPECT_FALSE(first->is_match("ab"));
  // Identity with `first` is not asserted, because the table may have been emptied and the pattern
  // compiled anew.
  Rc<RegexRecord> again = compiled("^\\p{L}$");
  EXPECT_TRUE(again->is_match("\u00e9"));
  EXPECT_EQ(compiled("x69")->pattern().view(), "x69");
}

TEST(Regex, EqualityHashAndTextsGoByPattern) {
  Value a = regex_value(compiled("[ab]"));
  Value b = regex_value(compiled("[ab]"));
  Value other = regex_value(compiled("a|b"));  // matches the same, written otherwise
  EXPECT_TRUE(value_equal(a, b));
  EXPECT_EQ(hash128_of(a), hash128_of(b));
  EXPECT_FALSE(value_equal(a, other));
  EXPECT_NE(hash128_of(a), hash128_of(other));
  // A regex is not equal to the string that spells its pattern, although equality between two
  // regexes goes by that text.
  EXPECT_FALSE(value_equal(a, Value::str(Str("[ab]"))));
  EXPECT_EQ(type_of_value(a).name(), "regex");

  // The pattern is a quote, a backslash and a dot; both texts escape the first two.
  Value quoted = regex_value(compiled("\"\\."));
  EXPECT_EQ(repr_string(quoted), "regex(\"\\\"\\\\.\")");
  EXPECT_EQ(quoted.as_dyn()->debug(), "Regex(\"\\\"\\\\.\")");
}

TEST(Regex, Constructor) {
  // The spans tell what is blamed: 100 for a missing argument, 10 for the first argument's value
  // and 21 for the surplus second argument.
  const FunctionRecord& f = regex_constructor();
  EXPECT_EQ(run(f, {{nullptr, Value::str(Str("a+"))}}), "regex(\"a+\")");
  EXPECT_EQ(run(f, {}), "error: missing argument: regex @100");
  EXPECT_EQ(run(f, {{nullptr, Value::integer(1)}}),
            "error: expected string, found integer @10");
  EXPECT_EQ(run(f, {{nullptr, Value::str(Str("a"))}, {nullptr, Value::str(Str("b"))}}),
            "error: unexpected argument @21");
  EXPECT_EQ(run(f, {{nullptr, Value::str(Str("(a"))}}), "error: missing ): (a @10");
  EXPECT_EQ(regex_type_record().constructor(), &f);
}

TEST(Regex, LatinInCjkCoverage) {
  const auto& re = latin_in_cjk_regex();
  // Both calls must return the same record, so the expression is not compiled per call.
  EXPECT_EQ(re.get(), latin_in_cjk_regex().get());
  EXPECT_EQ(re->pattern().size(), 33u);
  for (const char* in : {"a", "\u00e9", "\u4e2d"}) EXPECT_TRUE(re->is_match(in)) << in;
  for (const char* out : {"\u00b7", "\u2014", "\u201d", "\u2026", "\u2e3a"})
    EXPECT_FALSE(re->is_match(out)) << out;
}

}  // namespace
