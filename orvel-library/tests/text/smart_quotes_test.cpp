/*
 * Checks which four quotation marks are selected from a language, an optional region, the
 * alternative switch and optional custom pairs. The helpers turn plain codes into typed values,
 * run the selection and join the result into one string, so a row compares all four marks at once.
 * Custom pairs are tested apart from the language table, since they override it pair by pair.
 */
#include "orvel-library/text/smart_quotes.h"

#include <gtest/gtest.h>

#include <string>

using namespace orvel::library;

namespace {

// The cast is dereferenced unchecked, so the code must be one that cast_lang accepts.
Lang smart_quotes_lang(std::string_view code) { return *cast_lang(Value::str(Str(code))); }

// The four marks joined by blanks.
std::string marks(const std::optional<SmartQuoteDict>& custom, std::string_view l, std::string_view r, bool alt) {
  // An empty string means no region and skips the cast.
  OptRegion region = r.empty() ? OptRegion{} : *cast_region(Value::str(Str(r)));
  SmartQuoteMarks m = select_smart_quotes(custom, smart_quotes_lang(l), region, alt);
  return std::string(m.single_open) + " " + std::string(m.single_close) + " " +
         std::string(m.double_open) + " " + std::string(m.double_close);
}
std::string marks(std::string_view l, std::string_view r = "", bool alt = false) {
  return marks(std::nullopt, l, r, alt);
}

// A region without marks of its own falls back to its language, as "AT" does for "de". The
// alternative depends on the region too: for "de" it gives reversed guillemets, but for "de" with
// "CH" the usual German marks.
TEST(SmartQuotes, ByLanguageRegionAndAlternative) {
  struct Case {
    const char *lang, *region;
    bool alt;
    const char* expected;
  } cases[] = {
      {"de", "", false, "‚ ‘ „ “"},
      {"de", "CH", false, "‹ › « »"},
      {"de", "LI", false, "‹ › « »"},
      {"de", "CH", true, "‚ ‘ „ “"},
      {"de", "", true, "› ‹ » «"},
      {"de", "AT", false, "‚ ‘ „ “"},
      {"es", "", false, "“ ” « »"},
      {"es", "ES", true, "“ ” « »"},
      {"es", "MX", false, "‘ ’ “ ”"},
      {"fr", "", false, "“ ” «\u202F \u202F»"},
      {"fr", "", true, "‘ ’ “ ”"},
      {"fr", "CH", false, "‹\u202F \u202F› «\u202F \u202F»"},
      {"fr", "CH", true, "‘ ’ “ ”"},
      {"fa", "", false, "’ ‘ ” “"},
      {"ur", "", true, "’ ‘ ” “"},
      {"he", "", false, "’ ’ ” ”"},
      {"ar", "", false, "’ ‘ « »"},
      {"ar", "", true, "’ ‘ ” “"},
      {"fi", "", true, "’ ’ » »"},
      {"la", "", true, "“ ” «\u202F \u202F»"},
      {"nb", "", true, "‚ ‘ „ “"},
      {"ru", "", true, "„ “ « »"},
      {"hr", "", false, "‘ ’ „ ”"},
      {"en", "GB", true, "‘ ’ “ ”"},
      // Only two-letter codes have marks of their own.
      {"deu", "", false, "‘ ’ “ ”"},
      {"ara", "", false, "‘ ’ “ ”"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(marks(c.lang, c.region, c.alt), c.expected)
        << c.lang << "-" << c.region << (c.alt ? " alternative" : "");
}

// With just a single pair given, the double pair still follows the language and the switch: "de"
// keeps „ “ normally and gets » « as the alternative.
TEST(SmartQuotes, CustomPairsReplaceTheirOwnPairAndBeatAlternative) {
  SmartQuoteDict single_only;
  single_only.single = SmartQuoteSet{Str("<"), Str(">")};
  EXPECT_EQ(marks(single_only, "de", "", false), "< > „ “");
  EXPECT_EQ(marks(single_only, "de", "", true), "< > » «");
  SmartQuoteDict both;
  both.single = SmartQuoteSet{Str("<"), Str(">")};
  both.double_ = SmartQuoteSet{Str("<<"), Str(">>")};
  EXPECT_EQ(marks(both, "fr", "CH", true), "< > << >>");
}

}  // namespace
