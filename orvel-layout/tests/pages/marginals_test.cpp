// Page marginals: which content goes where, the number display, the
// supplement, and the areas each marginal is laid out in.
#include <gtest/gtest.h>

#include "orvel-layout/pages/marginals.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/introspection/counter_display.h"
#include "orvel-library/layout/frame_item.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/pdf/artifact.h"
#include "orvel-library/text/text_elem.h"
#include "pages_fixture.h"

namespace orvel::layout::testing {
namespace {

// The styles a run of set rules leaves.
Styles styles_of(std::string_view markup) {
  // The "x" gives the set rules something to apply to. With empty markup it is the whole value, so
  // the loop below doesn't run and the styles stay empty.
  Value v = eval_page_markup(std::string(markup) + "x");
  Styles out;
  // Set rules nest as styled wrappers around the "x". Peeling from the outside in keeps the outer
  // rule's styles ahead of the inner one's.
  while (is_styled(v)) {
    const auto& s = static_cast<const StyledElem&>(*v.as_content().header);
    for (const Style& e : s.styles.v.as_styles()) out.push_back(e);
    v = s.child.v;
  }
  return out;
}

// "none", "text:<word>", or the number display as "number(both)" with
// "align(...)" around it when the number is aligned.
std::string marginals_describe(const std::optional<Value>& content) {
  if (!content) return "none";
  ContentRef c = content->as_content();
  if (c.elem == &element_record<TextElem>())
    return "text:" + std::string(static_cast<const TextElem&>(*c.header).text.view());
  // The artifact's kind becomes a prefix and its body is described in turn. A centred "1 / 1"
  // footer unwinds as "footer:", then "h-align(", then "number(both)", giving
  // "footer:h-align(number(both))".
  if (c.elem == &element_record<ArtifactElem>()) {
    const auto& a = static_cast<const ArtifactElem&>(*c.header);
    return std::string(artifact_kind_name(*a.kind)) + ":" + marginals_describe(a.body.v);
  }
  if (c.elem == &element_record<CounterDisplayElem>())
    return static_cast<const CounterDisplayElem&>(*c.header).both ? "number(both)" : "number";
  if (is_styled(*content)) {
    const auto& s = static_cast<const StyledElem&>(*c.header);
    // Only the first style is looked at, and it has to be a property, since the pointer is used
    // without a null check.
    const Property* p = s.styles.v.as_styles()[0].property();
    if (p->element != &element_record<AlignElem>()) return "styled";
    // The cast relies on the element check just above: an opaque value of another element's
    // property need not hold an Alignment.
    const auto& a = *static_cast<const Alignment*>(p->value->as_opaque());
    return std::string(a.kind == Alignment::Kind::H ? "h-align(" : "align(") + marginals_describe(s.child.v) + ")";
  }
  // Anything else goes by its element name, which is how an empty supplement shows up as
  // "sequence".
  return std::string(c.elem->name);
}

// The vertical part of number-align picks header or footer, with the footer as default, and only
// the horizontal part is left as a wrapper. So "top + right" gives "header:h-align(number)", while
// "bottom" alone gives a bare "footer:number". A header or footer set explicitly, even to none,
// takes the place of the number.
TEST(PageMarginals, HeaderAndFooterFollowNumberingAlignmentAndSettings) {
  struct Case {
    const char* set;
    const char* header;
    const char* footer;
  } cases[] = {
      {"", "none", "none"},
      {"#set page(numbering: \"1\")\n", "none", "footer:h-align(number)"},
      {"#set page(numbering: \"1 / 1\")\n", "none", "footer:h-align(number(both))"},
      {"#set page(numbering: n => n)\n", "none", "footer:h-align(number(both))"},
      {"#set page(numbering: \"1\", number-align: top + right)\n", "header:h-align(number)", "none"},
      {"#set page(numbering: \"1\", number-align: right)\n", "none", "footer:h-align(number)"},
      {"#set page(numbering: \"1\", number-align: bottom)\n", "none", "footer:number"},
      {"#set page(numbering: \"1\", footer: [F])\n", "none", "footer:text:F"},
      {"#set page(numbering: \"1\", footer: none)\n", "none", "none"},
      {"#set page(numbering: \"1\", number-align: top, header: none)\n", "none", "none"},
  };
  for (const Case& c : cases) {
    Styles styles = styles_of(c.set);
    RunMarginals m = prepare_marginals(StyleChain(styles), Sides<double>::splat(25 * kMm));
    EXPECT_EQ(marginals_describe(m.header), c.header) << c.set;
    EXPECT_EQ(marginals_describe(m.footer), c.footer) << c.set;
  }
  // The margins can stay empty here because only the contents are described, not their areas.
  RunMarginals decorated = prepare_marginals(
      StyleChain(styles_of("#set page(background: [B], foreground: [F])\n")), {});
  EXPECT_EQ(marginals_describe(decorated.background), "background:text:B");
  EXPECT_EQ(marginals_describe(decorated.foreground), "text:F");  // drawn over the page, not an artifact
}

// A supplement of none is still content, an empty sequence, so it is described as "sequence" and
// not as "none".
TEST(PageMarginals, SupplementIsThePageWordOrTheSetting) {
  struct Case {
    const char* set;
    const char* supplement;
  } cases[] = {
      {"", "text:page"},
      {"#set text(lang: \"de\")\n", "text:Seite"},
      {"#set page(supplement: [Blatt])\n", "text:Blatt"},
      {"#set page(supplement: none)\n", "sequence"},
  };
  for (const Case& c : cases) {
    Styles styles = styles_of(c.set);
    RunMarginals m = prepare_marginals(StyleChain(styles), Sides<double>::splat(25 * kMm));
    EXPECT_EQ(marginals_describe(m.supplement), c.supplement) << c.set;
  }
}

TEST(PageMarginals, AreasComeFromTheMarginsAndTheBleed) {
  PagesEnv env;
  // All four marginals are set so that each optional frame dereferenced below is present.
  Styles styles = styles_of("#set page(background: [B], foreground: [F], header: [H], footer: [G])\n");
  StyleChain chain(styles);
  Sides<double> margin = Sides<double>::splat(25 * kMm);
  RunMarginals m = prepare_marginals(chain, margin);
  // With no ascent set it is 30% of the 25mm margin, 7.5mm.
  EXPECT_DOUBLE_EQ(m.header_ascent, 0.3 * 25 * kMm);
  SplitLocator split;
  Size body{100 * kMm, 200 * kMm};
  auto frames = lay_out_page_marginals(env.engine, split, chain, m, body, margin,
                                       Sides<double>::splat(5 * kMm));
  ASSERT_TRUE(frames);
  // Header and footer are as wide as the body and get what the ascent or descent leaves of the
  // margin: 25mm - 7.5mm = 17.5mm.
  EXPECT_EQ(frames->header->size, (Size{100 * kMm, 0.7 * 25 * kMm}));
  EXPECT_EQ(frames->footer->size, (Size{100 * kMm, 0.7 * 25 * kMm}));
  // Background and foreground cover body, margins and bleed: 100 + 2 * 25 + 2 * 5 = 160mm wide and
  // 200 + 50 + 10 = 260mm tall.
  EXPECT_EQ(frames->background->size, (Size{160 * kMm, 260 * kMm}));
  EXPECT_EQ(frames->foreground->size, (Size{160 * kMm, 260 * kMm}));

  // An ascent beyond the margin leaves an empty area, not a negative one.
  Styles high = styles_of("#set page(header: [H], header-ascent: 30mm)\n");
  RunMarginals tall = prepare_marginals(StyleChain(high), margin);
  auto clamped = lay_out_page_marginals(env.engine, split, StyleChain(high), tall, body, margin, {});
  ASSERT_TRUE(clamped);
  // 25mm of margin less 30mm of ascent would be -5mm.
  EXPECT_EQ(clamped->header->size.y, 0);
}

TEST(PageMarginals, TheSameHeaderOnTwoPagesIsTwoElements) {
  PagesEnv env;
  auto doc = env.lay_out("#set page(header: [H])\nA #pagebreak() B");
  ASSERT_TRUE(doc) << env.errors(doc);
  EXPECT_EQ(doc->pages->size(), 2u);
  // The header's artifact is located anew on each page.
  std::vector<Location> at;
  // Only start tags count, so an element's end tag can't add a second entry for it. The search
  // doesn't enter groups: the header's tag has to stand directly in the page's frame.
  for (const Page& page : *doc->pages)
    for (const FrameEntry& e : page.frame.entries())
      if (e.item.kind() == FrameItem::Kind::Tag && e.item.as_tag().kind == Tag::Kind::Start &&
          e.item.as_tag().content.as_content().elem == &element_record<ArtifactElem>())
        at.push_back(*e.item.as_tag().content.as_content().header->location);
  // This has to stop the test on failure, as the next line indexes both entries.
  ASSERT_EQ(at.size(), 2u);
  EXPECT_NE(at[0], at[1]);
}

}  // namespace
}  // namespace orvel::layout::testing
