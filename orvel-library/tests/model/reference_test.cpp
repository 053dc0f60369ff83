// References, page supplements, citation groups, quote attributions, term
// list defaults and the outline walk, where a golden cannot reach: a hand
// laid document stands in for layout (equations cannot be laid out yet,
// and a page supplement only changes between runs in a made history).
#include "orvel-library/model/reference.h"

#include <gtest/gtest.h>

#include "../introspection/counter_fixture.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/outline.h"
#include "orvel-library/model/par.h"
#include "orvel-library/model/plain_text.h"
#include "orvel-library/model/quote.h"
#include "orvel-library/model/terms.h"
#include "orvel-library/text/space.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;
using orvel::library::testing::History;
using orvel::library::testing::label_id;
using orvel::library::testing::Layout;
using orvel::library::testing::located;
using orvel::library::testing::loc;
using orvel::library::testing::MemoOff;
using orvel::library::testing::Reader;

namespace {

// Builds a reference at span 77, which differs from the heading's default span of 5, so a test can
// tell which of the two a diagnostic points at. Without a form argument the field stays unset.
Value ref_to(std::string_view label, std::optional<RefForm> form = {}) {
  RefElem ref;
  ref.target = LabelKey{label_id(label)};
  ref.form = form;
  Value v = make_content(std::move(ref));
  v.set_span(77);
  return v;
}

using orvel::library::testing::plain_text_of;

Numbering arabic() {
  auto p = parse_numbering_pattern("1");
  EXPECT_TRUE(p.ok());
  return Numbering::pattern(std::move(*p));
}

// One heading labelled "h" on each page of a one-page document whose page
// has `supplement` (none: the page has no supplement).
Rc<DocumentIntrospector> page_with(Value supplement, SpanBits heading_span = 5) {
  // The heading is opened at page 1 and closed by the same location before the page itself is
  // added with its numbering and supplement. Start and end must name the same location, loc(1).
  DocumentIntrospector::Builder b;
  Value h = located(make_content(HeadingElem()), loc(1), "h");
  h.set_span(heading_span);
  b.start(h, PagedPosition{1, 0, 0});
  b.end(loc(1), Hash128{1, 1});
  b.page(arabic(), std::move(supplement));
  return b.finish();
}

}  // namespace

TEST(Reference, UnnumberedEquationHintNamesTheSetRuleOfMath) {
  MemoOff memo;
  Layout layout;
  // The equation is placed with no numbering set, which is what makes the reference fail. It
  // carries the label "eq" that the reference looks up.
  layout.place(make_content(EquationElem()), 1, "eq");
  auto doc = layout.finish();
  Reader r(*doc);
  auto shown = realize_reference(ref_to("eq"), 77, r.engine, StyleChain());
  ASSERT_FALSE(shown.ok());
  const Diagnostic& d = shown.error()[0];
  // The error points at the span passed to realize_reference, where the reference stands, and not
  // at the equation.
  EXPECT_EQ(d.span, 77u);
  EXPECT_EQ(d.message.view(), "cannot reference equation without numbering");
  ASSERT_EQ(d.hints.size(), 1u);
  // The message says plain "equation", but the hint has to give the qualified name math.equation
  // for the set rule it suggests to work.
  EXPECT_EQ(d.hints[0].text.view(),
            "you can enable equation numbering with `#set math.equation(numbering: \"1.\")`");
}

TEST(Reference, PageFormShowsThePageSupplementOrTheNumberAlone) {
  MemoOff memo;
  for (bool with_supplement : {true, false}) {
    Value supplement = with_supplement ? text_element_content(Str("Sheet")) : Value::none();
    auto doc = page_with(supplement);
    Reader r(*doc);
    // A page without a supplement gives content with no text, not an error.
    EXPECT_EQ(plain_text_of(page_supplement_tracked(loc(1), r.engine)), with_supplement ? "Sheet" : "");
    auto shown = realize_reference(ref_to("h", RefForm::Page), 77, r.engine, StyleChain());
    ASSERT_TRUE(shown.ok()) << shown.error()[0].message.str();
    // The page form becomes a link to the heading's location, so the result no longer depends on
    // the label. The cast below is unchecked and relies on this assertion.
    ASSERT_EQ(shown->as_content().elem, &element_record<DirectLinkElem>());
    const auto& link = static_cast<const DirectLinkElem&>(*shown->as_content().header);
    EXPECT_EQ(link.loc, loc(1));
    // The visible text joins supplement and number with a no-break space, U+00A0, so that they
    // stay on one line, while the alt text uses an ordinary space. Without a supplement the body
    // is just "1", and the alt text keeps its space.
    EXPECT_EQ(plain_text_of(link.body.v), with_supplement ? "Sheet\u00a01" : "1");
    EXPECT_EQ(link.alt->view(), with_supplement ? "Sheet 1" : " 1");
  }
}

TEST(Reference, DerivedFieldsHoldTheCitationAlwaysAndTheElementWhenFound) {
  MemoOff memo;
  auto doc = page_with(Value::none());
  Reader r(*doc);
  // Runs the same steps for a label that exists and one that doesn't. Derivation must succeed for
  // both, as a missing target isn't yet an error here.
  for (auto [label, found] : {std::pair{"h", true}, std::pair{"missing", false}}) {
    Value ref = ref_to(label);
    const ElementRecord& rec = element_record<RefElem>();
    ASSERT_TRUE(rec.capability<DeriveFieldsOps>()->derive_fields(ref, r.engine, StyleChain()).ok());
    const auto& derived = static_cast<const RefElem&>(*ref.as_content().header);
    // Two optionals are nested: the outer one tells that the field was derived, the inner one that
    // there is a value. The citation needs both, whatever the label.
    ASSERT_TRUE(derived.citation && *derived.citation);
    EXPECT_EQ((*derived.citation)->v.as_content().elem, &element_record<CiteElem>());
    // The outer optional is set in either case. Only the inner one tells whether the label was
    // found, so "missing" gives a derived field with nothing in it.
    ASSERT_TRUE(derived.element.has_value());
    EXPECT_EQ(derived.element->has_value(), found) << label;
  }
}

// A content supplement is carried over to the citation, while auto becomes an explicit "no
// supplement": the outer optional is set and the inner one is empty.
TEST(Reference, CitationTakesOnlyAContentSupplement) {
  for (bool content : {true, false}) {
    RefElem ref;
    ref.target = LabelKey{label_id("key")};
    ref.supplement = SmartSupplement{content ? text_element_content(Str("p. 3")) : Value::auto_()};
    Value cite = ref_to_citation(ref, StyleChain());
    const auto& c = static_cast<const CiteElem&>(*cite.as_content().header);
    EXPECT_EQ(c.key.label, label_id("key"));
    ASSERT_TRUE(c.supplement.has_value());
    EXPECT_EQ(c.supplement->has_value(), content);
    // The form isn't fixed by the conversion, so it remains unset on the citation.
    EXPECT_FALSE(c.form.has_value());
    EXPECT_EQ(cite.span(), kDetachedSpan);
  }
}

TEST(PageSupplement, AlternatingSupplementWarnsWithTheElementAndEveryAnswer) {
  MemoOff memo;
  auto a = page_with(text_element_content(Str("A")));
  auto b = page_with(text_element_content(Str("B")));
  PageSupplementIntrospection record(loc(1), 77);
  // The history adds an empty run in front of the five given ones. The observations are therefore
  // nothing, A, B, A, B and finally A, which is the list the second hint must show.
  History changing({a, b, a, b, a});
  auto w = record.diagnose({}, changing.runs);
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(w->severity, Severity::Warning);
  EXPECT_EQ(w->span, 77u);
  EXPECT_EQ(w->message.view(), "supplement of the page on which the heading is located did not stabilize");
  // The first hint points at the heading's own span, 5, and the warning at the span of the
  // question, 77.
  ASSERT_EQ(w->hints.size(), 2u);
  EXPECT_EQ(w->hints[0].span, 5u);
  EXPECT_EQ(w->hints[0].text.view(), "heading was created here");
  EXPECT_EQ(w->hints[1].text.view(),
            "the following supplements were observed:\n- run 1: `[]`\n- run 2: `[A]`\n"
            "- run 3: `[B]`\n- run 4: `[A]`\n- run 5: `[B]`\n- final: `[A]`");

  // The supplement changes early on, but the last runs agree on A. Only a value that still differs
  // at the end is worth a warning.
  History settled({a, b, a, a, a});
  EXPECT_FALSE(record.diagnose({}, settled.runs).has_value());
  // The element's span is named only when it has one.
  auto detached = page_with(text_element_content(Str("C")), kDetachedSpan);
  // The earlier runs have the heading at span 5 and only the last one has it detached. The
  // creation hint disappears, so the element is looked up in the final run; the hint with the
  // observed values is what remains.
  History unspanned({a, a, a, a, detached});
  auto u = record.diagnose({}, unspanned.runs);
  ASSERT_TRUE(u.has_value());
  EXPECT_EQ(u->hints.size(), 1u);
}

TEST(CiteGroup, GivesTheStoredResultOrFailsToLocateTheGroup) {
  Value group = located(make_content(CiteGroup()), loc(9));
  BibliographyWorks works;
  // Holds a pointer to the works, so entries added to or erased from the map below are seen by the
  // later calls without building this again.
  SourceResult<const BibliographyWorks*> have(&works);
  // The map has no entry for loc(9) yet. That is reported at the span passed in, 12, with hints on
  // why a citation may be missing.
  auto missing = cite_group_realize(have, group, 12);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error()[0].span, 12u);
  EXPECT_EQ(missing.error()[0].message.view(), "citation could not be located");
  ASSERT_EQ(missing.error()[0].hints.size(), 2u);
  EXPECT_EQ(missing.error()[0].hints[0].text.view(), "this citation is not stably present in the document");
  EXPECT_EQ(missing.error()[0].hints[1].text.view(), "this can be caused by measurement or introspection");

  works.citations.emplace(loc(9), SourceResult<Value>(text_element_content(Str("[1]"))));
  auto shown = cite_group_realize(have, group, 12);
  ASSERT_TRUE(shown.ok());
  EXPECT_EQ(plain_text_of(*shown), "[1]");

  // The old entry has to go first, since emplace on a map keeps the value already stored under a
  // key.
  works.citations.erase(loc(9));
  works.citations.emplace(loc(9), SourceResult<Value>(support::err(error_at(3, Str("stored")))));
  auto stored = cite_group_realize(have, group, 12);
  ASSERT_FALSE(stored.ok());
  EXPECT_EQ(stored.error()[0].message.view(), "stored");
  // A stored error keeps its own span, 3, and isn't moved to the span of the group.
  EXPECT_EQ(stored.error()[0].span, 3u);

  SourceResult<const BibliographyWorks*> failed(support::err(error_at(4, Str("no works"))));
  // When the works themselves failed, that error is passed on and no lookup takes place.
  auto none = cite_group_realize(failed, group, 12);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error()[0].message.view(), "no works");
}

TEST(Quote, AttributionLineHoldsTheContentOrAProseCitation) {
  Value plato = text_element_content(Str("Plato"));
  Value by_content = quote_attribution_line(Attribution{Attribution::Kind::Content, plato, 0}, 9);
  // The line is a sequence of three children: an em dash, a space and the attribution.
  const auto& seq = static_cast<const SequenceElem&>(*by_content.as_content().header);
  ASSERT_EQ(seq.children.items.size(), 3u);
  EXPECT_EQ(plain_text_of(seq.children.items[0]), "\u2014");
  // Compares the objects, not their text: the space must be the shared one, and the attribution on
  // the next line the very content passed in, not a rebuilt one.
  EXPECT_EQ(seq.children.items[1].as_content().header, shared_space_content().as_content().header);
  EXPECT_EQ(seq.children.items[2].as_content().header, plato.as_content().header);
  EXPECT_EQ(by_content.span(), kDetachedSpan);

  Value by_label =
      quote_attribution_line(Attribution{Attribution::Kind::Label, Value(), label_id("plato")}, 9);
  // For a label the third child is a citation made from it. It alone carries the span 9; the line
  // around the content attribution above is detached.
  const Value& cite = static_cast<const SequenceElem&>(*by_label.as_content().header).children.items[2];
  ASSERT_EQ(cite.as_content().elem, &element_record<CiteElem>());
  const auto& c = static_cast<const CiteElem&>(*cite.as_content().header);
  EXPECT_EQ(c.key.label, label_id("plato"));
  EXPECT_EQ(c.form->v, CitationForm::Prose);
  // The supplement is left unset altogether, unlike in ref_to_citation, which sets the field even
  // when it has nothing to put in it.
  EXPECT_FALSE(c.supplement.has_value());
  EXPECT_EQ(cite.span(), 9u);
}

// Each link of the chain adds to the depth instead of replacing it, so two links of 1 give 2. A
// replacing property would stay at 1, and the marks would stop alternating.
TEST(Quote, DepthAddsUpAndAlternatesTheMarks) {
  Styles outer{Style(quote_depth_property(1))};
  Styles inner{Style(quote_depth_property(1))};
  StyleChain one(outer);
  StyleChain two = one.chain(inner);
  EXPECT_EQ(quote_depth_in(StyleChain()), 0u);
  EXPECT_EQ(quote_depth_in(two), 2u);
  // The marks follow from the depth in the chain: double at 0, single at 1 and double again at 2.
  auto marks = [](const StyleChain& chain) {
    Value marked = quote_body_with_marks(text_element_content(Str("x")), chain);
    return plain_text_of(marked);
  };
  EXPECT_EQ(marks(StyleChain()), "\u201cx\u201d");
  EXPECT_EQ(marks(one), "\u2018x\u2019");
  EXPECT_EQ(marks(two), "\u201cx\u201d");
}

TEST(Terms, DefaultsAndTheSharedSeparator) {
  // The element sets nothing and the chain is empty, so each value read below is the field's
  // default.
  TermsElem terms;
  StyleChain none;
  EXPECT_TRUE(*field_get_or_style<&TermsElem::tight>(terms, none));
  EXPECT_TRUE(field_get_or_style<&TermsElem::indent>(terms, none)->is_zero());
  Length hanging = *field_get_or_style<&TermsElem::hanging_indent>(terms, none);
  EXPECT_EQ(hanging.em, 2);
  EXPECT_EQ(hanging.abs, 0);
  EXPECT_TRUE(field_get_or_style<&TermsElem::spacing>(terms, none)->is_auto());
  Value first = field_get_or_style<&TermsElem::separator>(terms, none)->v;
  Value second = field_get_or_style<&TermsElem::separator>(terms, none)->v;
  // Two reads must give the same object, so the default separator is shared and not built anew on
  // each read.
  EXPECT_EQ(first.as_content().header, second.as_content().header);
  ASSERT_EQ(first.as_content().elem, &element_record<HElem>());
  const auto& h = static_cast<const HElem&>(*first.as_content().header);
  // The separator is a weak horizontal space of 0.6em.
  EXPECT_EQ(h.amount.rel.len.em, 0.6);
  EXPECT_EQ(h.weak, std::optional<bool>(true));
}

TEST(Outline, WalkStopsAtTheEndOrAtTheFirstElementItCannotOutline) {
  OutlineCollection c;
  c.span = 31;
  // With depth 1 the level 2 heading is still returned, only marked as not included, so the caller
  // sees it. The paragraph in third place can't be outlined and ends the walk before the heading
  // at loc(4).
  c.depth = 1;
  HeadingElem deep;
  deep.level = Smart<PositiveInt>::of(PositiveInt{2});
  c.elements.push_back(located(make_content(HeadingElem()), loc(1)));
  c.elements.push_back(located(make_content(std::move(deep)), loc(2)));
  c.elements.push_back(located(make_content(ParElem()), loc(3)));
  c.elements.push_back(located(make_content(HeadingElem()), loc(4)));
  c.count = c.elements.size();
  // Marks the elements as not owned by the collection, so the walk must not move them out. The
  // check of the first element after the walk depends on this.
  c.owned = false;
  std::optional<DiagList> error;
  auto first = next_outline_entry(c, error);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->level, 1u);
  EXPECT_TRUE(first->included);
  // The entry takes the span of the collection, 31, and so does the error below.
  EXPECT_EQ(first->entry.span(), 31u);
  auto second = next_outline_entry(c, error);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->level, 2u);
  EXPECT_FALSE(second->included);
  // An empty result means either the end or a failure; only the error argument tells which.
  EXPECT_FALSE(next_outline_entry(c, error).has_value());
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ((*error)[0].message.view(), "cannot outline par");
  EXPECT_EQ((*error)[0].span, 31u);
  // Shared elements stay in place for another walk.
  EXPECT_EQ(c.elements[0].as_content().elem, &element_record<HeadingElem>());

  OutlineCollection empty;
  // Only the result is checked here, because the error variable still holds the failure from the
  // walk above.
  EXPECT_FALSE(next_outline_entry(empty, error).has_value());
}
