/*
 * Checks how numbering patterns such as "1.a)" are parsed into prefixed counting pieces and a
 * suffix, printed back, applied to lists of numbers, and cast, compared and hashed as numberings.
 * Most tests build a pattern with the parse helper; those that apply one mostly go through a
 * wrapper that gives the engine a warning sink and returns the text together with the warnings. A
 * number that a counting system cannot write becomes digits plus a warning when there is an
 * engine, and an error when there is none.
 */
#include "orvel-library/model/numbering_pattern.h"

#include <gtest/gtest.h>

#include <vector>

#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/hash.h"

using namespace orvel::library;
namespace utils = orvel::utils;

namespace {

// Handed to each application, so that a test can check that a warning carries the span it was
// given.
constexpr SpanBits kNumberingPatternSpan = 0x0003000000000010ULL;

NumberingPattern parse(std::string_view text) {
  auto p = parse_numbering_pattern(text);
  EXPECT_TRUE(p.ok()) << text;
  // A failed parse is reported but does not stop the test, so an empty pattern stands in and the
  // error is never dereferenced as a result.
  return p.ok() ? *p : NumberingPattern{};
}

// Applies with an engine whose sink collects the warnings.
struct Applied {
  std::string text;
  std::vector<Diagnostic> warnings;
};
// The sink and its tracked handle are locals that the engine points to, so they must outlive the
// application, and the warnings are read only after it. Parsing leaves "trimmed" off, so it is set
// by hand afterwards. The inner call passes a pattern and four arguments, which selects the
// library function and not this wrapper of the same name.
Applied numbering_pattern_apply(std::string_view pattern, std::vector<uint64_t> numbers, bool trimmed = false) {
  DiagnosticSink sink;
  utils::TrackedMut<DiagnosticSink> tracked(sink);
  EngineContext engine;
  engine.sink = &tracked;
  NumberingPattern p = parse(pattern);
  p.trimmed = trimmed;
  auto out = numbering_pattern_apply(p, numbers, &engine, kNumberingPatternSpan);
  EXPECT_TRUE(out.ok());
  return {out.ok() ? out->str() : "", sink.warnings()};
}

}  // namespace

TEST(NumberingPattern, ParsesPiecesAndSuffix) {
  // Text before a counting symbol becomes that piece's prefix, and whatever follows the last
  // symbol becomes the suffix: "1.a)" splits into an Arabic piece without a prefix, a Latin piece
  // after ".", and ")".
  NumberingPattern p = parse("1.a)");
  ASSERT_EQ(p.pieces.size(), 2u);
  EXPECT_EQ(p.pieces[0].prefix.view(), "");
  EXPECT_EQ(p.pieces[0].kind, NumberingKind::Arabic);
  EXPECT_EQ(p.pieces[1].prefix.view(), ".");
  EXPECT_EQ(p.pieces[1].kind, NumberingKind::LowerLatin);
  EXPECT_EQ(p.suffix.view(), ")");
  EXPECT_FALSE(p.trimmed);

  // Letters inside words count: the a of "Chapter" is a counting symbol.
  NumberingPattern chapter = parse("Chapter 1");
  ASSERT_EQ(chapter.pieces.size(), 2u);
  EXPECT_EQ(chapter.pieces[0].prefix.view(), "Ch");
  EXPECT_EQ(chapter.pieces[1].prefix.view(), "pter ");
  EXPECT_EQ(chapter.suffix.view(), "");

  // The dash takes several bytes in UTF-8, so this also shows that a prefix is cut at whole
  // characters.
  NumberingPattern roman = parse("I – 1");
  ASSERT_EQ(roman.pieces.size(), 2u);
  EXPECT_EQ(roman.pieces[0].kind, NumberingKind::UpperRoman);
  EXPECT_EQ(roman.pieces[1].prefix.view(), " – ");

  // A pattern needs at least one counting symbol. Empty text, punctuation alone and an emoji have
  // none, and all give the same message.
  for (std::string_view bad : {"", "-", "(.)", "\U0001F600"})
    EXPECT_EQ(parse_numbering_pattern(bad).error().view(), "invalid numbering pattern") << bad;
}

TEST(NumberingPattern, EveryShorthandParsesToItsKindAndPrintsBack) {
  // The bound is fixed: a kind whose value is 30 or more is not visited until it is raised. The
  // parentheses make sure that the prefix and the suffix survive the round trip along with the
  // kind.
  for (int k = 0; k < 30; ++k) {
    auto kind = static_cast<NumberingKind>(k);
    auto shorthand = numbering_kind_shorthand(kind);
    if (!shorthand) continue;  // the traditional Chinese kinds
    NumberingPattern p;
    p.pieces.push_back({Str("("), kind});
    p.suffix = Str(")");
    Str text = numbering_pattern_to_str(p);
    NumberingPattern back = parse(text.view());
    ASSERT_EQ(back.pieces.size(), 1u) << text.view();
    EXPECT_EQ(back.pieces[0].kind, kind) << text.view();
    EXPECT_TRUE(numbering_equal(Numbering::pattern(back), Numbering::pattern(p)));
  }
  EXPECT_EQ(numbering_pattern_to_str(parse("1.a)")).view(), "1.a)");
}

TEST(NumberingPattern, AppliesPiecesLeftoverNumbersAndTrimming) {
  struct Case {
    const char* pattern;
    std::vector<uint64_t> numbers;
    bool trimmed;
    const char* expected;
  } cases[] = {
      {"1.", {1, 2, 3}, false, "1.2.3."},
      {"1.1", {1, 2, 3}, false, "1.2.3"},
      {"1.a)", {2, 3}, false, "2.c)"},
      {"1.a)", {2}, false, "2)"},
      {"1.a", {1, 2, 3, 4}, false, "1.b.c.d"},
      {"(a)", {}, false, ")"},
      {"1.", {}, false, "."},
      {"I – 1", {12, 2}, false, "XII – 2"},
      {"Chapter 1", {3}, false, "Chc"},
      {"1.", {1, 2}, true, "1.2"},
      {"(1)", {4}, true, "4"},
  };
  // Numbers beyond the last piece reuse it with its prefix, or with the suffix as separator if the
  // prefix is empty: "1." on 1, 2, 3 gives "1.2.3.". Pieces without a number vanish with their
  // prefixes while the suffix stays, so "1.a)" on 2 gives "2)" and "(a)" on nothing gives ")".
  // Trimming drops the first prefix and the final suffix, but the suffix still separates: "1.2".
  for (const Case& c : cases) {
    Applied out = numbering_pattern_apply(c.pattern, c.numbers, c.trimmed);
    EXPECT_EQ(out.text, c.expected) << c.pattern;
    EXPECT_TRUE(out.warnings.empty()) << c.pattern;
  }
}

TEST(NumberingPattern, WritesEachCountingKind) {
  struct Case {
    const char* pattern;
    uint64_t n;
    const char* expected;
  } cases[] = {
      {"i", 0, "n"},
      {"I", 0, "N"},
      {"α", 0, "\U0001018A"},
      {"①", 50, "㊿"},
      {"①", 0, "⓪"},
      {"⓵", 10, "⓾"},
      {"*", 1, "*"},
      {"*", 6, "‖"},
      {"*", 7, "**"},
      {"*", 13, "***"},
      {"a", 26, "z"},
      {"A", 27, "AA"},
      {"a", 702, "zz"},
      {"a", 703, "aaa"},
      {"I", 4000, "I\u0305V\u0305"},
      {"I", 3999, "MMMCMXCIX"},
      {"א", 15, "טו"},
      {"א", 16, "טז"},
      {"١", 109, "١٠٩"},
      {"ա", 1999, "ռջղթ"},
  };
  // Latin letters count without a zero: 26 is "z", 27 is "AA", and 702 = 26 + 26 * 26 is the last
  // two-letter number. The six symbols are doubled from 7 and tripled from 13. Roman numerals from
  // 4000 use overlined letters worth a thousand times as much. Hebrew writes 15 as 9 + 6 and 16 as
  // 9 + 7, as is customary. None of these may warn.
  for (const Case& c : cases) {
    Applied out = numbering_pattern_apply(c.pattern, {c.n});
    EXPECT_EQ(out.text, c.expected) << c.pattern << " " << c.n;
    EXPECT_TRUE(out.warnings.empty()) << c.pattern << " " << c.n;
  }
}

TEST(NumberingPattern, AKindThatCannotWriteANumberWarnsAndWritesDigits) {
  struct Case {
    const char* pattern;
    uint64_t n;
    const char* message;
    const char* expected;
  } cases[] = {
      {"a", 0, "the numeral system `latin` cannot represent zero", "0"},
      {"א", 0, "the numeral system `hebrew` cannot represent zero", "0"},
      {"①", 51, "the number 51 is too large to be represented with the `arabic.o` numeral system",
       "51"},
      {"⓵", 0, "the numeral system `arabic.oo` cannot represent zero", "0"},
      {"⓵", 11, "the number 11 is too large to be represented with the `arabic.oo` numeral system",
       "11"},
      // Written out this would be 10^15 symbols; the systems refuse it.
      {"I", 1000000000000000000ULL,
       "the number 1000000000000000000 is too large to be represented with the `Roman` numeral "
       "system",
       "1000000000000000000"},
      {"*", 7000, "the number 7000 is too large to be represented with the `symbol` numeral system",
       "7000"},
  };
  // The fallback keeps the output usable: the number appears in plain digits, and exactly one
  // warning names the system and the reason. The symbol system is refused at 7000 because it would
  // repeat a mark 1167 times.
  for (const Case& c : cases) {
    Applied out = numbering_pattern_apply(c.pattern, {c.n});
    EXPECT_EQ(out.text, c.expected) << c.pattern;
    ASSERT_EQ(out.warnings.size(), 1u) << c.pattern;
    const Diagnostic& w = out.warnings[0];
    EXPECT_EQ(w.severity, Severity::Warning);
    EXPECT_EQ(w.span, kNumberingPatternSpan);
    EXPECT_EQ(w.message.view(), c.message);
    ASSERT_EQ(w.hints.size(), 1u);
    EXPECT_EQ(w.hints[0].text.view(), "this will become a hard error in the future");
  }
  // Without an engine the first failure is the error.
  auto bare = numbering_pattern_apply(parse("1.a"), std::vector<uint64_t>{3, 0, 0}, nullptr, kNumberingPatternSpan);
  EXPECT_EQ(bare.error().view(), "the numeral system `latin` cannot represent zero");
  auto fine = numbering_pattern_apply(parse("i"), std::vector<uint64_t>{4}, nullptr, kNumberingPatternSpan);
  EXPECT_EQ(fine->view(), "iv");
}

TEST(Numbering, CastsStringsSymbolsFunctionsAndNone) {
  auto pattern = cast_value_to_numbering(Value::str(Str("1.a)")));
  ASSERT_TRUE(pattern.ok());
  EXPECT_EQ(numbering_into_value(*pattern).as_str().view(), "1.a)");

  auto func = cast_value_to_numbering(Value::func_native(&func_with_record()));
  ASSERT_TRUE(func.ok());
  EXPECT_FALSE(func->is_pattern());

  EXPECT_EQ(cast_value_to_numbering(Value::str(Str("-"))).error()[0].view(),
            "invalid numbering pattern");
  // The list of accepted types in the message comes from the cast itself, so the optional form
  // further down adds "none" to it.
  EXPECT_EQ(cast_value_to_numbering(Value::integer(1)).error()[0].view(),
            "expected string or function, found integer");

  using Opt = Cast<std::optional<Numbering>>;
  auto none = Opt::cast(Value());
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());
  EXPECT_EQ(Opt::cast(Value::integer(1)).error()[0].view(),
            "expected string, function, or none, found integer");
}

// Each thread keeps its last parsed pattern: asking again, switching,
// failing in between and switching back must each read their own text.
TEST(Numbering, CastingTheSamePatternAgainReadsItsOwnText) {
  const char* texts[] = {"1.", "1.", "i", "-", "1.", "(a)", "1", "1.", "\u2460"};
  // The second round begins while the circled pattern is the last one parsed, so even its first
  // "1." has to replace another entry. The immediate repeat of "1." covers asking twice in a row,
  // and "-" covers a failure between two good patterns.
  for (int round = 0; round < 2; ++round) {
    for (const char* t : texts) {
      auto n = cast_value_to_numbering(Value::str(Str(t)));
      if (std::string_view(t) == "-") {
        EXPECT_FALSE(n.ok());
        continue;
      }
      ASSERT_TRUE(n.ok()) << t;
      EXPECT_EQ(numbering_into_value(*n).as_str().view(), t);
    }
  }
  // A symbol casts through its text, as a string of that text does.
  auto sym = cast_value_to_numbering(Value::symbol_single("i"));
  ASSERT_TRUE(sym.ok());
  EXPECT_EQ(numbering_into_value(*sym).as_str().view(), "i");
}

TEST(Numbering, EqualityAndHashFollowPiecesSuffixAndTrimming) {
  Numbering dot = Numbering::pattern(parse("1."));
  Numbering paren = Numbering::pattern(parse("1.)"));
  NumberingPattern trimmed_pattern = parse("1.");
  trimmed_pattern.trimmed = true;
  Numbering trimmed = Numbering::pattern(trimmed_pattern);
  // The shared numbering and a freshly parsed one are separate objects with the same content, so
  // they must be equal and hash alike. "1." and "1.)" differ only in the suffix. The trimmed copy
  // differs because it writes other text: "1.2" where the plain one writes "1.2.".
  EXPECT_TRUE(numbering_equal(dot, shared_numbering_arabic_dot()));
  EXPECT_EQ(hash_numbering(dot), hash_numbering(shared_numbering_arabic_dot()));
  EXPECT_FALSE(numbering_equal(dot, paren));
  EXPECT_FALSE(numbering_equal(dot, trimmed));
  EXPECT_NE(hash_numbering(dot), hash_numbering(trimmed));
  // A trimmed copy prints the same text.
  EXPECT_EQ(numbering_pattern_to_str(trimmed_pattern).view(), "1.");
  // A pattern and a function are never equal, whatever the function would return.
  EXPECT_FALSE(numbering_equal(dot, Numbering::func(Value::func_native(&func_with_record()))));
  EXPECT_EQ(numbering_pattern_to_str(shared_numbering_arabic().as_pattern()).view(), "1");
}
