/*
 * Checks shaped text on hand-made glyphs, so the expected widths and ranges can be worked out
 * without a font. A slice first shares its source's glyph storage and takes its own copy at the
 * first write, after which narrowing cuts that copy. The lookups for punctuation style and script
 * are called directly on sample input.
 */
#include "orvel-layout/inline/shaped_text.h"

#include <gtest/gtest.h>

namespace orvel::layout {
namespace {

std::vector<ShapedGlyph> numbered(int n) {
  std::vector<ShapedGlyph> g(n);
  for (int i = 0; i < n; ++i) {
    g[i].range_start = i;
    g[i].range_end = i + 1;
    g[i].x_advance = 0.5;
    g[i].size = 10;
  }
  return g;
}

TEST(ShapedText, SliceBorrowsAndWritesCopyTheWindowOnly) {
  ShapedText whole;
  whole.set_glyphs(numbered(5));
  ShapedText slice;
  slice.borrow_glyphs(whole, 1, 4);
  EXPECT_TRUE(slice.borrows());
  EXPECT_EQ(slice.glyphs().data(), whole.glyphs().data() + 1);
  // Three glyphs of advance 0.5 at size 10: 3 * 0.5 * 10 = 15.
  EXPECT_DOUBLE_EQ(slice.width(), 15);

  slice.glyphs_mut()[0].x_advance = 2;
  EXPECT_FALSE(slice.borrows());
  ASSERT_EQ(slice.glyph_count(), 3u);
  EXPECT_EQ(slice.glyphs()[0].range_start, 1u);
  EXPECT_DOUBLE_EQ(whole.glyphs()[1].x_advance, 0.5);

  // Indices count from the slice's own start: its glyph 1 is the source's glyph 2, whose range
  // starts at 2.
  slice.narrow(1, 2);
  ASSERT_EQ(slice.glyph_count(), 1u);
  EXPECT_EQ(slice.glyphs()[0].range_start, 2u);
}

TEST(ShapedText, PunctuationStyleFollowsLanguageAndRegion) {
  using library::Lang;
  using library::Region;
  Lang ja{{'j', 'a', ' '}, 2}, zh{{'z', 'h', ' '}, 2}, en;
  EXPECT_EQ(cjk_punct_style(ja, std::nullopt), CjkPunctStyle::Japanese);
  EXPECT_EQ(cjk_punct_style(zh, Region{{'H', 'K'}}), CjkPunctStyle::Traditional);
  EXPECT_EQ(cjk_punct_style(zh, Region{{'T', 'W'}}), CjkPunctStyle::Traditional);
  EXPECT_EQ(cjk_punct_style(zh, std::nullopt), CjkPunctStyle::Simplified);
  EXPECT_EQ(cjk_punct_style(en, Region{{'H', 'K'}}), CjkPunctStyle::Simplified);
}

TEST(ShapedText, ScriptsAsIcuNumbersThem) {
  EXPECT_EQ(script_of('a'), script::kLatin);
  EXPECT_EQ(script_of(U'\u4e2d'), script::kHan);
  EXPECT_EQ(script_of(U'\u3042'), script::kHiragana);
  EXPECT_EQ(script_of(U'\u0416'), script::kCyrillic);
  EXPECT_EQ(script_of(' '), script::kCommon);
  EXPECT_EQ(script_of(U'\u0301'), script::kInherited);
}

}  // namespace
}  // namespace orvel::layout
