// The registration list of the paged rules and the rules that add one
// style property, wrap their element for its layout or join lines.
#include <gtest/gtest.h>

#include <string>

#include "orvel-layout/rules/building_blocks.h"
#include "orvel-layout/rules/paged_show_rules.h"
#include "orvel-library/bib/csl_elems.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/native_show_rules.h"
#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/text/raw.h"
#include "orvel-library/text/text_elem.h"
#include "rules_fixture.h"

namespace orvel::layout::testing {
namespace {

// Pins the whole registration list, its order included. The type name is printed beside the
// element name because names repeat: "entry", "cell" and "line" each stand for two different
// elements.
TEST(PagedRules, RegisteredInOrderOnePerElement) {
  std::string rows;
  for (const lib::NativeShowRule& r : paged_show_rules()) {
    EXPECT_EQ(r.target, lib::Target::Paged);
    rows += std::string(r.element->name) + " " + std::string(r.element->type_name) + "\n";
  }
  EXPECT_EQ(rows,
            "strong StrongElem\n"
            "emph EmphElem\n"
            "list ListElem\n"
            "enum EnumElem\n"
            "terms TermsElem\n"
            "link-marker LinkMarker\n"
            "link LinkElem\n"
            "direct-link DirectLinkElem\n"
            "divider DividerElem\n"
            "title TitleElem\n"
            "heading HeadingElem\n"
            "figure FigureElem\n"
            "caption FigureCaption\n"
            "quote QuoteElem\n"
            "footnote FootnoteElem\n"
            "entry FootnoteEntry\n"
            "outline OutlineElem\n"
            "entry OutlineEntry\n"
            "ref RefElem\n"
            "cite-group CiteGroup\n"
            "bibliography BibliographyElem\n"
            "csl-light CslLightElem\n"
            "csl-indent CslIndentElem\n"
            "table TableElem\n"
            "cell TableCell\n"
            "sub SubElem\n"
            "super SuperElem\n"
            "underline UnderlineElem\n"
            "overline OverlineElem\n"
            "strike StrikeElem\n"
            "highlight HighlightElem\n"
            "smallcaps SmallcapsElem\n"
            "raw RawElem\n"
            "line RawLine\n"
            "align AlignElem\n"
            "pad PadElem\n"
            "columns ColumnsElem\n"
            "stack StackElem\n"
            "grid GridElem\n"
            "cell GridCell\n"
            "move MoveElem\n"
            "scale ScaleElem\n"
            "rotate RotateElem\n"
            "skew SkewElem\n"
            "repeat RepeatElem\n"
            "hide HideElem\n"
            "layout LayoutElem\n"
            "image ImageElem\n"
            "line LineElem\n"
            "rect RectElem\n"
            "square SquareElem\n"
            "ellipse EllipseElem\n"
            "circle CircleElem\n"
            "polygon PolygonElem\n"
            "curve CurveElem\n"
            "equation EquationElem\n"
            "artifact ArtifactElem\n"
            "pdf-marker-tag PdfMarkerTag\n");
  // Registering the list twice names the element and the target.
  lib::NativeShowRules twice;
  // Registering the full list once has to succeed, which proves that no element appears in it
  // twice; an exception here would fail the test.
  for (const lib::NativeShowRule& r : paged_show_rules()) twice.add(*r.element, r.target, r.rule);
  const lib::NativeShowRule& first = paged_show_rules().front();
  // Adding the first rule again must throw, so the line after the call is reached only if the
  // duplicate was accepted.
  try {
    twice.add(*first.element, first.target, first.rule);
    ADD_FAILURE() << "a second rule was accepted";
  } catch (const support::InvariantFailure& e) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The rest of the message is left open.
    EXPECT_EQ(std::string(e.what()).rfind("duplicate native show rule for `strong`", 0), 0u);
  }
  std::string names;
  for (lib::Target t : {lib::Target::Paged, lib::Target::Html, lib::Target::Bundle}) {
    // The name is appended to the string, not assigned: otherwise only the last target would
    // remain after the loop.
    target_display_name(t, names);
    names += " ";
  }
  EXPECT_EQ(names, "Paged Html Bundle ");
}

// Calls each rule directly on an evaluated element, with the optional set rule as the surrounding
// style chain. The expected text therefore shows both the property the rule adds and how the
// element's own arguments combine with the styles in force.
TEST(PagedRules, OneStyleProperty) {
  struct Case {
    const char* markup;  // evaluates to one element
    const char* set;     // a set rule in force, or empty
    const char* debug;
  };
  // Lengths are converted to em with the text size in force. With 10pt text, a `sub` baseline of
  // 2pt becomes 2 / 10 = 0.2 and is stored negated as Em(-0.2), while 0.3em needs no conversion
  // and only changes sign. In the same way a `super` size of 5pt becomes Em(0.5). Alignment is
  // merged by axis: `center` inside a `bottom` style gives Both(Center, Bottom), whereas `left +
  // top` names both axes and leaves nothing of the outer value. For `strong`, 300 applies until a
  // set rule gives another delta.
  const Case cases[] = {
      {"#strong[a]", "", "#Set(text.internal: WeightDelta(300))\nText(a)"},
      {"#strong[a]", "#set strong(delta: 200)\nx", "#Set(text.internal: WeightDelta(200))\nText(a)"},
      {"#emph[a]", "", "#Set(text.internal: ItalicToggle(true))\nText(a)"},
      {"#smallcaps[a]", "", "#Set(text.internal: Some(Minuscules))\nText(a)"},
      {"#smallcaps(all: true)[a]", "", "#Set(text.internal: Some(All))\nText(a)"},
      {"#sub(baseline: 2pt)[a]", "#set text(size: 10pt)\nx",
       "#Set(text.internal: Some(ShiftSettings { typographic: true, shift: Some(Em(-0.2)), size: "
       "None, kind: Sub }))\nText(a)"},
      {"#sub(baseline: 0.3em)[a]", "#set text(size: 10pt)\nx",
       "#Set(text.internal: Some(ShiftSettings { typographic: true, shift: Some(Em(-0.3)), size: "
       "None, kind: Sub }))\nText(a)"},
      {"#super(size: 5pt, typographic: false)[a]", "#set text(size: 10pt)\nx",
       "#Set(text.internal: Some(ShiftSettings { typographic: false, shift: None, size: "
       "Some(Em(0.5)), kind: Super }))\nText(a)"},
      {"#super[a]", "",
       "#Set(text.internal: Some(ShiftSettings { typographic: true, shift: None, size: None, "
       "kind: Super }))\nText(a)"},
      {"#hide[a]", "", "#Set(hide.internal: true)\nText(a)"},
      {"#align(center)[a]", "#set align(bottom)\nx", "#Set(align.alignment: Both(Center, Bottom))\nText(a)"},
      {"#align(left + top)[a]", "#set align(bottom)\nx", "#Set(align.alignment: Both(Left, Top))\nText(a)"},
      {"#align(bottom)[a]", "#set align(right)\nx", "#Set(align.alignment: Both(Right, Bottom))\nText(a)"},
  };
  for (const Case& c : cases) {
    // An empty string means no styles. It can't go through `set_rule`, which records a failure
    // when the markup doesn't evaluate to a styled element.
    lib::Styles styles = *c.set ? set_rule(c.set) : lib::Styles{};
    Shown s = show(eval_markup(c.markup), styles);
    // A failed rule leaves the debug text empty, so checking the errors as well puts the actual
    // message in the test output.
    EXPECT_EQ(s.errors, "") << c.markup;
    EXPECT_EQ(s.debug, c.debug) << c.markup;
  }
}

// Three rules with little in common: one with a fixed weight, one that builds a block around a
// line, and one that fails because the document has no title.
TEST(PagedRules, CslLightDividerAndTitle) {
  lib::CslLightElem light;
  light.body = lib::ContentValue{lib::text_element_content(lib::Str("a"))};
  // Always −100, whatever strong's delta is set to.
  EXPECT_EQ(show(lib::make_content(std::move(light)), set_rule("#set strong(delta: 200)\nx")).debug,
            "#Set(text.internal: WeightDelta(-100))\nText(a)");

  lib::Value divider = eval_markup("#divider()");
  // An easily recognised span, looked for again on the line inside the resulting block.
  divider.set_span(77);
  // The rule is called without the fixture because the test needs the returned value itself:
  // `show` hands back only text, and the span doesn't appear there. A default engine is enough, as
  // this rule gets by without a world, routines or a sink.
  lib::EngineContext engine;
  lib::Styles none;
  lib::SourceResult<lib::Value> shown =
      paged_show_rule_divider(divider, engine, lib::StyleChain(none));
  // Has to be an assertion that ends the test, since the lines below dereference the result.
  ASSERT_TRUE(shown.ok());
  EXPECT_EQ(lib::debug_string(*shown),
            "BlockElem { width: None, height: None, breakable: None, fill: None, stroke: None, "
            "radius: None, inset: None, outset: None, above: None, below: None, clip: None, "
            "sticky: None, body: Some(Some(Content(LineElem { start: None, end: None, length: "
            "None, angle: None, stroke: None }))) }");
  // The line keeps the divider's span, for errors of its look.
  const auto& block = static_cast<const lib::BlockElem&>(*shown->as_content().header);
  // The body is an optional within an optional, printed above as Some(Some(..)), hence the two
  // dereferences before the content is reached.
  EXPECT_EQ(lib::block_contents_content(**block.body).v.span(), 77u);

  Shown title = show(eval_markup("#title()"));
  EXPECT_EQ(title.debug, "");
  // Error lines have the form "message | hint", and only the message is compared. The check also
  // needs a hint to be present: without one the whole line is kept, its line break included, and
  // the texts differ.
  EXPECT_EQ(title.errors.substr(0, title.errors.find(" | ")), "document title was not set");
}

// Checks identity as well as output: adding a style to a body that is already styled and has no
// other holder must reuse its allocation.
TEST(PagedRules, StrongStylesAUniquelyHeldStyledBodyInPlace) {
  lib::Value body = lib::content_styled(lib::text_element_content(lib::Str("a")),
                                        lib::text_property(lib::text_field::kItalicToggle,
                                                           lib::ItalicToggle{true}));
  // A raw pointer, which adds no holder and so doesn't disturb the uniqueness being tested.
  const lib::ContentHeader* before = body.as_content().header;
  // The body must be moved in. A copy kept here would be a second holder, and changing the content
  // in place would then alter that copy too.
  lib::Value styled = style_weight_delta(std::move(body), 300);
  EXPECT_EQ(styled.as_content().header, before);
  // The new property is listed ahead of the older one, and both are kept in one style list around
  // the text.
  EXPECT_EQ(lib::debug_string(styled),
            "#Set(text.internal: WeightDelta(300))\n#Set(text.internal: ItalicToggle(true))\nText(a)");
}

// A raw element whose prepared lines are the given texts.
lib::Value raw_of(std::initializer_list<const char*> lines, bool block) {
  lib::EcoVec<lib::Value> items;
  for (const char* l : lines) items.push_back(lib::text_element_content(lib::Str(l)));
  lib::RawElem raw;
  // Filling in the lines by hand stands for the preparation step, so the rule can be tested
  // without running it.
  raw.lines = lib::ArrayValue{lib::Value::array(std::move(items))};
  // Set only for blocks; otherwise the field stays unset, which is not the same as an explicit
  // false.
  if (block) raw.block = true;
  return lib::make_content(std::move(raw));
}

// Breaks go between lines and not after the last one, so three lines give two breaks. A single
// line comes back as bare text without a sequence around it, and no lines at all give an empty
// sequence.
TEST(PagedRules, RawLinesJoinedByLineBreaks) {
  EXPECT_EQ(show(raw_of({}, false)).debug, "Sequence []");
  EXPECT_EQ(show(raw_of({"a"}, false)).debug, "Text(a)");
  EXPECT_EQ(show(raw_of({"a", "b", "c"}, false)).debug,
            "Sequence [Text(a), LinebreakElem { justify: None }, Text(b), LinebreakElem { "
            "justify: None }, Text(c)]");
  // The block form wraps the same joined lines, even when there are none, and sets the start
  // alignment inside the block.
  EXPECT_EQ(show(raw_of({}, true)).debug,
            "BlockElem { width: None, height: None, breakable: None, fill: None, stroke: None, radius: None, "
            "inset: None, outset: None, above: None, below: None, clip: None, sticky: None, body: "
            "Some(Some(Content(#Set(align.alignment: H(Start))\nSequence []))) }");
  // An element never prepared shows the lines of its text.
  lib::RawElem unprepared;
  // Only the source text is set here and `lines` is left alone, so the rule has to split at the
  // line break by itself.
  unprepared.text = lib::RawTextData::of_text(lib::Str("a\nb"));
  EXPECT_EQ(show(lib::make_content(std::move(unprepared))).debug,
            "Sequence [Text(a), LinebreakElem { justify: None }, Text(b)]");
}

// These rules do no layout. They wrap the element in a callback that captures it together with a
// layout routine, to be run later. The captured element is printed with its unset fields as None,
// so the rule has not resolved them against the styles. The routine's address is printed as "fn".
TEST(PagedRules, LayoutElementsBecomeBlocksOfTheirRoutine) {
  lib::EquationElem inline_eq;
  inline_eq.body = lib::ContentValue{lib::text_element_content(lib::Str("x"))};
  // Copied before `block` is set, so the two equations differ in that field alone and the
  // different wrappers can only come from it: an inline callback for the first, a block for the
  // second.
  lib::EquationElem block_eq = inline_eq;
  block_eq.block = true;
  EXPECT_EQ(show(lib::make_content(inline_eq)).debug,
            "InlineElem { body: InlineCallback { captured: EquationElem { block: None, "
            "numbering: None, number-align: None, supplement: None, alt: None, body: Text(x), "
            "locale: None }, f: fn } }");
  EXPECT_EQ(show(lib::make_content(block_eq)).debug,
            "BlockElem { width: None, height: None, breakable: None, fill: None, stroke: None, radius: None, "
            "inset: None, outset: None, above: None, below: None, clip: None, sticky: None, body: "
            "Some(Some(MultiLayouter(BlockMultiCallback { captured: EquationElem { block: "
            "Some(true), numbering: None, number-align: None, supplement: None, alt: None, "
            "body: Text(x), locale: None }, f: fn }))) }");
  // A routine for several regions leaves `breakable` unset, in contrast to the rotated element
  // below, where it is Some(false).
  EXPECT_EQ(show(eval_markup("#pad[a]")).debug,
            "BlockElem { width: None, height: None, breakable: None, fill: None, stroke: None, radius: None, "
            "inset: None, outset: None, above: None, below: None, clip: None, sticky: None, body: "
            "Some(Some(MultiLayouter(BlockMultiCallback { captured: PadElem { left: None, "
            "top: None, right: None, bottom: None, body: Text(a) }, f: fn }))) }");
  // A single-region routine lays its element out in one piece.
  EXPECT_EQ(show(eval_markup("#rotate(10deg)[a]")).debug,
            "BlockElem { width: None, height: None, breakable: Some(false), fill: None, stroke: None, radius: None, "
            "inset: None, outset: None, above: None, below: None, clip: None, sticky: None, body: "
            "Some(Some(SingleLayouter(BlockSingleCallback { captured: RotateElem { angle: "
            "Some(10.0deg), origin: None, reflow: None, body: Text(a) }, f: fn }))) }");
}

}  // namespace
}  // namespace orvel::layout::testing

namespace orvel::layout::testing {
namespace {

// Tests the helper for cell content directly, without a table or grid around it. Padding and
// alignment are each added only when called for, so a plain cell gets its body back unwrapped.
TEST(PagedRules, CellsArePaddedOnlyWhenAnInsetSideIsNonZero) {
  lib::Value body = lib::text_element_content(lib::Str("a"));
  // All four sides are given explicitly as zero. That differs from having no inset, yet the result
  // must be the same: no padding element.
  lib::SidesRel zero = lib::SidesRel::splat(lib::OptRel{lib::Rel{}});
  lib::SidesRel top;
  // The length part is zero and only the ratio is set, so a test for zero that looked at the
  // length alone would miss this inset. The three sides left unset come out as 0pt once padding is
  // added.
  top.top = lib::OptRel{lib::Rel{{}, lib::Ratio{0.01}}};
  struct Case {
    std::optional<lib::SidesRel> inset;
    std::optional<lib::Alignment> align;
    const char* debug;
  };
  // The last case has an alignment but no inset, which shows that the style is applied without a
  // padding element.
  const Case cases[] = {
      {std::nullopt, std::nullopt, "Text(a)"},
      {zero, std::nullopt, "Text(a)"},
      {top, std::nullopt,
       "PadElem { left: Some(0pt), top: Some(1%), right: Some(0pt), bottom: Some(0pt), body: "
       "Text(a) }"},
      {std::nullopt, lib::Alignment::horizontal(lib::HorizontalAlignment::Right),
       "#Set(align.alignment: H(Right))\nText(a)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lib::debug_string(show_cell_content(body, c.inset, c.align)), c.debug);
}

}  // namespace
}  // namespace orvel::layout::testing
