/*
 * Runs the native show rules of simple elements one at a time on hand-made content and checks the
 * value that comes back. Most inputs get a text body and a known span from with_body, and shown
 * passes them to the rule with a fresh engine. The rules differ in what they return: a bare HTML
 * element, a block around one, or another library element. Where a header is cast to a block or
 * link, the element type is asserted first.
 */
#include <gtest/gtest.h>

#include <string>

#include "orvel-html/html_rules.h"
#include "orvel-library/bib/csl_elems.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/model/divider.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/par.h"
#include "orvel-library/model/strong.h"
#include "orvel-library/text/smallcaps.h"

using namespace orvel::library;
using namespace orvel::html;
using orvel::utils::pico_constant;

namespace {

// Marks the input elements, so that a span taken over from the source can be told from the
// detached one.
constexpr SpanBits kRuleSpan = 0x1234;

// Works for an element type that can be default-constructed and has a body field taking a
// ContentValue. The span is set on the finished value, not on the element.
template <class E>
Value with_body(const char* text) {
  E e;
  e.body = ContentValue{text_element_content(Str(text))};
  Value v = make_content(std::move(e));
  v.set_span(kRuleSpan);
  return v;
}

// A rule that fails is recorded as a test failure and gives none, so the result is not
// dereferenced without a value.
Value shown(NativeShowRuleFn rule, const Value& elem, StyleChain styles = {}) {
  EngineContext engine;
  auto out = rule(elem, engine, styles);
  EXPECT_TRUE(out.ok());
  return out.ok() ? *out : Value::none();
}

TEST(HtmlSimpleRules, InlineElementsBecomeOneElementAroundTheirBody) {
  Value strong = with_body<StrongElem>("s");
  Value out = shown(&html_show_rule_strong, strong);
  const HtmlElem& e = html_elem_of(out);
  EXPECT_EQ(e.tag, pico_constant("strong"));
  EXPECT_FALSE(e.attrs.has_value());
  ASSERT_TRUE(e.body && *e.body);
  // Compares header addresses, not text: the rule must hand on the very body it was given, and an
  // equal copy would fail.
  EXPECT_EQ((*e.body)->v.as_content().header,
            static_cast<const StrongElem&>(*strong.as_content().header).body.v.as_content().header);
  // Inline rules give the element no span of its own.
  EXPECT_EQ(out.span(), kDetachedSpan);
  EXPECT_EQ(html_elem_of(shown(&html_show_rule_par, with_body<ParElem>("p"))).tag,
            pico_constant("p"));
}

TEST(HtmlSimpleRules, ADividerIsAnEmptyBreakInABlockThatCarriesNoSpan) {
  Value divider = make_content(DividerElem());
  divider.set_span(kRuleSpan);
  Value out = shown(&html_show_rule_divider, divider);
  // A fatal assertion, because the cast below is valid only if the content really is a block.
  ASSERT_EQ(out.as_content().elem, &element_record<BlockElem>());
  const auto& block = static_cast<const BlockElem&>(*out.as_content().header);
  EXPECT_EQ(out.span(), kDetachedSpan);
  ASSERT_TRUE(block.body && *block.body);
  const Value& hr = block_contents_content(**block.body).v;
  EXPECT_EQ(html_elem_of(hr).tag, pico_constant("hr"));
  EXPECT_FALSE(html_elem_of(hr).body.has_value());
  // The divider's span ends up on the inner hr, while the block around it stays detached.
  EXPECT_EQ(hr.span(), kRuleSpan);
}

TEST(HtmlSimpleRules, SmallCapitalsFollowTheirAllFieldAndTheChain) {
  Styles all;
  all.push_back(make_property(element_record<SmallcapsElem>(), field_index<SmallcapsElem>("all"),
                              true, kDetachedSpan));
  struct Case {
    std::optional<bool> own;
    bool set_all;
    const char* caps;
  };
  // The element's own value wins over the chain: an explicit false under a chain that says true
  // still gives "small-caps". With neither set, the field counts as false.
  for (const Case& c : {Case{std::nullopt, false, "small-caps"},
                        Case{std::nullopt, true, "all-small-caps"},
                        Case{false, true, "small-caps"}, Case{true, false, "all-small-caps"}}) {
    SmallcapsElem e;
    e.body = ContentValue{text_element_content(Str("x"))};
    e.all = c.own;
    Value out = shown(&html_show_rule_smallcaps, make_content(std::move(e)),
                      c.set_all ? StyleChain(all) : StyleChain());
    const HtmlElem& span = html_elem_of(out);
    EXPECT_EQ(span.tag, pico_constant("span"));
    ASSERT_TRUE(span.css.has_value());
    ASSERT_EQ(span.css->list.size(), 1u);
    EXPECT_EQ(span.css->list[0].name, "font-variant-caps");
    EXPECT_EQ(span.css->list[0].value.str(), c.caps);
  }
}

TEST(HtmlSimpleRules, BibliographyLightAndIndentCarryTheirClass) {
  struct Case {
    const char* what;
    NativeShowRuleFn rule;
    Value elem;
    const char* tag;
    const char* word;
    bool block;  // in a block wrapper that takes over the span
    const char* body;
  };
  const Case cases[] = {
      {"light", &html_show_rule_csl_light, with_body<CslLightElem>("l"), "span", "light", false, "[l]"},
      {"indent", &html_show_rule_csl_indent, with_body<CslIndentElem>("i"), "div", "indent", true, "[i]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Value out = shown(c.rule, c.elem);
    EXPECT_EQ(out.span(), kDetachedSpan);
    // Stays the rule's own output for "light"; for "indent" it is replaced by the content inside
    // the block, so the checks below serve both shapes.
    Value html = out;
    if (c.block) {
      ASSERT_EQ(out.as_content().elem, &element_record<BlockElem>());
      const auto& block = static_cast<const BlockElem&>(*out.as_content().header);
      ASSERT_TRUE(block.body && *block.body);
      html = block_contents_content(**block.body).v;
      EXPECT_EQ(html.span(), kRuleSpan);
    }
    const HtmlElem& e = html_elem_of(html);
    EXPECT_EQ(e.tag, pico_constant(c.tag));
    EXPECT_FALSE(e.css.has_value());
    ASSERT_TRUE(e.attrs.has_value());
    ASSERT_EQ(e.attrs->list.size(), 1u);
    EXPECT_EQ(e.attrs->list[0].name, pico_constant("class"));
    EXPECT_EQ(e.attrs->list[0].value.str(), c.word);
    ASSERT_TRUE(e.body && *e.body);
    // The representation puts text content in square brackets, hence "[l]" for the body "l".
    EXPECT_EQ(repr_string((*e.body)->v), c.body);
  }
}

TEST(HtmlSimpleRules, ADirectLinkBecomesALinkToItsLocation) {
  DirectLinkElem direct;
  // Two different numbers, so a rule that dropped or swapped one half of the location would be
  // noticed.
  direct.loc = Location{{7, 9}};
  direct.body = ContentValue{text_element_content(Str("there"))};
  Value out = shown(&html_show_rule_direct_link, make_content(std::move(direct)));
  ASSERT_EQ(out.as_content().elem, &element_record<LinkElem>());
  const auto& link = static_cast<const LinkElem&>(*out.as_content().header);
  ASSERT_TRUE(link.dest.dest.has_value());
  EXPECT_EQ(link.dest.dest->kind, Destination::Kind::Location);
  EXPECT_EQ(link.dest.dest->location, (Location{{7, 9}}));
}

}  // namespace
