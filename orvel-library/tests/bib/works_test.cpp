// Works generation over hand-built documents: which bibliography each
// citation goes to (and the messages when none fits), the numbering across
// bibliographies, hidden and uncited entries, note styles, and the memo
// entry that shares one generation.
#include "../../src/bib/works_generate.h"

#include <gtest/gtest.h>

#include "../introspection/counter_fixture.h"
#include "../loading/loading_fixture.h"
#include "lw-csl/archive.h"
#include "orvel-library/bib/bibliography_elem.h"
#include "orvel-library/bib/works_memo.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/model/cite.h"
#include "orvel-library/model/footnote.h"
#include "orvel-library/model/plain_text.h"
#include "orvel-library/text/space.h"

namespace orvel::library {
namespace {

using testing::label_id;
using testing::located;
using testing::loc;

constexpr std::string_view kXBib =
    "@book{a, title = {Apples}, author = {Ash, Ann}, year = 2001}\n"
    "@book{c, title = {Cherries}, author = {Cole, Cal}, year = 2003}\n"
    "@book{u, title = {Unused}, author = {Uhl, Uma}, year = 2005}\n";
constexpr std::string_view kYBib = "@book{b, title = {Bananas}, author = {Berg, Bo}, year = 2002}\n";

std::string plain(const Value& v) {
  std::string out;
  content_plain_text(v, out);
  return out;
}

class Works : public ::testing::Test {
 protected:
  Works() {
    l.world.add("/x.bib", kXBib);
    l.world.add("/y.bib", kYBib);
  }

  Value bib(std::string_view file, uint64_t n, std::function<void(BibliographyElem&)> edit = {}) {
    Args args = l.args({{nullptr, Value::str(Str(file))}});
    auto made = BibliographyElem::construct(l.engine, args);
    EXPECT_TRUE(made.ok());
    Value v = located(*made, loc(n));
    v.set_span(n);
    if (edit) edit(static_cast<BibliographyElem&>(*make_content_unique(v)));
    EXPECT_TRUE(BibliographyElem::derive_fields(v, l.engine, StyleChain()).ok());
    return v;
  }
  Value cite(std::string_view key, uint64_t n, std::optional<OptionalCitationForm> form = {}) {
    CiteElem c;
    c.key = LabelKey{label_id(key)};
    c.form = form;
    Value v = located(make_content(std::move(c)), loc(n));
    v.set_span(n);
    EXPECT_TRUE(materialize_cite(v, l.engine, StyleChain()).ok());
    return v;
  }
  static Value group(uint64_t n, std::vector<Value> children) {
    CiteGroup g;
    for (Value& c : children) g.children.items.push_back(std::move(c));
    return located(make_content(std::move(g)), loc(n));
  }
  static Value space() { return make_content(SpaceElem()); }

  BibliographyWorks generate(std::vector<Value> elements) {
    return generate_bibliography_works(l.engine, elements);
  }
  // The group's text, or "error: MESSAGE @SPAN (hint @SPAN)".
  static std::string shown(const BibliographyWorks& w, uint64_t n) {
    const auto& r = w.citations.at(loc(n));
    if (r) return plain(*r);
    const Diagnostic& d = r.error()[0];
    std::string out = "error: " + d.message.str() + " @" + std::to_string(d.span);
    for (const auto& h : d.hints) out += " (" + h.text.str() + " @" + std::to_string(h.span) + ")";
    return out;
  }
  static std::vector<std::string> listed(const BibliographyWorks& w, uint64_t n) {
    std::vector<std::string> out;
    const auto& r = w.references.at(loc(n));
    if (!r) return {"error: " + r.error()[0].message.str()};
    for (const ReferenceEntry& e : r->entries) out.push_back((e.prefix ? plain(*e.prefix) + " " : "") + plain(e.reference));
    return out;
  }

  testing::Loader l;
};

}  // namespace

TEST_F(Works, UnassignedCitationsSayWhy) {
  EXPECT_EQ(shown(generate({group(1, {cite("a", 2)})}), 1), "error: the document does not contain a bibliography @2");
  EXPECT_EQ(shown(generate({group(1, {cite("zz", 2)}), bib("x.bib", 9)}), 1),
            "error: citation key `zz` is not present in the bibliography @2");
  EXPECT_EQ(shown(generate({bib("x.bib", 8), group(1, {cite("zz", 2)}), bib("y.bib", 9)}), 1),
            "error: citation key `zz` is not present in any bibliography @2");
  // One failing citation silences the group, but the good one is listed.
  BibliographyWorks mixed = generate({group(1, {cite("a", 2), space(), cite("zz", 3)}), bib("x.bib", 9)});
  EXPECT_EQ(shown(mixed, 1), "error: citation key `zz` is not present in the bibliography @3");
  EXPECT_EQ(listed(mixed, 9).size(), 1u);
  EXPECT_EQ(shown(generate({group(1, {}), bib("x.bib", 9)}), 1), "");
}

TEST_F(Works, TargetsClaimTheirCitationsFirst) {
  Value x = cite("b", 2);
  testing::Layout layout;
  Location placed = layout.place(x, 1);
  auto doc = layout.finish();
  testing::Reader reader(*doc);
  reader.engine.world = l.engine.world;
  auto claiming = [&](Location where) {
    return [where](BibliographyElem& e) { e.target = BibliographyTarget{Selector::location(where)}; };
  };
  Value claimed = located(x, placed);
  claimed.set_span(2);
  // The first claimer keeps the citation even though only the second has the key.
  std::vector<Value> both{group(1, {claimed}), bib("x.bib", 8, claiming(placed)), bib("y.bib", 9, claiming(placed))};
  EXPECT_EQ(shown(generate_bibliography_works(reader.engine, both), 1),
            "error: key `b` does not exist in the bibliography @2 (the citation was assigned to this bibliography @8)");
  // A bibliography with the key whose target leaves the citation out.
  std::vector<Value> excluded{group(1, {claimed}), bib("y.bib", 9, claiming(loc(77)))};
  EXPECT_EQ(shown(generate_bibliography_works(reader.engine, excluded), 1),
            "error: citation is not covered by any bibliography @2 (a bibliography containing the key `b` exists, but "
            "its `target` excludes this citation @9)");
}

TEST_F(Works, GroupsSplitIntoSubgroupsPerBibliography) {
  // The nearest following bibliography wins over the preceding one.
  BibliographyWorks near = generate({bib("x.bib", 7), group(1, {cite("a", 2)}), bib("x.bib", 8)});
  EXPECT_TRUE(listed(near, 7).empty());
  EXPECT_EQ(listed(near, 8).size(), 1u);
  // a and c go to x, b to y: three pieces with the two spaces between them;
  // y numbers after x.
  BibliographyWorks split =
      generate({group(1, {cite("a", 2), space(), cite("b", 3), space(), cite("c", 4)}), bib("x.bib", 8), bib("y.bib", 9)});
  EXPECT_EQ(shown(split, 1), "[1] [3] [2]");
  EXPECT_EQ(listed(split, 9).size(), 1u);
  EXPECT_EQ(listed(split, 9)[0].substr(0, 4), "[3] ");
  // Two citations of one bibliography are one subgroup; the space goes.
  BibliographyWorks joined = generate({group(1, {cite("a", 2), space(), cite("c", 3)}), bib("x.bib", 8)});
  EXPECT_EQ(shown(joined, 1), "[1], [2]");
}

TEST_F(Works, NumberingGroupsFullListsAndHiddenCitations) {
  auto alone = [](BibliographyElem& e) { e.group = BibliographyGroup{BibliographyGroup::Kind::None, Str()}; };
  BibliographyWorks restarted = generate({group(1, {cite("a", 2)}), bib("x.bib", 8), group(3, {cite("b", 4)}), bib("y.bib", 9, alone)});
  EXPECT_EQ(shown(restarted, 3), "[1]");
  auto apa = [this](BibliographyElem& e) {
    auto s = cast_value_to_style_source(Value::str(Str("apa")));
    e.style = *load_csl_style(l.engine, Spanned<CslStyleSource>{*s, kDetachedSpan});
  };
  BibliographyWorks author_date = generate({group(1, {cite("a", 2)}), bib("x.bib", 8, apa), group(3, {cite("b", 4)}), bib("y.bib", 9)});
  EXPECT_EQ(shown(author_date, 3), "[1]");

  auto full = [](BibliographyElem& e) { e.full = true; };
  BibliographyWorks everything = generate({group(1, {cite("a", 2)}), bib("x.bib", 8, full)});
  EXPECT_EQ(listed(everything, 8).size(), 3u);
  BibliographyWorks hidden = generate({group(1, {cite("a", 2, OptionalCitationForm{})}), bib("x.bib", 8)});
  EXPECT_EQ(shown(hidden, 1), "");
  EXPECT_EQ(listed(hidden, 8).size(), 1u);
}

TEST_F(Works, NoteStylesPutCitationsIntoFootnotesUnlessOneIsProse) {
  auto notes = [this](BibliographyElem& e) {
    auto s = cast_value_to_style_source(Value::str(Str("chicago-notes")));
    e.style = *load_csl_style(l.engine, Spanned<CslStyleSource>{*s, kDetachedSpan});
  };
  BibliographyWorks w = generate({group(1, {cite("a", 2)}), group(3, {cite("c", 4, OptionalCitationForm{CitationForm::Prose})}),
                                  bib("x.bib", 8, notes)});
  const Value& note = *w.citations.at(loc(1));
  EXPECT_EQ(note.as_content().elem, &element_record<FootnoteElem>());
  EXPECT_NE(w.citations.at(loc(3))->as_content().elem, &element_record<FootnoteElem>());
}

TEST_F(Works, OneGenerationServesEveryRequestAndEachLeavesARecord) {
  testing::Layout layout;
  layout.place(bib("x.bib", 8), 1);
  layout.place(group(1, {cite("a", 2)}), 1);
  auto doc = layout.finish();
  testing::Reader reader(*doc);
  reader.engine.world = l.engine.world;
  uint64_t before = bibliography_works_generations();
  auto first = bibliography_works_memo(reader.engine, 5);
  auto second = bibliography_works_memo(reader.engine, 6);
  EXPECT_EQ(bibliography_works_generations(), before + 1);
  EXPECT_EQ(first.get(), second.get());
  size_t records = 0;
  for (const RecordRef& r : reader.sink.records())
    if (r->type_id() == BibliographyIntrospection::kTypeId) ++records;
  EXPECT_EQ(records, 2u);

  EXPECT_EQ(BibliographyIntrospection(5).debug(), "BibliographyIntrospection(Span(5))");
  EXPECT_TRUE(BibliographyIntrospection(5).equal(BibliographyIntrospection(5)));
  EXPECT_FALSE(BibliographyIntrospection(5).equal(BibliographyIntrospection(6)));

  auto unknown = lookup_bibliography_references(*first, loc(4242), 3);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error()[0].message.str(), "bibliography could not be located");
  ASSERT_EQ(unknown.error()[0].hints.size(), 2u);
}

TEST_F(Works, TheRecordNotesOnlyAChangeBetweenTheLastTwoLayouts) {
  auto document = [&](std::vector<Value> elements) {
    testing::Layout layout;
    for (Value& e : elements) layout.place(std::move(e), 1);
    return layout.finish();
  };
  auto one = document({group(1, {cite("a", 2)})});
  auto two = document({group(1, {cite("a", 2)}), bib("x.bib", 8)});
  BibliographyIntrospection record(5);
  testing::History late({one, one, one, one, two});
  auto note = record.diagnose({}, late.runs);
  ASSERT_TRUE(note.has_value());
  EXPECT_EQ(note->message.str(), "citations and bibliographies did not stabilize");
  EXPECT_EQ(note->span, 5u);
  testing::History early({one, two, two, two, two});
  EXPECT_FALSE(record.diagnose({}, early.runs).has_value());
}

TEST(WorksHelpers, LocaleCodesVariantsAndStyleMessages) {
  Region us;
  us.code = {'U', 'S'};
  EXPECT_EQ(locale_code(Lang{}, std::nullopt), "en");
  EXPECT_EQ(locale_code(Lang{}, us), "en-US");
  Location base = loc(1);
  EXPECT_NE(location_variant(base, 1), location_variant(base, 2));
  EXPECT_EQ(location_variant(base, 1), location_variant(base, 1));
  EXPECT_EQ(csl_style_not_for_bibliographies_error(default_csl_style()).str(),
            "CSL style \"" + std::string(lw::csl::archive_title(46)) + "\" is not suitable for bibliographies");
}

}  // namespace orvel::library
