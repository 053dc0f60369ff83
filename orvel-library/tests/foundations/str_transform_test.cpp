/*
 * Checks the methods that build new strings or arrays from a text: replace, trim, split and rev,
 * and then a few of them used in sequence. Most cases call on_str and compare the printed result,
 * so arrays appear in parentheses and failures with their span. Replacement functions are built
 * with fn1 or lambda and receive a dictionary for each match. The trim table puts its arguments
 * together by hand because its named ones vary by row.
 */
#include <gtest/gtest.h>

#include "orvel-library/layout/align.h"
#include "str_call.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

// The `at` argument takes a general alignment value, so a horizontal one has to be wrapped first.
Value halign(HorizontalAlignment h) { return alignment_into_value(Alignment::horizontal(h)); }

}  // namespace

TEST(StrReplace, StringsAndCounts) {
  EXPECT_EQ(on_str("replace", "abc", {{nullptr, vstr("b")}, {nullptr, vstr("x")}}), quoted("axc"));
  // The count limits replacements from the left: two of three are made, and the last "a" stays.
  EXPECT_EQ(on_str("replace", "aaa", {{nullptr, vstr("a")}, {nullptr, vstr("b")}, {"count", vint(2)}}),
            quoted("bba"));
  EXPECT_EQ(on_str("replace", "aaa", {{nullptr, vstr("a")}, {nullptr, vstr("b")}, {"count", vint(0)}}),
            quoted("aaa"));
  // An empty pattern matches at 0, 1, 2 and 3, at both ends and between the letters, so three
  // letters receive four dashes.
  EXPECT_EQ(on_str("replace", "abc", {{nullptr, vstr("")}, {nullptr, vstr("-")}}), quoted("-a-b-c-"));
  // Replacement text is taken literally even with a regular expression: "$1" does not stand for
  // the group.
  EXPECT_EQ(on_str("replace", "abc", {{nullptr, re("(b)")}, {nullptr, vstr("$1")}}), quoted("a$1c"));
  EXPECT_EQ(on_str("replace", "aaa", {{nullptr, vstr("a")}, {nullptr, vstr("b")}, {"count", vint(-1)}}),
            "error: number must be at least zero @12");
  // When a named argument is repeated, the last one wins. A count of 5 would have given "bbb".
  EXPECT_EQ(on_str("replace", "aaa", {{nullptr, vstr("a")}, {nullptr, vstr("b")}, {"count", vint(5)},
                                      {"count", vint(1)}}),
            quoted("baa"));
  EXPECT_EQ(on_str("replace", "abc", {{nullptr, vstr("a")}, {nullptr, vint(1)}}),
            "error: expected string or function, found integer @11");
  EXPECT_EQ(on_str("replace", "abc", {{nullptr, vstr("a")}}),
            "error: missing argument: replacement @100");
}

TEST(StrReplace, Functions) {
  // The function sees one match at a time. In "abc" the matches start at 0 and 2, and these
  // numbers replace "a" and "c".
  Value start_text = fn1([](const Value& dict) {
    return Value::str(Str(std::to_string(dict.as_dict()->map.find("start")->as_int())));
  });
  EXPECT_EQ(on_str("replace", "abc", {{nullptr, re("[ac]")}, {nullptr, start_text}}), quoted("0b2"));
  // The first group holds only the digits, so "a1" becomes "1" and "b22" becomes "22".
  Value captures = fn1([](const Value& dict) {
    return dict.as_dict()->map.find("captures")->as_array()[0];
  });
  EXPECT_EQ(on_str("replace", "a1b22", {{nullptr, re("[a-z](\\d+)")}, {nullptr, captures}}),
            quoted("122"));
  // A function that searches with another class meanwhile leaves the
  // outer search's class alone.
  Value inner_search = fn1([](const Value&) {
    return Value::str(Str(on_str("split", "1a2", {{nullptr, re("\\d+")}})));
  });
  // Both words are replaced and the number between them stays. If the inner search's digit class
  // leaked into the outer search, "12" could be replaced and "cd" missed.
  EXPECT_EQ(on_str("replace", "ab 12 cd", {{nullptr, re("\\p{L}+")}, {nullptr, inner_search}}),
            quoted("(\"\", \"a\", \"\") 12 (\"\", \"a\", \"\")"));
  // A result that is not a string fails at the function's span.
  Value one = fn1([](const Value&) { return vint(1); }, 77);
  EXPECT_EQ(on_str("replace", "abc", {{nullptr, vstr("b")}, {nullptr, one}}),
            "error: expected string, found integer @77");
  // An error raised inside the function keeps its own span, 88, and does not move to the call or
  // to the function.
  Value failing = lambda([](Args&) -> SourceResult<Value> {
    return support::err(error_at(88, "inner failure"));
  });
  EXPECT_EQ(on_str("replace", "abc", {{nullptr, vstr("b")}, {nullptr, failing}}),
            "error: inner failure @88");
}

TEST(StrTrim, WhiteSpaceAndSides) {
  Value start = halign(HorizontalAlignment::Start), end = halign(HorizontalAlignment::End);
  EXPECT_EQ(on_str("trim", "  a  "), quoted("a"));
  EXPECT_EQ(on_str("trim", "  a  ", {{"at", start}}), quoted("a  "));
  EXPECT_EQ(on_str("trim", "  a  ", {{"at", end}}), quoted("  a"));
  // Without a pattern, trim removes Unicode white space, here the ideographic and no-break spaces
  // and the paragraph separator, but leaves the space between the letters.
  EXPECT_EQ(on_str("trim", "\u3000\u00a0a b\u2029\t"), quoted("a b"));
  EXPECT_EQ(on_str("trim", " \n "), quoted(""));
  // Only the two sides that follow the text direction are accepted. Left is refused although it is
  // horizontal, just like a vertical alignment.
  EXPECT_EQ(on_str("trim", "  a  ", {{"at", halign(HorizontalAlignment::Left)}}),
            "error: expected either `start` or `end` @10");
  EXPECT_EQ(on_str("trim", "  a  ", {{"at", alignment_into_value(Alignment::vertical(VerticalAlignment::Top))}}),
            "error: expected either `start` or `end` @10");
  EXPECT_EQ(on_str("trim", "  a  ", {{"at", vstr("start")}}),
            "error: expected alignment, found string @10");
  EXPECT_EQ(on_str("trim", "a", {{"repeat", vint(1)}}), "error: expected boolean, found integer @10");
  EXPECT_EQ(on_str("trim", "a", {{nullptr, vint(1)}}),
            "error: expected string, regex, or none, found integer @10");
}

TEST(StrTrim, Patterns) {
  Value start = halign(HorizontalAlignment::Start);
  Value no = Value::boolean(false);
  struct Case {
    const char* text;
    Value pattern;
    // The list does not own its elements. They live as long as the array below because they are
    // written in its initializer; a copy of a Case that outlives the array must not read them.
    std::initializer_list<std::pair<const char*, Value>> named;
    const char* expected;
  } cases[] = {
      {"xxaxx", vstr("x"), {}, "a"},
      {"xxaxx", vstr("x"), {{"repeat", no}}, "xax"},
      {"xxaxx", vstr("x"), {{"at", start}}, "axx"},
      {"ababa", vstr("ab"), {}, "a"},
      {"a", vstr("a"), {{"repeat", no}}, ""},
      {"abc", vstr(""), {}, "abc"},
      {"  a ", Value::none(), {}, "a"},
      {"123abc456", re("\\d"), {}, "abc"},
      {"123abc456", re("\\d"), {{"repeat", no}}, "23abc45"},
      {"a1b", re("\\d"), {}, "a1b"},
      {"123abc456", re("\\d"), {{"at", start}}, "abc456"},
      {"1a1", re("\\d"), {}, "a"},
      {"111", re("\\d"), {}, ""},
  };
  for (const Case& c : cases) {
    // Each insertion goes to the front, so the pattern goes in first and the text second, giving
    // the order text, pattern, named arguments. Swapped, the pattern would become the receiver.
    Args args = make_args(c.named);
    args.items.insert(0, Arg{std::nullopt, c.pattern, 8, 8});
    args.items.insert(0, Arg{std::nullopt, vstr(c.text), 9, 9});
    EngineContext engine = lambda_engine();
    EXPECT_EQ(plain(call_native(scope_function(str_type_scope(), "trim"), std::move(args), &engine)),
              quoted(c.expected))
        << c.text;
  }
}

TEST(StrSplit, PiecesKeepEmptyOnes) {
  // With a pattern, n matches give n + 1 pieces, empty ones included: the empty pattern matches
  // "abc" four times and gives five. With none, runs of white space separate the pieces and no
  // empty piece is kept, so a blank text gives an empty array.
  struct Case {
    const char* text;
    Value pattern;
    const char* expected;
  } cases[] = {
      {"a,b,,c", vstr(","), "(\"a\", \"b\", \"\", \"c\")"},
      {",a,", vstr(","), "(\"\", \"a\", \"\")"},
      {"", vstr(","), "(\"\",)"},
      {"abc", vstr(""), "(\"\", \"a\", \"b\", \"c\", \"\")"},
      {"a  b", vstr(" "), "(\"a\", \"\", \"b\")"},
      {"a b", vstr(" "), "(\"a\", \"b\")"},
      {"a1b22c", re("\\d+"), "(\"a\", \"b\", \"c\")"},
      {"1a", re("\\d"), "(\"\", \"a\")"},
      {"ab", re(""), "(\"\", \"a\", \"b\", \"\")"},
      {" a \u2003 b ", Value::none(), "(\"a\", \"b\")"},
      {"a b", Value::none(), "(\"a\", \"b\")"},
      {" \t", Value::none(), "()"},
  };
  for (const Case& c : cases) EXPECT_EQ(on_str("split", c.text, {{nullptr, c.pattern}}), c.expected) << c.text;
  // The default is the white space rule, hence no pieces here, while splitting "" at a comma gives
  // one empty piece.
  EXPECT_EQ(on_str("split", "", {}), "()");
}

TEST(StrRev, ClustersStayWhole) {
  EXPECT_EQ(on_str("rev", "abc"), quoted("cba"));
  // The accent is a code point of its own and must stay behind its "e". Reversed by code points,
  // it would end up on the "x".
  EXPECT_EQ(on_str("rev", "e\u0301x"), quoted("xe\u0301"));
  // Two regional indicators form one flag, and swapping them would spell a different pair.
  EXPECT_EQ(on_str("rev", "a\U0001F1E9\U0001F1EA"), quoted("\U0001F1E9\U0001F1EAa"));
  EXPECT_EQ(on_str("rev", ""), quoted(""));
}

// The template's uses, until documents can be evaluated: the first letters
// of the words, and the number of a chapter title.
TEST(StrTemplateUses, FirstLettersAndChapterNumbers) {
  auto words = call_method(str_type_scope(), "split", vstr("Once upon"), {{nullptr, vstr(" ")}});
  ASSERT_TRUE(words);
  std::string initials;
  for (const Value& w : words->as_array()) {
    // Each word is passed on as the value split returned, so this also shows that its pieces serve
    // as receivers.
    auto first = call_method(str_type_scope(), "first", w, {});
    ASSERT_TRUE(first);
    initials += first->as_str().view();
  }
  EXPECT_EQ(initials, "Ou");
  auto m = call_method(str_type_scope(), "match", vstr("Chapter 12"), {{nullptr, re("\\d+")}});
  ASSERT_TRUE(m);
  EXPECT_EQ(m->as_dict()->map.find("text")->as_str(), "12");
  // Without groups the captures are an empty array, not none.
  EXPECT_EQ(on_str("match", "O", {{nullptr, re("^\\p{L}$")}}),
            "(start: 0, end: 1, text: \"O\", captures: ())");
}
