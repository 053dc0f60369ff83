/*
 * Checks how shape_run turns one run of text into glyphs: advances with spacing and tracking, the
 * search through font families, superscripts, and the reuse of shape plans. Most tests build a
 * style, pass it through shape_run_shape() and read glyphs from the returned Shaped. Advances are
 * in ems, cluster ranges in UTF-8 bytes, and glyphs are stored in visual order. The test fonts
 * have simple widths, so expected values can be worked out by hand. The last test skips shaping
 * and asks for plans directly.
 */
#include "orvel-layout/inline/shape.h"

#include <gtest/gtest.h>

#include <cmath>

#include "inline_fixtures.h"
#include "orvel-library/text/font/font_instance.h"
#include "orvel-library/text/regex.h"
#include "orvel-library/text/script.h"

namespace orvel::layout {
namespace {

using namespace testing;

// Keeps the font table beside the text shaped with it, since the engine used for shaping is gone
// once shape_run_shape() returns. A glyph's family is looked up through the text, which resolves
// the glyph to its font.
struct Shaped {
  Rc<FontTable> fonts = make_rc<FontTable>();
  ShapedText text;
  std::string font_family(size_t i) const {
    return text.font_of(text.glyphs()[i]).font().info().family;
  }
};

// Each call makes a new engine and font table, so whatever two calls share, such as shape plans,
// must be kept outside both.
Shaped shape_run_shape(const TextStyles& styles, std::string_view text, Dir dir = Dir::Ltr,
             const char* lang = "en", std::optional<Region> region = std::nullopt) {
  Engine e;
  Shaped s;
  StyleChain chain = styles.chain();
  s.text = shape_run(e.engine, s.fonts, 0, text, chain, dir, lang_of(lang), region);
  return s;
}

std::vector<double> advances(const ShapedText& t) {
  std::vector<double> out;
  for (const ShapedGlyph& g : t.glyphs()) out.push_back(g.x_advance);
  return out;
}

TEST(ShapeRun, SpacingTrackingAndClusters) {
  TextStyles latin;
  latin.font({"Test Latin"}).size_pt(10);
  EXPECT_EQ(shape_run_shape(latin, "").text.glyph_count(), 0u);
  EXPECT_EQ(advances(shape_run_shape(latin, "a").text), std::vector<double>({0.5}));

  TextStyles wide = latin;
  // The spacing is 200% of the space's own width with no fixed part: 0.25 em becomes 0.5.
  wide.with(text_field::kSpacing, Rel{{}, {2.0}});
  EXPECT_EQ(advances(shape_run_shape(wide, "a b").text), std::vector<double>({0.5, 0.5, 0.5}));

  TextStyles tracked = latin;
  tracked.with(text_field::kTracking, Length::pt(1));
  std::vector<double> ab = advances(shape_run_shape(tracked, "ab").text);
  ASSERT_EQ(ab.size(), 2u);
  // Tracking of 1pt at a size of 10pt is 0.1 em. It goes between glyphs, so "a" grows from 0.5 to
  // 0.6 and "b", the last, keeps 0.5.
  EXPECT_NEAR(ab[0], 0.6, 1e-9);
  EXPECT_NEAR(ab[1], 0.5, 1e-9);

  // One glyph for two characters: tracked once, after the ligature.
  Shaped fi = shape_run_shape(tracked, "fia");
  ASSERT_EQ(fi.text.glyph_count(), 2u);
  EXPECT_NEAR(fi.text.glyphs()[0].x_advance, 0.55, 1e-9);
  EXPECT_EQ(fi.text.glyphs()[0].range_end, 2u);

  // Base and mark share a cluster: only the mark, the cluster's last
  // glyph, would be tracked, and here it ends the run.
  Shaped mark = shape_run_shape(tracked, "a\u0301b");
  ASSERT_EQ(mark.text.glyph_count(), 3u);
  EXPECT_NEAR(mark.text.glyphs()[0].x_advance, 0.5, 1e-9);
  EXPECT_NEAR(mark.text.glyphs()[1].x_advance, 0.1, 1e-9);
  // "a" is one byte and the combining acute two, so the shared cluster runs from 0 to 3, and the
  // mark's range starts at 0 as well.
  EXPECT_EQ(mark.text.glyphs()[0].range_end, 3u);
  EXPECT_EQ(mark.text.glyphs()[1].range_start, 0u);

  // The no-break space is as wide as the space.
  Shaped nbsp = shape_run_shape(latin, "a\u00A0b");
  EXPECT_NEAR(nbsp.text.glyphs()[1].x_advance, 0.25, 1e-9);
}

TEST(ShapeRun, NonFiniteEmQuotientsCountZero) {
  TextStyles zero;
  // At size 0, dividing 1pt or 2pt by the font size gives no finite number of ems. Both lengths
  // then count as zero, while the relative part of the spacing still applies: 0.25 times 1.0
  // leaves the space at 0.25.
  zero.font({"Test Latin"}).size_pt(0).with(text_field::kTracking, Length::pt(1)).with(
      text_field::kSpacing, Rel{Length::pt(2), {1.0}});
  Shaped s = shape_run_shape(zero, "a b");
  ASSERT_EQ(s.text.glyph_count(), 3u);
  for (const ShapedGlyph& g : s.text.glyphs()) EXPECT_TRUE(std::isfinite(g.x_advance));
  EXPECT_EQ(advances(s.text), std::vector<double>({0.5, 0.25, 0.5}));
}

TEST(ShapeRun, CjkPunctuationSqueezesOutsideTraditionalChinese) {
  TextStyles cjk;
  cjk.font({"Test CJK"});
  Shaped tw = shape_run_shape(cjk, "\u3002\u300D", Dir::Ltr, "zh", region_of("TW"));
  EXPECT_EQ(advances(tw.text), std::vector<double>({1.0, 1.0}));
  Shaped zh = shape_run_shape(cjk, "\u3002\u300D", Dir::Ltr, "zh");
  std::vector<double> a = advances(zh.text);
  ASSERT_EQ(a.size(), 2u);
  // Together the two marks lose half an em of their 2.0. Only the sum is checked, so the test does
  // not fix which of them gives it up.
  EXPECT_NEAR(a[0] + a[1], 1.5, 1e-9);
}

TEST(ShapeFallback, IgnorablesGiveNoGlyphs) {
  TextStyles latin;
  latin.font({"Test Latin"});
  EXPECT_EQ(shape_run_shape(latin, "\t\n").text.glyph_count(), 0u);
  EXPECT_EQ(shape_run_shape(latin, "\u200B").text.glyph_count(), 0u);
}

TEST(ShapeFallback, HolesComeFromTheNextFamilyInLogicalOrder) {
  TextStyles two;
  // Without fallback fonts, the accented letter can come only from the second family listed, and
  // the first family resumes after it.
  two.font({"Test No Eacute", "Test Latin"}).no_fallback();
  Shaped s = shape_run_shape(two, "a\u00E9b");
  ASSERT_EQ(s.text.glyph_count(), 3u);
  EXPECT_EQ(s.font_family(0), "Test No Eacute");
  EXPECT_EQ(s.font_family(1), "Test Latin");
  EXPECT_EQ(s.font_family(2), "Test No Eacute");
  EXPECT_EQ(s.text.glyphs()[1].range_start, 1u);
  EXPECT_EQ(s.text.glyphs()[1].range_end, 3u);

  // Right to left: stored visually, so range starts descend across the
  // hole as well.
  Shaped r = shape_run_shape(two, "a\u00E9b", Dir::Rtl);
  ASSERT_EQ(r.text.glyph_count(), 3u);
  // The bytes are "a" at 0, the accented letter from 1 to 3, and "b" at 3, so the visual order
  // reads 3, 1, 0.
  EXPECT_EQ(r.text.glyphs()[0].range_start, 3u);
  EXPECT_EQ(r.text.glyphs()[1].range_start, 1u);
  EXPECT_EQ(r.text.glyphs()[2].range_start, 0u);
  EXPECT_EQ(r.font_family(1), "Test Latin");
}

TEST(ShapeFallback, UncoveredCharactersBecomeMissingGlyphsOfTheFirstFont) {
  TextStyles twice;
  // Listing the same family twice gives the search a second step that cannot help either, so it
  // must end in glyph 0 of the first font.
  twice.font({"Test No Eacute", "Test No Eacute"}).no_fallback();
  Shaped s = shape_run_shape(twice, "a\U0001F600\u0302");
  ASSERT_EQ(s.text.glyph_count(), 3u);
  EXPECT_EQ(s.text.glyphs()[1].glyph_id, 0);
  EXPECT_EQ(s.text.glyphs()[2].glyph_id, 0);
  EXPECT_EQ(s.text.glyphs()[1].range_start, 1u);
  // The emoji takes four bytes from offset 1, so the combining mark starts at 5 and gets a missing
  // glyph of its own.
  EXPECT_EQ(s.text.glyphs()[2].range_start, 5u);
  EXPECT_NEAR(s.text.glyphs()[1].x_advance, 0.5, 1e-9);
  EXPECT_EQ(s.font_family(1), "Test No Eacute");
}

TEST(ShapeFallback, CoverageRestrictsFamilies) {
  FontList list;
  // Families put in a FontList by hand are named in lower case here, while font_family() returns
  // the name the font itself reports.
  list.push_back(FontFamily{Str("test latin"), FontCoverage{FontCoverage::Kind::LatinInCjk, {}}});
  TextStyles alone;
  alone.with(text_field::kFont, list).no_fallback();
  // This coverage leaves the quotation mark out. With no other family listed the result is empty,
  // not a missing glyph as in the test before.
  EXPECT_EQ(shape_run_shape(alone, "\u201C").text.glyph_count(), 0u);

  list.push_back(FontFamily{Str("test cjk"), std::nullopt});
  TextStyles both;
  both.with(text_field::kFont, list).no_fallback();
  Shaped s = shape_run_shape(both, "\u201CA");
  ASSERT_EQ(s.text.glyph_count(), 2u);
  // The quotation mark passes over the first family to the unrestricted second one, yet "A" still
  // comes from the first.
  EXPECT_EQ(s.font_family(0), "Test CJK");
  EXPECT_EQ(s.font_family(1), "Test Latin");

  FontList regex;
  regex.push_back(FontFamily{Str("test latin"),
                             FontCoverage{FontCoverage::Kind::Regex, *compile_regex("[a-z]")}});
  regex.push_back(FontFamily{Str("test cjk"), std::nullopt});
  TextStyles restricted;
  restricted.with(text_field::kFont, regex).no_fallback();
  Shaped r = shape_run_shape(restricted, "aA");
  // The pattern admits only lower-case letters, so "a" stays with the first family and "A" moves
  // on to the second.
  EXPECT_EQ(r.font_family(0), "Test Latin");
  EXPECT_EQ(r.font_family(1), "Test CJK");
}

TEST(ShapeFallback, SuperscriptsFromTheFeatureOrSynthesized) {
  auto sup = [](const char* family) {
    TextStyles s;
    ShiftSettings settings;
    settings.kind = ShiftKind::Super;
    s.font({family}).size_pt(10).with(text_field::kScriptShift, ScriptShift{settings});
    return s;
  };
  // Glyph sizes are compared in units of 127 to the point, so a 10pt glyph has size 1270.
  const double pt = 127;
  Shaped two = shape_run_shape(sup("Test Latin"), "2");
  ASSERT_EQ(two.text.glyph_count(), 1u);
  // A glyph from the font's own feature keeps the full 10pt and is not raised, as its shape is
  // already that of a superscript.
  EXPECT_NEAR(two.text.glyphs()[0].size, 10 * pt, 1e-9);
  EXPECT_NEAR(two.text.glyphs()[0].x_advance, 0.3, 1e-9);  // the "sups" glyph
  EXPECT_EQ(two.text.glyphs()[0].y_offset, 0);

  Shaped own = shape_run_shape(sup("Test Latin"), "x");
  // No feature glyph serves "x", so it is scaled down and raised. The same settings give 7pt and
  // 0.4 here but 6pt and 0.5 in the next font, so both values depend on the font.
  EXPECT_NEAR(own.text.glyphs()[0].size, 7 * pt, 1e-9);
  EXPECT_NEAR(own.text.glyphs()[0].y_offset, 0.4, 1e-9);

  Shaped plain = shape_run_shape(sup("Test No Eacute"), "x");
  EXPECT_NEAR(plain.text.glyphs()[0].size, 6 * pt, 1e-9);
  EXPECT_NEAR(plain.text.glyphs()[0].y_offset, 0.5, 1e-9);
}

TEST(ShapePlans, ShareOnePlanPerKey) {
  // A language no other test shapes with, for keys of this test alone.
  TextStyles s;
  s.font({"Test Latin"}).with(text_field::kLang, lang_of("qaa"));
  // Only growth from this reading is checked, since other tests in the process may have built
  // plans already.
  size_t before = shape_plans_built();
  Shaped a = shape_run_shape(s, "ab");
  EXPECT_EQ(shape_plans_built(), before + 1);
  // The text is no part of the key, so "ba" reuses the plan of "ab"; the direction is, so the
  // right-to-left call below builds a second one.
  Shaped b = shape_run_shape(s, "ba");
  EXPECT_EQ(shape_plans_built(), before + 1);
  Shaped c = shape_run_shape(s, "ab", Dir::Rtl);
  EXPECT_EQ(shape_plans_built(), before + 2);
}

// Each instance parses a face of its own, and a plan may only run on the face
// it was made for: a plan shared across two instances of one font stops the
// shaper on its face check (as when an evicted instance is made again).
TEST(ShapePlans, OnePlanPerFontInstanceFace) {
  Font font = *standard_world().font(0);
  // Both instances have the same font and coordinates, and the calls below pass equal arguments,
  // so only the face can tell the two plans apart.
  Rc<FontInstance> first = make_rc<FontInstance>(font, VariationCoords{});
  Rc<FontInstance> second = make_rc<FontInstance>(font, VariationCoords{});
  Rc<const ShapePlan> a = shape_text_memo(*first, Dir::Ltr, 0, "qab", {});
  Rc<const ShapePlan> b = shape_text_memo(*second, Dir::Ltr, 0, "qab", {});
  EXPECT_NE(a.get(), b.get());
  // Asking again after the second plan was made shows that it did not displace the first. Holding
  // a and b keeps both plans alive, so comparing their addresses is meaningful.
  EXPECT_EQ(shape_text_memo(*first, Dir::Ltr, 0, "qab", {}).get(), a.get());
}

}  // namespace
}  // namespace orvel::layout
