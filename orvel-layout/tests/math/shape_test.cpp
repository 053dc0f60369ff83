// Math text shaping: the family walk, missing glyphs, ranges, the memo.
#include "orvel-layout/math/shape.h"

#include <gtest/gtest.h>

#include "math_fixture.h"
#include "orvel-layout/math/font.h"
#include "orvel-library/text/regex.h"

namespace orvel::layout::math {
namespace {

using namespace testing;

std::string family_of(const GlyphFragment& g) { return g.font->font().info().family; }

TEST(ShapeMathText, FamilyWalk) {
  MathEngine e;
  // Test Latin has no ∑: the whole text comes from the next family.
  TextStyles two;
  two.font({"Test Latin", "Fixture Math Layout"}).size_pt(10).no_fallback();
  std::optional<GlyphFragment> g =
      shape_math_text(e.engine, two.chain(), {}, "v∑", MathClass::Normal, MathSize::Text);
  ASSERT_TRUE(g);
  EXPECT_EQ(family_of(*g), "Fixture Math Layout");
  ASSERT_EQ(g->glyphs.size(), 2u);
  for (const Glyph& glyph : g->glyphs) {
    EXPECT_EQ(glyph.range_start, 0u);
    EXPECT_EQ(glyph.range_end, 4u);  // the whole text is one cluster
    EXPECT_EQ(glyph.span, kDetachedSpan);
  }

  // A family restricted to digits is passed over, though it has the glyph.
  FontList restricted;
  restricted.push_back(FontFamily{Str("fixture math layout"),
                                  FontCoverage{FontCoverage::Kind::Regex, *compile_regex("[0-9]")}});
  restricted.push_back(FontFamily{Str("latin modern math"), std::nullopt});
  TextStyles covers;
  covers.with(text_field::kFont, restricted).size_pt(10).no_fallback();
  g = shape_math_text(e.engine, covers.chain(), {}, "v", MathClass::Normal, MathSize::Text);
  ASSERT_TRUE(g);
  EXPECT_EQ(family_of(*g), "Latin Modern Math");

  // Nothing covers "ab": glyph 0 per character with the first font's
  // advance for it (500 units).
  const TextStyles fixture = fixture_styles();
  g = shape_math_text(e.engine, fixture.chain(), {}, "ab", MathClass::Normal, MathSize::Text);
  ASSERT_TRUE(g);
  ASSERT_EQ(g->glyphs.size(), 2u);
  EXPECT_EQ(g->glyphs[0].id, 0);
  EXPECT_EQ(g->glyphs[1].id, 0);
  EXPECT_DOUBLE_EQ(g->glyphs[1].x_advance, 0.5);
  EXPECT_EQ(family_of(*g), "Fixture Math Layout");

  // No font at all, and no text: nothing.
  TextStyles missing;
  missing.font({"No Such Family"}).no_fallback();
  EXPECT_FALSE(shape_math_text(e.engine, missing.chain(), {}, "v", MathClass::Normal,
                               MathSize::Text));
  EXPECT_FALSE(shape_math_text(e.engine, fixture.chain(), {}, "", MathClass::Normal,
                               MathSize::Text));
}

TEST(ShapeMathText, RunAndRanges) {
  MathEngine e;
  TextStyles styles = fixture_styles();
  styles.with(text_field::kBaseline, Length{2 * kPt, 0.1});
  std::optional<GlyphFragment> g =
      shape_math_text(e.engine, styles.chain(), {}, "f", MathClass::Large, MathSize::Script);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->cls, MathClass::Large);
  EXPECT_EQ(g->math_size, MathSize::Script);
  EXPECT_EQ(g->text.view(), "f");
  EXPECT_EQ(g->lang.view(), "en");
  EXPECT_NEAR(g->shift, 2 * kPt + 0.1 * kSize, 1e-9);
  EXPECT_DOUBLE_EQ(g->font_size, kSize);

  // A text past 65535 bytes has every range capped there.
  const std::string long_text(70000, 'v');
  const TextStyles fixture = fixture_styles();
  g = shape_math_text(e.engine, fixture.chain(), {}, long_text, MathClass::Normal,
                      MathSize::Text);
  ASSERT_TRUE(g);
  ASSERT_EQ(g->glyphs.size(), 70000u);
  EXPECT_EQ(g->glyphs.back().range_end, 65535u);
}

TEST(ShapeMathText, MemoHitRunsNoBody) {
  MathEngine e;
  const TextStyles fixture = fixture_styles();
  const StyleChain chain = fixture.chain();
  const std::vector<ShapingFeature> features = {{OpenTypeTag::of("ssty"), 1}};
  std::optional<GlyphFragment> first =
      shape_math_text(e.engine, chain, features, "v", MathClass::Normal, MathSize::Script);
  const size_t runs = math_text_shapes_run();
  std::optional<GlyphFragment> again =
      shape_math_text(e.engine, chain, features, "v", MathClass::Normal, MathSize::Script);
  EXPECT_EQ(math_text_shapes_run(), runs);
  ASSERT_TRUE(first && again);
  EXPECT_EQ(again->glyphs[0].id, glyph_named(*first->font, "v.s1"));
  EXPECT_EQ(again->glyphs[0].id, first->glyphs[0].id);
  // Other features are another key.
  shape_math_text(e.engine, chain, {}, "v", MathClass::Normal, MathSize::Script);
  EXPECT_EQ(math_text_shapes_run(), runs + 1);
}

TEST(ShapeMathChar, ClassSizeAndSpan) {
  MathEngine e;
  TextStyles styles = fixture_styles();
  std::optional<GlyphFragment> g =
      shape_math_char(e.engine, styles.chain(), U'∑', SpanBits{42});
  ASSERT_TRUE(g);
  EXPECT_EQ(g->cls, MathClass::Large);
  EXPECT_EQ(g->math_size, MathSize::Text);
  EXPECT_EQ(g->glyphs[0].span, SpanBits{42});
  EXPECT_EQ(shape_math_char(e.engine, styles.chain(), U'A', kDetachedSpan)->cls,
            MathClass::Alphabetic);
  EXPECT_EQ(shape_math_char(e.engine, styles.chain(), U'\u00A7', kDetachedSpan)->cls,
            MathClass::Normal);

  // At script size the chain's features pick the script form.
  styles.with_style(math_size_style(MathSize::Script));
  g = shape_math_char(e.engine, styles.chain(), U'v', kDetachedSpan);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->math_size, MathSize::Script);
  EXPECT_EQ(g->glyphs[0].id, glyph_named(*g->font, "v.s1"));
}

// A character met again under an equal chain is found in the memo, each
// call's glyphs getting its own span; the chain decides the features, so
// another size is another answer.
TEST(ShapeMathChar, MemoHitRunsNoBodyAndKeepsEachSpan) {
  MathEngine e;
  TextStyles script = fixture_styles();
  script.with_style(math_size_style(MathSize::Script));
  std::optional<GlyphFragment> first = shape_math_char(e.engine, script.chain(), U'w', SpanBits{7});
  const size_t runs = math_text_shapes_run();
  std::optional<GlyphFragment> again = shape_math_char(e.engine, script.chain(), U'w', SpanBits{9});
  EXPECT_EQ(math_text_shapes_run(), runs);
  ASSERT_TRUE(first && again);
  EXPECT_EQ(first->glyphs[0].span, SpanBits{7});
  EXPECT_EQ(again->glyphs[0].span, SpanBits{9});
  EXPECT_EQ(again->glyphs[0].id, first->glyphs[0].id);

  TextStyles text = fixture_styles();
  std::optional<GlyphFragment> plain = shape_math_char(e.engine, text.chain(), U'v', kDetachedSpan);
  std::optional<GlyphFragment> small =
      shape_math_char(e.engine, script.chain(), U'v', kDetachedSpan);
  ASSERT_TRUE(plain && small);
  EXPECT_EQ(plain->math_size, MathSize::Text);
  EXPECT_EQ(small->glyphs[0].id, glyph_named(*small->font, "v.s1"));
  EXPECT_NE(plain->glyphs[0].id, small->glyphs[0].id);
}

TEST(MathFontOfFamily, SkipsWhatCannotServe) {
  MathEngine e;
  auto font_of = [&](FontFamily family) {
    return math_font_of_family(e.engine, FontVariant{}, kSize, FontVariations{}, family);
  };
  Rc<const FontInstance> lmm = font_of(FontFamily{Str("latin modern math"), std::nullopt});
  ASSERT_TRUE(lmm);
  EXPECT_EQ(lmm->font().info().family, "Latin Modern Math");
  EXPECT_FALSE(font_of(FontFamily{Str("no such family"), std::nullopt}));
  // A restricted family never serves as the math font, MATH table or not.
  EXPECT_FALSE(font_of(FontFamily{Str("latin modern math"),
                                  FontCoverage{FontCoverage::Kind::Regex, *compile_regex("x")}}));
  // The MATH table is not looked at.
  EXPECT_TRUE(font_of(FontFamily{Str("liberation serif"), std::nullopt}));
}

}  // namespace
}  // namespace orvel::layout::math
