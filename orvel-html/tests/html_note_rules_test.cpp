/*
 * Exercises the footnote container rule, the bibliography rule and the helper that sets a role on
 * styled content. A stub introspector tells the container which document it is in and records the
 * selector the rule queries with, so the test can judge the question asked rather than the notes
 * found. The other two tests use shared content values and check that errors keep their span and
 * that the original value is not altered.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "orvel-html/html_rules.h"
#include "orvel-library/bib/bibliography_elem.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-library/introspection/introspector.h"
#include "orvel-library/model/document.h"
#include "orvel-library/model/footnote.h"
#include "orvel-library/model/footnote_container.h"
#include "orvel-library/text/smallcaps.h"

using namespace orvel::library;
using namespace orvel::html;

namespace {

constexpr SpanBits kNoteSpan = 0x5678;
const Location kContainer{Hash128{3, 3}};

// Places the container in a document of a bundle (or in none) and keeps the
// selectors it is queried with.
class OneBundleDocument final : public EmptyIntrospector {
 public:
  std::optional<Str> path;
  // Mutable because query() is const in the interface but has to record what it was asked.
  mutable std::vector<Selector> asked;
  std::optional<Str> document_of_location(Location l) const override {
    // Just the container's location is answered with the path, so a rule that looked up another
    // location would see no document.
    return l == kContainer ? path : std::nullopt;
  }
  ContentMatches query(const Selector& s) const override {
    asked.push_back(s);
    // Reporting no matches keeps the rule on its shortest path: it asks once and then returns
    // empty content.
    return {};
  }
};

TEST(HtmlFootnoteContainer, NotesAreAskedForWithinTheContainersDocument) {
  const Selector notes = Selector::elem(&element_record<FootnoteElem>());
  // The expected ancestor is a document element whose field 0 equals the path, so notes from other
  // documents in the bundle are left out.
  std::vector<FieldFilter> path;
  path.push_back(FieldFilter{0, Value::str(Str("/book/ch1.html"))});
  const Selector within = Selector::within(
      notes, Selector::elem(&element_record<DocumentElem>(), std::move(path)));
  struct Case {
    const char* path;  // nullptr: in no document
    // Held by reference, so the selectors declared above must outlive the loop.
    const Selector& expected;
  };
  for (const Case& c : {Case{nullptr, notes}, Case{"/book/ch1.html", within}}) {
    SCOPED_TRACE(c.path ? c.path : "none");
    OneBundleDocument docs;
    if (c.path) docs.path = Str(c.path);
    const TrackedIntrospector tracked(docs);
    EngineContext engine;
    engine.introspector = &tracked;
    Value container = make_content(FootnoteContainer());
    // The location is written to the element itself and must be in place before the rule runs,
    // since the lookup starts from it.
    make_content_unique(container)->location = kContainer;
    container.set_span(kNoteSpan);
    auto out = html_show_rule_footnote_container(container, engine, {});
    ASSERT_TRUE(out.ok());
    // No note found: no section at all.
    EXPECT_EQ(out->as_content().header, empty_content().as_content().header);
    // Exactly one query is expected; the check also guards the index on the following line.
    ASSERT_EQ(docs.asked.size(), 1u);
    EXPECT_TRUE(selector_equal(docs.asked[0], c.expected)) << repr_selector(docs.asked[0]);
  }
}

TEST(HtmlBibliographyRule, ABibliographyMissingFromTheWorksPassesTheirErrorOn) {
  // Outside a compilation no bibliography was collected, so this one is
  // not among the works.
  Value bib = make_content(BibliographyElem());
  make_content_unique(bib)->location = Location{Hash128{9, 9}};
  bib.set_span(kNoteSpan);
  EngineContext engine;
  auto out = html_show_rule_bibliography(bib, engine, {});
  ASSERT_FALSE(out.ok());
  // One error is passed on, with the bibliography's own span and two hints attached.
  ASSERT_EQ(out.error().size(), 1u);
  EXPECT_EQ(out.error()[0].message.view(), "bibliography could not be located");
  EXPECT_EQ(out.error()[0].span, kNoteSpan);
  ASSERT_EQ(out.error()[0].hints.size(), 2u);
}

TEST(HtmlStyleRole, StyledContentKeepsItsStylesAfterTheRole) {
  Styles caps;
  // The styled input starts with a single property, so the result should hold two: the new role
  // and this one.
  caps.push_back(make_property(element_record<SmallcapsElem>(), field_index<SmallcapsElem>("all"),
                               true, kDetachedSpan));
  Value text = text_element_content(Str("Doe 2020"));
  Value styled = style_content(text, caps);
  Value out = html_style_role(styled, "doc-biblioref");
  // One styled element, not one styled element inside another.
  ASSERT_TRUE(is_styled(out));
  const auto& e = static_cast<const StyledElem&>(*out.as_content().header);
  // The child is still the same text element: the role joined the existing style list and the text
  // was not rebuilt.
  EXPECT_EQ(e.child.v.as_content().header, text.as_content().header);
  const Styles& list = e.styles.v.as_styles();
  ASSERT_EQ(list.size(), 2u);
  // The role comes first and the earlier style after it. property() is checked for null before it
  // is dereferenced.
  ASSERT_NE(list[0].property(), nullptr);
  EXPECT_EQ(list[0].property()->element, &element_record<HtmlElem>());
  EXPECT_EQ(list[0].property()->field, HtmlElem::kRoleField);
  ASSERT_NE(list[1].property(), nullptr);
  EXPECT_EQ(list[1].property()->element, &element_record<SmallcapsElem>());
  // The shared original is left as it was.
  EXPECT_EQ(static_cast<const StyledElem&>(*styled.as_content().header).styles.v.as_styles().size(),
            1u);
}

}  // namespace
