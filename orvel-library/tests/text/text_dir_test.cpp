#include "orvel-library/text/text_dir.h"

#include <gtest/gtest.h>

#include "text_fixtures.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

Lang lang(std::string_view code) { return *cast_lang(Value::str(Str(code))); }

TEST(LangIsRtl, ExactlyTheElevenTwoLetterCodes) {
  for (auto code : {"ar", "dv", "fa", "he", "ks", "pa", "ps", "sd", "ug", "ur", "yi"}) {
    EXPECT_TRUE(lang_is_rtl(code)) << code;
    EXPECT_TRUE(lang_is_rtl(lang(code))) << code;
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
    if (*c.lang) s.with(text_field::kLang, lang(c.lang));
    s.with(text_field::kDir, c.dir ? TextDir(*c.dir) : TextDir());
    EXPECT_EQ(text_dir_in(StyleChain(s.list())), c.expected) << c.lang;
  }
  // The innermost language wins, and an inner auto direction hides an outer
  // one.
  TextStyles outer, inner;
  outer.with(text_field::kLang, lang("he")).with(text_field::kDir, TextDir(Dir::Rtl));
  inner.with(text_field::kLang, lang("en")).with(text_field::kDir, TextDir());
  StyleChain o(outer.list());
  EXPECT_EQ(text_dir_in(o.chain(inner.list())), Dir::Ltr);
}

}  // namespace
