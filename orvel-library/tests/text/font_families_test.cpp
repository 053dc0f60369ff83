/*
 * Checks which font families a style chain resolves to: its own font list first, then the built-in
 * fallbacks unless the fallback field is turned off. Results are flattened into one
 * comma-separated string, so order and duplicates are compared together.
 */
#include <gtest/gtest.h>

#include <string>

#include "orvel-library/text/font_families.h"
#include "text_fixtures.h"

namespace orvel::library {
namespace {

using testing::TextStyles;

std::string names(const FontFamilies& f) {
  std::string out;
  for (const auto& list : {f.list, f.fallback})
    for (const FontFamily& family : list) out += (out.empty() ? "" : ", ") + family.name.str();
  return out;
}

FontList families(std::initializer_list<const char*> names) {
  FontList l;
  for (const char* n : names) l.push_back(FontFamily{Str(n), std::nullopt});
  return l;
}

TEST(FontFamilies, FontListThenTheBuiltInFallbacks) {
  // With no styles set, "libertinus serif" appears twice: once as the default font and once as the
  // first fallback. Duplicates across the two lists are kept.
  EXPECT_EQ(names(resolve_font_families(StyleChain())),
            "libertinus serif, libertinus serif, twitter color emoji, noto color emoji, "
            "apple color emoji, segoe ui emoji");

  TextStyles two;
  two.with(text_field::kFallback, false);
  two.with(text_field::kFont, families({"eb garamond", "courier prime"}));
  EXPECT_EQ(names(resolve_font_families(StyleChain(two.list()))), "eb garamond, courier prime");

  TextStyles one;
  one.with(text_field::kFont, families({"eb garamond"}));
  const FontFamilies six = resolve_font_families(StyleChain(one.list()));
  // One family from the styles plus the five built-in fallbacks.
  EXPECT_EQ(six.list.size() + six.fallback.size(), 6u);
  EXPECT_EQ(six.list[0].name.str(), "eb garamond");

  // Views of the shared lists: nothing is copied.
  EXPECT_EQ(resolve_font_families(StyleChain()).fallback.data(), builtin_fallback_families().data());
  EXPECT_EQ(six.fallback.data(), builtin_fallback_families().data());
}

}  // namespace
}  // namespace orvel::library
