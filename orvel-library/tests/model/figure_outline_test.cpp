// Figures, captions and outlines where documents cannot look: the caption
// separator by language, the answers outlines read from figures, and the
// per-level prefix widths behind the automatic indent.
#include <gtest/gtest.h>

#include <string>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/model/figure.h"
#include "orvel-library/model/outline.h"
#include "orvel-library/model/plain_text.h"
#include "orvel-library/text/text_elem.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;

namespace {

using orvel::library::testing::plain_text_of;

// Language and region go through the same casts as user input. The caller must keep the returned
// list in a variable for as long as a chain built on it is used.
Styles lang_styles(const char* lang, const char* region = nullptr) {
  Styles out;
  auto l = cast_lang(Value::str(Str(lang)));
  EXPECT_TRUE(l.ok()) << lang;
  out.push_back(Style(text_property(text_field::kLang, *l)));
  if (region) {
    auto r = cast_region(Value::str(Str(region)));
    EXPECT_TRUE(r.ok()) << region;
    out.push_back(Style(text_property(text_field::kRegion, *r)));
  }
  return out;
}

// The numbering is optional twice over. An empty outer value leaves the field unset, so the
// default numbering applies; an outer value holding an empty inner one sets the numbering to none.
Value figure(std::optional<std::optional<Numbering>> numbering, bool captioned,
             std::optional<bool> outlined = std::nullopt, Value supplement = Value::auto_()) {
  FigureElem f;
  f.body = ContentValue{text_element_content(Str("body"))};
  f.numbering = std::move(numbering);
  f.outlined = outlined;
  f.supplement = SmartSupplement{std::move(supplement)};
  if (captioned) {
    FigureCaption c;
    c.body = ContentValue{text_element_content(Str("cap"))};
    f.caption = FigureCaptionSlot{ContentValue{make_content(std::move(c))}};
  }
  return make_content(std::move(f));
}

Value prefix_info(uint64_t level, double inset) {
  PrefixInfo p;
  p.level = level;
  p.inset = inset;
  return make_content(std::move(p));
}

}  // namespace

TEST(CaptionSeparator, TheLanguageAloneDecides) {
  struct Case {
    const char* lang;
    const char* region;
    const char* expected;
  } cases[] = {
      {"en", nullptr, ": "},       {"de", nullptr, ": "},
      {"fr", nullptr, ".\u00a0\u2013 "}, {"fr", "CA", ".\u00a0\u2013 "},
      {"ru", nullptr, ". "},       {"zh", "TW", "\u2003"},
      {"fra", nullptr, ": "},      {"zho", nullptr, ": "},
  };
  // The region must make no difference: `fr` gives the same separator with and without `CA`. The
  // three-letter codes `fra` and `zho` are not treated as `fr` and `zh`, and fall back to the
  // colon.
  for (const Case& c : cases) {
    Styles styles = lang_styles(c.lang, c.region);
    EXPECT_EQ(plain_text_of(caption_separator_in(StyleChain(styles))), c.expected) << c.lang;
  }
  EXPECT_EQ(plain_text_of(caption_separator_in(StyleChain())), ": ");
}

TEST(CaptionSeparator, ASetSeparatorWinsOverTheLanguage) {
  EngineContext engine;
  Args args;
  args.push_named(Str("separator"), Value::str(Str(" -- ")));
  auto set = element_record<FigureCaption>().set(engine, args);
  ASSERT_TRUE(set.ok());
  Styles lang = lang_styles("fr");
  StyleChain outer(lang);
  // The separator is linked inside the French styles, so both are in force at once and the test
  // shows which of them wins.
  StyleChain chain = outer.chain(*set);
  ASSERT_TRUE(caption_separator_property(chain).has_value());
  EXPECT_EQ(plain_text_of(caption_separator_in(chain)), " -- ");
  // Auto in the chain leaves the language's default.
  Args auto_args;
  auto_args.push_named(Str("separator"), Value::auto_());
  auto reset = element_record<FigureCaption>().set(engine, auto_args);
  ASSERT_TRUE(reset.ok());
  // This chain lies inside the one that sets ` -- `. Auto must hide that outer value: a look-up
  // that skipped auto and went on outwards would still find ` -- ` instead of returning to the
  // French default.
  StyleChain reset_chain = chain.chain(*reset);
  EXPECT_FALSE(caption_separator_property(reset_chain).has_value());
  EXPECT_EQ(plain_text_of(caption_separator_in(reset_chain)), ".\u00a0\u2013 ");
}

TEST(FigureAnswers, OutlinedNeedsACaptionOrANumber) {
  const OutlinableOps* ops = element_record<FigureElem>().capability<OutlinableOps>();
  ASSERT_NE(ops, nullptr);
  // Without an explicit choice, a figure is outlined when it has a caption or a numbering. The
  // last row has both, and its explicit false still wins.
  struct Case {
    std::optional<std::optional<Numbering>> numbering;
    bool captioned;
    std::optional<bool> outlined;
    bool expected;
  } cases[] = {
      {std::nullopt, false, std::nullopt, true},              // the default numbering
      {std::optional<Numbering>(), false, std::nullopt, false},  // numbering none
      {std::optional<Numbering>(), true, std::nullopt, true},
      {std::nullopt, true, false, false},
  };
  for (const Case& c : cases) {
    Value f = figure(c.numbering, c.captioned, c.outlined);
    EXPECT_EQ(ops->outlined(f.as_content()), c.expected);
    EXPECT_EQ(ops->level(f.as_content()), 1u);
  }
  Value captioned = figure(std::nullopt, true);
  EXPECT_EQ(plain_text_of(ops->body(captioned.as_content())), "cap");
  // A figure without a caption answers with empty content, so outlines need no separate case for
  // it. The temporary figure lives until the end of the whole expression, long enough for the text
  // to be read.
  EXPECT_EQ(plain_text_of(ops->body(figure(std::nullopt, false).as_content())), "");
}

TEST(FigureAnswers, PrefixLeavesOutAnEmptySupplement) {
  const OutlinableOps* ops = element_record<FigureElem>().capability<OutlinableOps>();
  Value numbers = text_element_content(Str("2"));
  Value worded = figure(std::nullopt, true, std::nullopt, text_element_content(Str("Figure")));
  // The supplement and the number are joined by a no-break space, so a line cannot break between
  // them.
  EXPECT_EQ(plain_text_of(ops->prefix(worded.as_content(), numbers)), "Figure\u00a02");
  Value empty = figure(std::nullopt, true, std::nullopt, empty_content());
  // The representation is compared instead of the plain text, since it must be the number alone,
  // with no leading space left from the missing supplement.
  EXPECT_EQ(repr_string(ops->prefix(empty.as_content(), numbers)), "[2]");
  // Not yet derived: no supplement, and the counter of all figures.
  Value fresh = figure(std::nullopt, false);
  EXPECT_EQ(plain_text_of(ops->referenceable.supplement(fresh.as_content())), "");
  EXPECT_EQ(counter_repr(ops->referenceable.counter(fresh.as_content()).key()), "counter(figure)");
}

TEST(PrefixAlignment, WidestInsetPerLevel) {
  ContentMatches infos;
  // Level 1 occurs twice, with 3 and 7, and keeps 7. The result is ordered by level although the
  // input starts with level 2, and levels 3 and 4, which have no prefix, get no entry.
  for (auto [level, inset] : {std::pair{2u, 4.0}, {1u, 3.0}, {1u, 7.0}, {5u, 1.0}})
    infos.push_back(prefix_info(level, inset));
  // The caller supplies the hash, so it must be taken from the very list that is passed along with
  // it.
  PrefixMaxima maxima = prefix_level_maxima_cached(hash_content_matches(infos), infos);
  EXPECT_EQ(maxima, (PrefixMaxima{{1, 7.0}, {2, 4.0}, {5, 1.0}}));
  // The second ask of the same list is the cached answer.
  EXPECT_EQ(prefix_level_maxima_cached(hash_content_matches(infos), infos), maxima);
}

TEST(PrefixAlignment, IndentSumsTheLevelsBelow) {
  // Level 2 is left out on purpose: a level without an entry counts as one step, both in the sum
  // and as its own maximum. Level 3 is then indented by 10 + 5 = 15 and level 4 by 10 + 5 + 30 =
  // 45.
  const PrefixMaxima maxima{{1, 10.0}, {3, 30.0}};
  const double step = 5.0;
  struct Case {
    uint64_t level;
    double indent;
    double own_level;
  } cases[] = {
      {1, 0, 10},
      {2, 10, 5},
      {3, 15, 30},
      {4, 45, 5},
      // Far beyond what a level-by-level sum could reach.
      {10'000'000'000'000ull, 40 + 5.0 * (10'000'000'000'000.0 - 3), 5},
  };
  // In the last row, 10^13 - 1 levels lie below. Two of them have entries, 10 + 30 = 40, and the
  // other 10^13 - 3 count 5 each. The work therefore has to grow with the number of entries and
  // not with the level.
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(auto_indent_of_level(maxima, c.level, step), c.indent) << c.level;
    EXPECT_DOUBLE_EQ(level_maximum_or(maxima, c.level, step), c.own_level) << c.level;
  }
  // With no entries at all, each of the three levels below 4 counts one step: 3 × 1.5 = 4.5.
  EXPECT_DOUBLE_EQ(auto_indent_of_level({}, 4, 1.5), 4.5);
}
