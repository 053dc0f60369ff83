/*
 * Checks localized words from their source text up to the label an equation receives. Each
 * built-in entry is a text of "key = word" lines that is parsed into a bundle. A lookup tries the
 * region's bundle, then the language's, then English. Element records use that lookup for their
 * local names, and an automatic supplement takes its word the same way, with the language and
 * region read from the style chain.
 */
#include "orvel-library/text/translations.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/text/case.h"
#include "orvel-library/text/raw.h"
#include "orvel-library/text/supplement.h"
#include "text_fixtures.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

// The cast result is dereferenced unchecked, so tests must pass a well-formed code. It need not be
// in the table: "xx" is accepted and later falls back to English.
Lang translations_lang(std::string_view code) { return *cast_lang(Value::str(Str(code))); }
OptRegion region(std::string_view code) { return *cast_region(Value::str(Str(code))); }

// An empty `r` means no region and is never handed to the region cast. The result is copied into a
// string for comparison.
std::string translations_word(std::string_view l, std::string_view r, std::string_view key) {
  return std::string(translate_cached(translations_lang(l), r.empty() ? OptRegion{} : region(r), key));
}

// Fallback works per key, not per language. "fr-CA" defines only `email`, so `figure` comes from
// "fr"; Hungarian has no `raw`, so that word is English; "zh-HK" has no entry at all, so its words
// are those of "zh".
TEST(Translate, FallsBackFromRegionToLanguageToEnglish) {
  struct Case {
    const char *lang, *region, *key, *expected;
  } cases[] = {
      {"en", "", "figure", "Figure"},
      {"en", "", "heading", "Section"},
      {"en", "", "outline", "Contents"},
      {"en", "", "page", "page"},
      {"es", "", "outline", "Índice"},
      {"es", "", "footnote", "Nota al pie"},
      {"fr", "CA", "email", "Courriel"},
      {"fr", "CA", "figure", "Fig."},
      {"pt", "PT", "heading", "Secção"},
      {"pt", "PT", "page", "página"},
      {"pt", "", "heading", "Seção"},
      {"zh", "TW", "figure", "圖"},
      {"zh", "TW", "raw", "程式"},
      {"zh", "HK", "figure", "图"},
      {"de", "AT", "outline", "Inhaltsverzeichnis"},
      {"hu", "", "raw", "Listing"},
      {"ja", "", "footnote", "Footnote"},
      {"ja", "", "figure", "図"},
      // A three-letter code the table lacks, and a region it lacks, too.
      {"deu", "", "table", "Table"},
      {"xx", "YY", "telephone", "Telephone"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(translations_word(c.lang, c.region, c.key), c.expected) << c.lang << "-" << c.region << " " << c.key;
  // Both codes must give the same words for the five keys they define.
  for (std::string_view key : {"figure", "table", "bibliography", "outline", "page"})
    EXPECT_EQ(translations_word("ku", "", key), translations_word("kmr", "", key));
  // The regional code is not a language of its own.
  EXPECT_EQ(load_translations_cached(translations_lang("fr"), region("CA"))->size(), 1u);
  // A region without an entry gives an empty bundle, not an error, and the lookup then goes on to
  // the language.
  EXPECT_TRUE(load_translations_cached(translations_lang("de"), region("AT"))->empty());
}

// Guards the table against missing, extra or misspelt keys. The expected sets are grouped by how
// complete a language is, so adding a key or a language means updating both the table and its
// group here.
TEST(Translate, EveryEntryParsesAndDefinesExactlyItsKeys) {
  const std::set<std::string> all = {"figure",  "table", "equation", "bibliography",
                                     "heading", "outline", "raw",    "page",
                                     "footnote", "email", "telephone"};
  auto without = [&](std::set<std::string> drop) {
    std::set<std::string> out;
    for (const auto& k : all)
      if (!drop.count(k)) out.insert(k);
    return out;
  };
  const std::set<std::string> five = {"figure", "table", "bibliography", "outline", "page"};
  std::map<std::string, std::set<std::string>> expected;
  for (auto c : {"cs", "cy", "da", "de", "en", "es", "fi", "fr", "ga", "gl", "it",
                 "lv", "nl", "pl", "pt", "ru", "sk", "sl", "sv", "vi", "zh", "zh-TW"})
    expected[c] = all;
  for (auto c : {"ar", "bg", "el", "et", "eu", "he", "hr", "id", "is", "ja",
                 "la", "lt", "nb", "nn", "ro", "sq", "sr", "tr", "uk"})
    expected[c] = without({"footnote", "email", "telephone"});
  for (auto c : {"ca", "eo", "no"}) expected[c] = without({"email", "telephone"});
  for (auto c : {"af",  "am",  "as", "ast", "az",  "be", "bn", "bo",  "br",  "bs",  "bua", "ckb",
                 "cu",  "dsb", "fa", "fil", "fur", "gd", "grc", "ha", "hi",  "hsb", "hy",  "ia",
                 "isv", "ka",  "km", "kmr", "kn",  "ko", "ku", "lb",  "lo",  "mk",  "mr",  "ms",
                 "oc",  "or",  "pa", "pms", "rm",  "se", "si", "te",  "th",  "tk",  "ug",  "ur"})
    expected[c] = five;
  expected["hu"] = without({"raw", "footnote", "email", "telephone"});
  expected["tl"] = without({"page", "footnote", "email", "telephone"});
  // Both codes receive the same set, since the assignment chains from right to left.
  expected["ml"] = expected["ta"] = {"figure", "table", "outline"};
  expected["alt"] = {"figure", "outline"};
  expected["gu"] = {"table", "page"};
  expected["pt-PT"] = {"heading", "outline", "email"};
  expected["fr-CA"] = {"email"};

  auto entries = builtin_translations();
  // The two equal counts matter together with the loop. A code unknown to `expected` would be
  // looked up as an empty set and fail, and strictly rising codes rule out repeats, so 100 matches
  // leave no expected code unvisited.
  ASSERT_EQ(entries.size(), 100u);
  ASSERT_EQ(expected.size(), 100u);
  std::string previous;
  for (const auto& e : entries) {
    // Table order is alphabetical by code.
    EXPECT_LT(previous, std::string(e.code));
    previous = e.code;
    auto bundle = parse_translations(e.text);
    // The assertion ends the test at the first entry that does not parse, because the bundle is
    // dereferenced right after it.
    ASSERT_TRUE(bundle.ok()) << e.code << ": " << bundle.error().str();
    std::set<std::string> keys;
    for (const auto& [k, w] : *bundle) keys.insert(std::string(k));
    EXPECT_EQ(keys, expected[std::string(e.code)]) << e.code;
  }
}

// A line is split at its first "=", so "a = b = c" keeps "b = c" as the word. A trailing newline
// is fine, but a blank line between entries counts as a line without "=". Carriage returns are
// dropped, and a comment may be indented. An empty key is accepted while an empty word is not.
TEST(ParseTranslations, SplitsLinesAndReportsTheFirstBadOne) {
  struct Case {
    const char* text;
    const char* expected;  // "key=word;..." sorted, or the error
  } cases[] = {
      {"a = b\n\nc = d", "malformed translation file: line without \"=\""},
      {"a = b\nc = d\n", "a=b;c=d"},
      {"a = b\r\n  # note\nc = d", "a=b;c=d"},
      {"a = b = c", "a=b = c"},
      {"a =  ", "malformed translation file: empty translation value"},
      {"a = b\na = c", "malformed translation file: duplicate key"},
      // The empty word is found before the repeated key.
      {"a = b\na = ", "malformed translation file: empty translation value"},
      {" = x", "=x"},
      {"", ""},
  };
  for (const auto& c : cases) {
    auto r = parse_translations(c.text);
    std::string got;
    if (!r) {
      got = r.error().str();
    } else {
      // The ordered map makes the text independent of the order in which the bundle yields its
      // entries.
      std::map<std::string, std::string> sorted;
      for (const auto& [k, w] : *r) sorted[std::string(k)] = std::string(w);
      for (const auto& [k, w] : sorted) got += (got.empty() ? "" : ";") + k + "=" + w;
    }
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

TEST(LocalNames, SevenKeysThroughTheElementRecords) {
  EXPECT_EQ(element_record<RawElem>().local_name(translations_lang("en"), {}), "Listing");
  EXPECT_EQ(element_record<HeadingElem>().local_name(translations_lang("de"), {}), "Abschnitt");
  EXPECT_EQ(element_record<HeadingElem>().local_name(translations_lang("pt"), region("PT")), "Secção");
  EXPECT_EQ(element_record<EquationElem>().local_name(translations_lang("fr"), {}), "Équation");
  // `local_name` is a function pointer that is null for elements without a name, so code handling
  // arbitrary elements has to test it before calling.
  EXPECT_EQ(element_record<SequenceElem>().local_name, nullptr);
}

TEST(TextLangRegion, InnermostSettingsOrEnglish) {
  Locale none = text_lang_region_in(StyleChain());
  EXPECT_EQ(none.lang.text(), "en");
  EXPECT_FALSE(none.region.has_value());
  TextStyles outer, inner;
  outer.with(text_field::kLang, translations_lang("de")).with(text_field::kRegion, region("CH"));
  inner.with(text_field::kLang, translations_lang("fr"));
  StyleChain o(outer.list());
  // The inner list sets only the language. Since the two settings are looked up separately, the
  // region still comes from the outer list and the result pairs "fr" with "CH".
  StyleChain chain = o.chain(inner.list());
  Locale l = text_lang_region_in(chain);
  EXPECT_EQ(l.lang.text(), "fr");
  EXPECT_EQ(l.region->text(), "CH");
}

}  // namespace

namespace {

TEST(Supplement, ContentAsItIsFunctionsCalledWithTheElement) {
  EngineContext engine;
  CallContext context;
  Value equation = text_element_content(Str("x"));
  Value given = text_element_content(Str("Eq."));
  auto same = supplement_resolve(given, engine, context, equation);
  ASSERT_TRUE(same.ok());
  // Equal header pointers show that given content is passed through as the same object, not
  // rebuilt.
  EXPECT_EQ(same->as_content().header, given.as_content().header);
  // A function's result that is not content is shown as content.
  auto typed = supplement_resolve(Value::func_native(&type_constructor()), engine, context, equation);
  ASSERT_TRUE(typed.ok());
  // The function is called with the element and returns its type, `content`. As a type is not
  // content, it is displayed as inline raw text.
  EXPECT_EQ(repr_string(*typed), "raw(text: \"content\", block: false, lang: \"orvc\")");
}

TEST(Supplement, EquationsTakeTheirLocalNameNothingOrTheGivenSupplement) {
  EngineContext engine;
  CallContext context;
  Value equation = text_element_content(Str("x"));
  TextStyles german;
  german.with(text_field::kLang, translations_lang("de")).with(text_field::kRegion, region("AT"));
  StyleChain chain(german.list());
  auto automatic = equation_supplement(Value::auto_(), engine, context, equation, chain);
  ASSERT_TRUE(automatic.ok());
  // The table has no "de-AT" entry, so the word comes from "de". The locale returned beside it
  // still reports the region "AT", as set in the styles. The element passed in is plain text, yet
  // the word is the one for equations.
  EXPECT_EQ(repr_string(automatic->supplement), "[Gleichung]");
  EXPECT_EQ(automatic->locale.lang.text(), "de");
  EXPECT_EQ(automatic->locale.region->text(), "AT");
  auto none = equation_supplement(Value::none(), engine, context, equation, chain);
  // None gives the shared empty content, recognised by its header pointer, and not a missing
  // value.
  EXPECT_EQ(none->supplement.as_content().header, empty_content().as_content().header);
  // A failing supplement function fails the synthesis with its own error.
  auto failing = equation_supplement(Value::func_native(&upper_function()), engine, context,
                                     Value::integer(3), chain);
  // The element passed here is the integer 3, which the upper-casing function cannot take. Failure
  // is asserted first because the error list may be read only from a failed result.
  ASSERT_FALSE(failing.ok());
  EXPECT_EQ(failing.error()[0].message.str(), "expected string or content, found integer");
}

}  // namespace
