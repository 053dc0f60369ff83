// Glyph items: feature retries, dotless forms, large operators, classes,
// the memoized step and the conflict warning.
#include "orvel-layout/math/glyph.h"

#include <gtest/gtest.h>

#include "math_fixture.h"
#include "orvel-layout/math/stretch.h"
#include "orvel-utils/memo.h"

namespace orvel::layout::math {
namespace {

using namespace testing;
using library::math::GlyphItem;
using library::math::StretchRequest;
using library::math::StretchTarget;

GlyphItem glyph_item(std::string text, MathClass cls = MathClass::Normal) {
  GlyphItem g;
  g.text = std::move(text);
  g.cls = cls;
  return g;
}

StretchRequest tall(double em) { return StretchRequest::plain(StretchTarget{0, em * kSize}, 0); }

struct GlyphLaid {
  GlyphFragment glyph;
  size_t shapes = 0;  // bodies of shape_math_text that ran
};

GlyphLaid glyph_lay_out(MathEngine& e, const GlyphItem& g, const TextStyles& styles, MathSize size,
             std::optional<MathClass> cls = std::nullopt, size_t face = 0,
             SpanBits span = kDetachedSpan) {
  MathContext ctx(e.engine, math_font(face), Size{100 * kPt, 100 * kPt});
  const size_t before = math_text_shapes_run();
  lay_out_glyph_item(ctx, g, styles.chain(), span, size, cls);
  GlyphLaid out;
  out.shapes = math_text_shapes_run() - before;
  EXPECT_EQ(ctx.fragments.size(), 1u);
  if (!ctx.fragments.empty()) out.glyph = *ctx.fragments[0].as_glyph();
  return out;
}

TEST(GlyphItem, RetriesWithFewerForms) {
  // Counted without memoization: each retry shapes once.
  utils::set_memoization_enabled(false);
  MathEngine e;
  const FontInstance& font = *math_font();

  // flac at script-script size: v.fs2 and v.fs1 cannot grow, flac alone
  // (v.f) can, before ssty alone would have been tried.
  TextStyles tiny = fixture_styles();
  tiny.with_style(math_size_style(MathSize::ScriptScript));
  GlyphItem accent = glyph_item("v");
  accent.flac = true;
  accent.v_stretch = tall(2);
  GlyphLaid a = glyph_lay_out(e, accent, tiny, MathSize::ScriptScript);
  EXPECT_EQ(a.glyph.glyphs[0].id, glyph_named(font, "v.fbig"));
  EXPECT_EQ(a.shapes, 3u);  // (1, 2) as asked, then (1, 1) and (1, 0)

  // Without flac at script size the only retry is with neither: v grows,
  // never v.f (no retry adds flac).
  TextStyles small = fixture_styles();
  small.with_style(math_size_style(MathSize::Script));
  GlyphItem plain = glyph_item("v");
  plain.v_stretch = tall(2);
  GlyphLaid b = glyph_lay_out(e, plain, small, MathSize::Script);
  EXPECT_EQ(b.glyph.glyphs[0].id, glyph_named(font, "v.big"));
  EXPECT_EQ(b.shapes, 2u);

  // A request no form can meet keeps the first shaping, unstretched.
  GlyphItem a_item = glyph_item("A");
  a_item.v_stretch = tall(5);
  GlyphLaid c = glyph_lay_out(e, a_item, small, MathSize::Script);
  EXPECT_EQ(c.glyph.glyphs[0].id, glyph_of_char(font, U'A'));
  EXPECT_EQ(c.shapes, 2u);  // (0, 1) as asked, then (0, 0)
  utils::set_memoization_enabled(true);
}

TEST(GlyphItem, DotlessForms) {
  MathEngine e;
  // Latin Modern Math has dtls: ı is shaped as the styled i with it.
  TextStyles lmm = fixture_styles("Latin Modern Math");
  GlyphLaid l = glyph_lay_out(e, glyph_item("\u0131"), lmm, MathSize::Text, std::nullopt, 1);
  EXPECT_EQ(l.glyph.text.view(), "\U0001D456");
  const FontInstance& latin_modern = *math_font(1);
  EXPECT_NE(l.glyph.glyphs[0].id, glyph_of_char(latin_modern, U'\U0001D456'));
  EXPECT_EQ(l.glyph.glyphs[0].id, glyph_of_char(latin_modern, U'\U0001D6A4'));

  // The fixture too: 𝑖 becomes its dotless italic glyph.
  GlyphLaid f = glyph_lay_out(e, glyph_item("\u0131"), fixture_styles(), MathSize::Text);
  EXPECT_EQ(f.glyph.glyphs[0].id, glyph_named(*math_font(), "dotlessiit"));

  // A math font without dtls keeps the text as it is.
  TextStyles serif = fixture_styles("Liberation Serif");
  GlyphLaid s = glyph_lay_out(e, glyph_item("\u0131"), serif, MathSize::Text, std::nullopt, 3);
  EXPECT_EQ(s.glyph.text.view(), "\u0131");
}

TEST(GlyphItem, LargeOperatorsClassesAndSpans) {
  MathEngine e;
  const double axis = units(250);
  // A large operator is centred although nothing stretched; the fragment
  // takes the item's class.
  GlyphLaid sum = glyph_lay_out(e, glyph_item("∑", MathClass::Large), fixture_styles(), MathSize::Text,
                     std::nullopt, 0, SpanBits{7});
  EXPECT_EQ(sum.glyph.glyphs[0].id, glyph_of_char(*math_font(), U'∑'));
  EXPECT_NEAR(*sum.glyph.baseline, (units(1000) + 2 * axis) / 2, 1e-9);
  EXPECT_NEAR(sum.glyph.align, units(700) - *sum.glyph.baseline, 1e-9);
  EXPECT_EQ(sum.glyph.cls, MathClass::Normal);
  EXPECT_EQ(sum.glyph.glyphs[0].span, SpanBits{7});

  // Stretched vertically and large: centred once in effect.
  GlyphItem grown = glyph_item("∑", MathClass::Large);
  grown.v_stretch = tall(1.3);
  GlyphLaid g = glyph_lay_out(e, grown, fixture_styles(), MathSize::Display, MathClass::Relation);
  EXPECT_EQ(g.glyph.glyphs[0].id, glyph_named(*math_font(), "sum.v1"));
  EXPECT_NEAR(*g.glyph.baseline, (units(1400) + 2 * axis) / 2, 1e-9);
  EXPECT_NEAR(g.glyph.align, units(900) - *g.glyph.baseline, 1e-9);
  EXPECT_EQ(g.glyph.cls, MathClass::Relation);
}

TEST(GlyphItem, MemoizedStepAndConflict) {
  MathEngine e;
  GlyphItem both = glyph_item("‖");
  both.h_stretch = tall(2);
  both.v_stretch = tall(2);
  const size_t before = glyph_item_steps_run();
  GlyphLaid first = glyph_lay_out(e, both, fixture_styles(), MathSize::Text, std::nullopt, 0, SpanBits{3});
  GlyphLaid again = glyph_lay_out(e, both, fixture_styles(), MathSize::Text, std::nullopt, 0, SpanBits{5});
  EXPECT_EQ(glyph_item_steps_run(), before + 1);
  // Spans are the occurrence's own; the glyph is left as shaped.
  EXPECT_EQ(first.glyph.glyphs[0].span, SpanBits{3});
  EXPECT_EQ(again.glyph.glyphs[0].span, SpanBits{5});
  EXPECT_EQ(again.glyph.glyphs[0].id, glyph_of_char(*math_font(), U'‖'));
  // One warning per span.
  ASSERT_EQ(e.warnings().size(), 2u);
  EXPECT_EQ(e.warnings()[0], "glyph has both vertical and horizontal constructions");
  ASSERT_EQ(e.sink.warnings()[0].hints.size(), 2u);
  EXPECT_EQ(e.sink.warnings()[0].hints[0].text.view(), "this is probably a font bug");

  // A text no font draws pushes nothing.
  MathContext ctx(e.engine, math_font(), Size{});
  TextStyles missing;
  missing.font({"No Such Family"}).no_fallback();
  lay_out_glyph_item(ctx, glyph_item("v"), missing.chain(), kDetachedSpan, MathSize::Text, std::nullopt);
  EXPECT_TRUE(ctx.fragments.empty());
}

}  // namespace
}  // namespace orvel::layout::math
