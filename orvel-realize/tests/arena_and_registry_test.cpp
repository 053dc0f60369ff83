// The realization arena, the document information readers and the native
// show-rule registry.
#include <gtest/gtest.h>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/native_show_rules.h"
#include "orvel-library/foundations/placeholder.h"
#include "orvel-library/foundations/realization.h"
#include "orvel-library/model/par.h"
#include "orvel-library/text/text_elem.h"
#include "support/expect.h"

namespace orvel::library {
namespace {

// Checks the arena through addresses and reference counts instead of contents: one value is stored
// many times, and the count on its shared header tells how many handles the arena holds before and
// after its scope closes. The locale test feeds one DocumentInfo three chains in turn, so each
// call sees what the earlier ones left. The registry tests add rules under an element record and a
// target, look them up by the same pair, and call one native rule directly on a paragraph.
TEST(RealizationArena, StoredValuesAndChainsStayPut) {
  RealizationArena arena;
  const Value& first = arena.store(text_element_content(Str("a")));
  const Styles& list = arena.store_styles(Styles());
  const StyleChain* outer = arena.store_chain(StyleChain(list));
  // `first` and `outer` are held across these stores, so storage that moved its items as it grew
  // would leave both dangling.
  for (int i = 0; i < 10000; ++i) arena.store(text_element_content(Str("b")));
  StyleChain inner = outer->chain(list);
  EXPECT_EQ(inner.outer(), outer);
  EXPECT_EQ(first.as_content().elem, &element_record<TextElem>());
  // The right side is a separate chain object over the same list, so this equality can't rest on
  // the address of the chain.
  EXPECT_TRUE(same_chain(*outer, StyleChain(list)));
  EXPECT_FALSE(same_chain(inner, *outer));
  // One value before the loop and 10000 in it; the stored style list and chain don't count.
  EXPECT_EQ(arena.stored_contents(), 10001u);
}

// Every value and style list the arena holds is released with it, the
// stored ones past the first block included, and no sooner.
TEST(RealizationArena, ReleasesWhatItStoredWhenItGoes) {
  const Value held = text_element_content(Str("held"));
  Styles list;
  list.push_back(Style(text_property(text_field::kSize, Length{127, 0})));
  // `held` outlives the arena, which keeps this header readable for the count taken after the
  // arena is gone.
  const ContentHeader& header = *held.as_content().header;
  {
    RealizationArena arena;
    for (int i = 0; i < 100; ++i) {
      arena.store(held);
      arena.store_styles(list);
    }
    // 100 handles in the arena and `held` itself.
    EXPECT_EQ(header.ref_count(), 101);
    EXPECT_FALSE(list.is_unique());
    EXPECT_EQ(arena.stored_contents(), 100u);
  }
  EXPECT_EQ(header.ref_count(), 1);
  EXPECT_TRUE(list.is_unique());
}

// Counts that end a block, start one, or leave the first one short.
TEST(RealizationArena, ReleasesEachValueOnceAtBlockEdges) {
  const Value held = text_element_content(Str("held"));
  const ContentHeader& header = *held.as_content().header;
  for (int count : {1, 7, 31, 32, 33, 40, 64, 65}) {
    {
      RealizationArena arena;
      for (int i = 0; i < count; ++i) arena.store(held);
      EXPECT_EQ(header.ref_count(), count + 1) << count;
    }
    // For 33 stores the count must fall from 34 to exactly 1: a value skipped would leave it
    // higher, one released twice lower.
    EXPECT_EQ(header.ref_count(), 1) << count;
  }
}

TEST(DocumentInfo, LocaleComesFromTheFirstRuleThatSetsOne) {
  Styles none;
  none.push_back(Style(text_property(text_field::kSize, Length{127, 0})));
  Styles region;
  region.push_back(Style(text_property(text_field::kRegion, OptRegion(Region{{'G', 'B'}}))));
  Styles german;
  german.push_back(Style(text_property(text_field::kLang, Lang{{'d', 'e', ' '}, 2})));

  DocumentInfo info;
  document_info_fill_locale(info, StyleChain(none));
  EXPECT_FALSE(info.locale.has_value());
  // A region alone is enough to set the locale, and the language then reads "en".
  document_info_fill_locale(info, StyleChain(region));
  ASSERT_TRUE(info.locale.has_value());
  EXPECT_EQ(info.locale->lang.text(), "en");
  EXPECT_EQ(info.locale->region->text(), "GB");
  // The locale is already set, so the German rule changes nothing.
  document_info_fill_locale(info, StyleChain(german));
  EXPECT_EQ(info.locale->lang.text(), "en");
}

// Serves by its address alone: the registry test compares pointers and doesn't call it.
SourceResult<Value> shows_x(const Value&, EngineContext&, StyleChain) {
  return text_element_content(Str("x"));
}

TEST(NativeShowRules, KeysAreElementTypeAndTarget) {
  NativeShowRules rules;
  rules.add(element_record<ParElem>(), Target::Paged, &shows_x);
  rules.add(element_record<ParElem>(), Target::Html, &native_empty_rule);
  rules.add(placeholder_element<"frame">(), Target::Paged, &native_body_rule);
  EXPECT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules.find(&element_record<ParElem>(), Target::Paged), &shows_x);
  EXPECT_EQ(rules.find(&element_record<ParElem>(), Target::Html), &native_empty_rule);
  EXPECT_EQ(rules.find(&element_record<ParElem>(), Target::Bundle), nullptr);
  EXPECT_EQ(rules.find(&placeholder_element<"frame">(), Target::Html), nullptr);
  // Entries keep the order of adding, so the third rule is at index 2.
  EXPECT_EQ(rules.entries()[2].element, &placeholder_element<"frame">());
  try {
    // The function differs from the one registered, yet the key is the same, and that is enough to
    // refuse it.
    rules.add(element_record<ParElem>(), Target::Html, &shows_x);
    ADD_FAILURE() << "a second rule for one key was accepted";
  } catch (const support::InvariantFailure& e) {
    EXPECT_STREQ(e.what(), "duplicate native show rule for `par` on Html target");
  }
}

TEST(NativeShowRules, TheBodyRuleShowsTheBody) {
  ParElem par;
  par.body = ContentValue{text_element_content(Str("inside"))};
  Value elem = make_content(std::move(par));
  // No routines, world or sink are set: the body rule has to work without them.
  EngineContext engine;
  auto shown = native_body_rule(elem, engine, StyleChain());
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->as_content().elem, &element_record<TextElem>());
}

}  // namespace
}  // namespace orvel::library
