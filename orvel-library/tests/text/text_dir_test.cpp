/*
 * Checks how the text direction is settled from styles: an explicit direction first, then the
 * language in force, then left to right. Direction and language are looked up separately along the
 * style chain, so the two may come from different links. The tables therefore go from one list of
 * styles to an inner list laid over an outer one.
 */
#include "orvel-library/text/text_dir.h"

#include <gtest/gtest.h>

#include "text_fixtures.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

Lang text_dir_lang(std::string_view code) { return *cast_lang(Value::str(Str(code))); }

// Three-letter codes such as "ara" count as left to right even where their two-letter form does
// not. The second loop asks by string alone, which lets it include "a" and "".
TEST(LangIsRtl, ExactlyTheElevenTwoLetterCodes) {
  for (auto code : {"ar", "dv", "fa", "he", "ks", "pa", "ps", "sd", "ug", "ur", "yi"}) {
    EXPECT_TRUE(lang_is_rtl(code)) << code;
    EXPECT_TRUE(lang_is_rtl(text_dir_lang(code))) << code;
  }
  for (auto code : {"en", "de", "zh", "ja", "ara", "heb", "pl", "uk", "ka", "sa", "yo", "a", ""})
    EXPECT_FALSE(lang_is_rtl(code)) << code;
}

TEST(TextDirIn, ExplicitDirectionThenLanguageThenLtr) {
  EXPECT_EQ(text_dir_in(StyleChain()), Dir::Ltr);
  struct Case {
    const char* lang;  // "" when unset
    std::optional<Dir> dir;
    Dir expected;
  } cases[] = {
      {"ar", std::nullopt, Dir::Rtl},
      {"ar", Dir::Ltr, Dir::Ltr},
      {"en", Dir::Rtl, Dir::Rtl},
      {"", Dir::Rtl, Dir::Rtl},
      {"ara", std::nullopt, Dir::Ltr},
  };
  for (const auto& c : cases) {
    TextStyles s;
    if (*c.lang) s.with(text_field::kLang, text_dir_lang(c.lang));
    // The direction is set in each row, as auto when the row has none, so a row without one tests
    // explicit auto and not an absent property.
    s.with(text_field::kDir, c.dir ? TextDir(*c.dir) : TextDir());
    EXPECT_EQ(text_dir_in(StyleChain(s.list())), c.expected) << c.lang;
  }
  // The innermost language wins, and an inner auto direction hides an outer
  // one.
  TextStyles outer, inner;
  outer.with(text_field::kLang, text_dir_lang("he")).with(text_field::kDir, TextDir(Dir::Rtl));
  inner.with(text_field::kLang, text_dir_lang("en")).with(text_field::kDir, TextDir());
  StyleChain o(outer.list());
  EXPECT_EQ(text_dir_in(o.chain(inner.list())), Dir::Ltr);

  // An outer direction beats an inner language; behind an inner auto
  // direction an outer language still decides.
  struct Split {
    const char* inner_lang;  // "" when unset
    // The outer optional tells whether the property is set at all and the inner one whether it is
    // auto. std::nullopt leaves it unset, while `std::optional<Dir>()` sets it to auto.
    std::optional<std::optional<Dir>> inner_dir, outer_dir;  // unset, auto or a direction
    const char* outer_lang;
    Dir expected;
  } splits[] = {
      {"ar", std::nullopt, Dir::Ltr, "", Dir::Ltr},
      {"en", std::nullopt, Dir::Rtl, "ar", Dir::Rtl},
      {"", std::optional<Dir>(), std::nullopt, "ar", Dir::Rtl},
      {"", std::optional<Dir>(), Dir::Ltr, "ar", Dir::Rtl},
      {"ar", std::optional<Dir>(), Dir::Ltr, "en", Dir::Rtl},
      {"", std::nullopt, std::nullopt, "he", Dir::Rtl},
  };
  // For "ar" with auto over "en" with Ltr, the inner auto hides Ltr and the inner language then
  // gives Rtl. Were the inner direction unset, the outer Ltr would win, as in the first row.
  for (const auto& c : splits) {
    TextStyles in, out;
    if (*c.inner_lang) in.with(text_field::kLang, text_dir_lang(c.inner_lang));
    if (c.inner_dir) in.with(text_field::kDir, *c.inner_dir ? TextDir(**c.inner_dir) : TextDir());
    if (*c.outer_lang) out.with(text_field::kLang, text_dir_lang(c.outer_lang));
    if (c.outer_dir) out.with(text_field::kDir, *c.outer_dir ? TextDir(**c.outer_dir) : TextDir());
    StyleChain base(out.list());
    EXPECT_EQ(text_dir_in(base.chain(in.list())), c.expected)
        << c.inner_lang << " over " << c.outer_lang;
  }
}

}  // namespace
