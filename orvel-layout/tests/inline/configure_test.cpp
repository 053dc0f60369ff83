/*
 * Checks how styles, settings and a paragraph's position are resolved into one ParagraphConfig,
 * and how the hyphenation language is looked up from such a config. The tests build a TextStyles,
 * pass its chain to configure_paragraph and compare fields of the result. Most pass no children,
 * so the outcome rests on the chain, the position and the settings; the uniformity test adds
 * children whose chains differ from the paragraph's. The last test fills a config by hand and
 * reads it through a Preparation.
 */
#include <gtest/gtest.h>

#include "inline_fixtures.h"
#include "orvel-layout/inline/paragraph.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/model/enum.h"
#include "orvel-library/model/list.h"
#include "orvel-library/model/terms.h"

namespace orvel::layout {
namespace {

using namespace testing;

// Makes a style of one property without going through an element's own setters. T is deduced from
// the argument, so the type passed in decides which TypedProperty is stored.
template <class E, class T>
Style elem_property(uint8_t field, T value) {
  Property p;
  p.element = &element_record<E>();
  p.field = field;
  p.value = Rc<PropertyValue>(make_rc<TypedProperty<T>>(std::move(value)));
  return Style(std::move(p));
}

Style align(HorizontalAlignment h) {
  return elem_property<AlignElem>(0, Alignment::horizontal(h));
}

// The first-line indent is relative to the font size and comes out scaled, while the hanging
// indent is a plain length that must arrive as 7 unchanged.
ParagraphSettings indent_1_5em(bool all = false) {
  ParagraphSettings s;
  s.first_line_indent = Length{0, 1.5};
  s.first_line_indent_all = all;
  s.hanging_indent = 7;
  return s;
}

TEST(ConfigureParagraph, FirstLineIndentByPositionAndAlignment) {
  // No case sets a font size, so this is the default one in layout units: 1397, which makes the
  // 1.5em indent 2095.5.
  const double font = 11 * 127;
  struct Case {
    const char* name;
    std::optional<HorizontalAlignment> align;
    ParagraphPosition position;
    bool all;
    double want;
    std::optional<Property> list = std::nullopt;  // the item body's list mark
  };
  // After a paragraph the indent applies even without the flag; the other two real positions need
  // it. Center and end alignment cancel the indent despite the flag, and a list mark cancels it
  // for the first paragraph in the flow but not for one after a heading.
  const Case cases[] = {
      {"after a paragraph", std::nullopt, ParagraphPosition::AfterParagraph, false, 1.5 * font},
      {"first in flow", std::nullopt, ParagraphPosition::FirstInFlow, false, 0},
      {"first in flow, all", std::nullopt, ParagraphPosition::FirstInFlow, true, 1.5 * font},
      {"after a heading", std::nullopt, ParagraphPosition::AfterOther, false, 0},
      {"after a heading, all", std::nullopt, ParagraphPosition::AfterOther, true, 1.5 * font},
      {"centered", HorizontalAlignment::Center, ParagraphPosition::AfterParagraph, true, 0},
      {"end aligned", HorizontalAlignment::End, ParagraphPosition::AfterParagraph, true, 0},
      {"left is start", HorizontalAlignment::Left, ParagraphPosition::AfterParagraph, true,
       1.5 * font},
      {"no position", std::nullopt, ParagraphPosition::None, true, 0},
      {"first in a list item, all", std::nullopt, ParagraphPosition::FirstInFlow, true, 0,
       list_depth_property(1)},
      {"first in an enum item, all", std::nullopt, ParagraphPosition::FirstInFlow, true, 0,
       enum_parents_property(3)},
      {"first in a term list, all", std::nullopt, ParagraphPosition::FirstInFlow, true, 0,
       within_terms_property(true)},
      {"first, term list flag off, all", std::nullopt, ParagraphPosition::FirstInFlow, true,
       1.5 * font, within_terms_property(false)},
      {"after a heading in a list item, all", std::nullopt, ParagraphPosition::AfterOther, true,
       1.5 * font, list_depth_property(1)},
  };
  for (const Case& c : cases) {
    // Fresh styles for each case keep an alignment or list mark from leaking into the next one.
    TextStyles s;
    if (c.align) s.with_style(align(*c.align));
    if (c.list) s.with_style(Style(*c.list));
    ParagraphConfig config = configure_paragraph({}, s.chain(), c.position, indent_1_5em(c.all));
    EXPECT_DOUBLE_EQ(config.first_line_indent, c.want) << c.name;
    // The hanging indent depends on the position alone here: the centered and list cases keep it
    // although their first-line indent is 0.
    EXPECT_DOUBLE_EQ(config.hanging_indent, c.position == ParagraphPosition::None ? 0 : 7)
        << c.name;
  }
}

TEST(ConfigureParagraph, DirectionAndAlignmentFromTheLanguage) {
  TextStyles he;
  // No direction is set, so Hebrew alone has to turn the paragraph right to left.
  he.with(text_field::kLang, lang_of("he"));
  ParagraphConfig c = configure_paragraph({}, he.chain(), ParagraphPosition::AfterParagraph,
                                          indent_1_5em());
  EXPECT_EQ(c.dir, Dir::Rtl);
  EXPECT_EQ(c.align, 2);  // start is the right edge
  EXPECT_GT(c.first_line_indent, 0);

  TextStyles end;
  end.with(text_field::kLang, lang_of("he")).with_style(align(HorizontalAlignment::End));
  // The number counts physical edges from the left, so the end of a right-to-left line is 0 where
  // its start was 2.
  EXPECT_EQ(configure_paragraph({}, end.chain(), ParagraphPosition::None, {}).align, 0);
}

TEST(ConfigureParagraph, LinebreaksFollowJustification) {
  TextStyles s;
  ParagraphSettings plain, justified;
  justified.justify = true;
  EXPECT_EQ(configure_paragraph({}, s.chain(), ParagraphPosition::None, plain).linebreaks, 0);
  EXPECT_EQ(configure_paragraph({}, s.chain(), ParagraphPosition::None, justified).linebreaks, 1);
  ParagraphSettings simple = justified;
  // An explicit choice wins over justification, which would otherwise give 1.
  simple.linebreaks = LinebreaksSetting::Simple;
  EXPECT_EQ(configure_paragraph({}, s.chain(), ParagraphPosition::None, simple).linebreaks, 0);
  // Auto hyphenation follows justification too.
  EXPECT_EQ(configure_paragraph({}, s.chain(), ParagraphPosition::None, plain).hyphenate, 0);
  EXPECT_EQ(configure_paragraph({}, s.chain(), ParagraphPosition::None, justified).hyphenate, 1);
}

TEST(ConfigureParagraph, UniformLanguageAndHyphenation) {
  TextStyles par, de, hy;
  de.with(text_field::kLang, lang_of("de"));
  hy.with(text_field::kHyphenate, SmartBool::of(true));
  StyleChain pc = par.chain(), dc = de.chain(), hc = hy.chain();
  Value t = text_element_content(Str("x"));

  // Both children share the paragraph's chain, so its default language and hyphenation hold
  // throughout.
  Children uniform = {{t, pc}, {t, pc}};
  ParagraphConfig u = configure_paragraph(uniform, pc, ParagraphPosition::None, {});
  ASSERT_TRUE(u.lang);
  EXPECT_EQ(u.lang->text(), "en");
  EXPECT_EQ(u.hyphenate, 0);

  // One differing child is enough to leave the config without a language; hyphenation still agrees
  // and stays 0.
  Children languages = {{t, pc}, {t, dc}};
  ParagraphConfig l = configure_paragraph(languages, pc, ParagraphPosition::None, {});
  EXPECT_FALSE(l.lang);
  EXPECT_EQ(l.hyphenate, 0);

  // Automatic hyphenation is off without justification, while the second child turns it on. 2
  // stands for such a mix, and the language remains set because it does not differ.
  Children hyphenation = {{t, pc}, {t, hc}};
  ParagraphConfig h = configure_paragraph(hyphenation, pc, ParagraphPosition::None, {});
  EXPECT_EQ(h.hyphenate, 2);
  EXPECT_TRUE(h.lang);
}

TEST(ConfigureParagraph, JustificationLimitsDefault) {
  TextStyles s;
  ParagraphConfig c = configure_paragraph({}, s.chain(), ParagraphPosition::None, {});
  ASSERT_TRUE(c.justification_limits.spacing);
  // The looser tolerance accepts a rounded two thirds such as 0.6667, which is off by about
  // 0.00003.
  EXPECT_NEAR(c.justification_limits.spacing->min.ratio.v, 2.0 / 3.0, 1e-4);
  EXPECT_NEAR(c.justification_limits.spacing->max.ratio.v, 1.5, 1e-9);
}

TEST(HyphenationLang, TwoLetterDictionariesOnly) {
  for (const char* code : {"de", "en", "nb", "nn", "no", "uk"})
    EXPECT_TRUE(has_hyphenation_dictionary(code)) << code;
  // Two letters are necessary but not enough: "zh" and "ja" have the right length and still no
  // dictionary.
  for (const char* code : {"zh", "ja", "deu", "e", ""})
    EXPECT_FALSE(has_hyphenation_dictionary(code)) << code;

  ParagraphConfig config;
  config.lang = lang_of("de");
  Preparation prep;
  // The preparation points at the config, so the later change of language is seen without setting
  // it up again.
  prep.config = &config;
  ASSERT_TRUE(hyphenation_lang_at(prep, 0));
  EXPECT_EQ(hyphenation_lang_at(prep, 5)->text(), "de");
  config.lang = lang_of("zh");
  EXPECT_FALSE(hyphenation_lang_at(prep, 0));
}

}  // namespace
}  // namespace orvel::layout
