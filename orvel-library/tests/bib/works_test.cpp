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
#include "orvel-library/introspection/query_record.h"
#include "orvel-library/model/cite.h"
#include "orvel-library/model/footnote.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/plain_text.h"
#include "orvel-library/text/lang.h"
#include "orvel-library/text/space.h"
#include "../foundations/value_makers.h"

namespace orvel::library {
namespace {

using testing::label_id;
using testing::located;
using testing::loc;

// The entry u is never cited, so it shows up in a list only when the bibliography asks for all
// entries.
constexpr std::string_view kXBib =
    "@book{a, title = {Apples}, author = {Ash, Ann}, year = 2001}\n"
    "@book{c, title = {Cherries}, author = {Cole, Cal}, year = 2003}\n"
    "@book{u, title = {Unused}, author = {Uhl, Uma}, year = 2005}\n";
constexpr std::string_view kYBib = "@book{b, title = {Bananas}, author = {Berg, Bo}, year = 2002}\n";

using orvel::library::testing::plain_text_of;

// Builds small documents by hand and runs the generation over them. The number given to a helper
// serves as location and, for citations and bibliographies, also as span, so "@2" in an expected
// message names the citation made with 2. Results are looked up by the location of the group or
// the bibliography, not by that of a single citation.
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
    // The edit runs before the fields are derived, so deriving sees the edited element. Making the
    // content unique first keeps the edit out of other handles to it.
    if (edit) edit(static_cast<BibliographyElem&>(*make_content_unique(v)));
    EXPECT_TRUE(BibliographyElem::derive_fields(v, l.engine, StyleChain()).ok());
    return v;
  }
  // Leaving `form` unset means that no form was given, while an empty OptionalCitationForm is an
  // explicit none, which hides the citation.
  Value cite(std::string_view key, uint64_t n, std::optional<OptionalCitationForm> form = {},
             std::function<void(CiteElem&)> edit = {}) {
    CiteElem c;
    c.key = LabelKey{label_id(key)};
    c.form = form;
    Value v = located(make_content(std::move(c)), loc(n));
    v.set_span(n);
    EXPECT_TRUE(materialize_cite(v, l.engine, StyleChain()).ok());
    // Unlike in `bib`, the edit comes after materializing, so it can replace a derived field. The
    // German citation in the locale test relies on this to override the derived language.
    if (edit) edit(static_cast<CiteElem&>(*make_content_unique(v)));
    return v;
  }
  // Sets a built-in style on a bibliography.
  std::function<void(BibliographyElem&)> styled(std::string_view name) {
    // The returned function keeps only a view of the name, so the text must outlive it; string
    // literals do. The name must also be a known style, as neither result is checked before use.
    return [this, name](BibliographyElem& e) {
      auto s = cast_value_to_style_source(Value::str(Str(name)));
      e.style = *load_csl_style(l.engine, Spanned<CslStyleSource>{*s, kDetachedSpan});
    };
  }
  static Value group(uint64_t n, std::vector<Value> children) {
    CiteGroup g;
    for (Value& c : children) g.children.items.push_back(std::move(c));
    // The group gets a location of its own, and the citations inside keep theirs.
    return located(make_content(std::move(g)), loc(n));
  }
  static Value space() { return make_content(SpaceElem()); }

  BibliographyWorks generate(std::vector<Value> elements) {
    return generate_bibliography_works(l.engine, elements);
  }
  // The group's text, or "error: MESSAGE @SPAN (hint @SPAN)".
  static std::string shown(const BibliographyWorks& w, uint64_t n) {
    // A location without a citation group makes `at` throw, which fails the test instead of giving
    // an empty text.
    const auto& r = w.citations.at(loc(n));
    if (r) return plain_text_of(*r);
    // Only the first error is shown, but with all its hints.
    const Diagnostic& d = r.error()[0];
    std::string out = "error: " + d.message.str() + " @" + std::to_string(d.span);
    for (const auto& h : d.hints) out += " (" + h.text.str() + " @" + std::to_string(h.span) + ")";
    return out;
  }
  static std::vector<std::string> listed(const BibliographyWorks& w, uint64_t n) {
    std::vector<std::string> out;
    const auto& r = w.references.at(loc(n));
    if (!r) return {"error: " + r.error()[0].message.str()};
    // The prefix and the reference are joined by one space, so a numbered entry starts like "[3] "
    // and its number can be read from the first four characters.
    for (const ReferenceEntry& e : r->entries) out.push_back((e.prefix ? plain_text_of(*e.prefix) + " " : "") + plain_text_of(e.reference));
    return out;
  }

  testing::Loader l;
};

// The targets of the direct links in `v`, in order.
void links_in(const Value& v, std::vector<Location>& out) {
  // The walk goes only through direct links and sequences, so a link inside another element, such
  // as strong, is not found. An outer link is listed before those in its body.
  if (!v.is(ValueKind::Content)) return;
  const ContentRef& c = v.as_content();
  if (c.elem == &element_record<DirectLinkElem>()) {
    const auto& link = static_cast<const DirectLinkElem&>(*c.header);
    out.push_back(link.loc);
    links_in(link.body.v, out);
  } else if (c.elem == &element_record<SequenceElem>()) {
    for (const Value& child : static_cast<const SequenceElem&>(*c.header).children.items) links_in(child, out);
  }
}
std::vector<Location> links_in(const Value& v) {
  std::vector<Location> out;
  links_in(v, out);
  return out;
}

Value supplement(std::string_view text) { return text_element_content(Str(text)); }

}  // namespace

TEST_F(Works, UnassignedCitationsSayWhy) {
  // The error carries the citation's span 2, not the group's location 1.
  EXPECT_EQ(shown(generate({group(1, {cite("a", 2)})}), 1), "error: the document does not contain a bibliography @2");
  EXPECT_EQ(shown(generate({group(1, {cite("zz", 2)}), bib("x.bib", 9)}), 1),
            "error: citation key `zz` is not present in the bibliography @2");
  // With two bibliographies the message says "any bibliography"; with one, as above, "the
  // bibliography".
  EXPECT_EQ(shown(generate({bib("x.bib", 8), group(1, {cite("zz", 2)}), bib("y.bib", 9)}), 1),
            "error: citation key `zz` is not present in any bibliography @2");
  // One failing citation silences the group, but the good one is listed.
  BibliographyWorks mixed = generate({group(1, {cite("a", 2), space(), cite("zz", 3)}), bib("x.bib", 9)});
  EXPECT_EQ(shown(mixed, 1), "error: citation key `zz` is not present in the bibliography @3");
  EXPECT_EQ(listed(mixed, 9).size(), 1u);
  // A group without citations is not an error and gives empty text.
  EXPECT_EQ(shown(generate({group(1, {}), bib("x.bib", 9)}), 1), "");
}

TEST_F(Works, TargetsClaimTheirCitationsFirst) {
  Value x = cite("b", 2);
  testing::Layout layout;
  // Targets are resolved by querying the laid-out document, so the citation has to be placed there
  // to have a location that a selector can match.
  Location placed = layout.place(x, 1);
  auto doc = layout.finish();
  testing::Reader reader(*doc);
  // The reader brings its own engine, while the .bib files were added to the loader's world, so
  // the engine is pointed at that one.
  reader.engine.world = l.engine.world;
  auto claiming = [&](Location where) {
    return [where](BibliographyElem& e) { e.target = BibliographyTarget{Selector::location(where)}; };
  };
  // The group is put together outside the layout, so its citation is given the placed location;
  // otherwise the targets would not recognize it.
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
  // A bibliography whose group is none starts its own count. In the shared count, b would follow
  // a's [1] and get [2].
  auto alone = [](BibliographyElem& e) { e.group = BibliographyGroup{BibliographyGroup::Kind::None, Str()}; };
  BibliographyWorks restarted = generate({group(1, {cite("a", 2)}), bib("x.bib", 8), group(3, {cite("b", 4)}), bib("y.bib", 9, alone)});
  EXPECT_EQ(shown(restarted, 3), "[1]");
  auto apa = [this](BibliographyElem& e) {
    auto s = cast_value_to_style_source(Value::str(Str("apa")));
    e.style = *load_csl_style(l.engine, Spanned<CslStyleSource>{*s, kDetachedSpan});
  };
  // Here the second bibliography stays in the shared count, yet b still gets [1]: an author-date
  // bibliography before it uses up no numbers.
  BibliographyWorks author_date = generate({group(1, {cite("a", 2)}), bib("x.bib", 8, apa), group(3, {cite("b", 4)}), bib("y.bib", 9)});
  EXPECT_EQ(shown(author_date, 3), "[1]");

  auto full = [](BibliographyElem& e) { e.full = true; };
  BibliographyWorks everything = generate({group(1, {cite("a", 2)}), bib("x.bib", 8, full)});
  // Only a is cited, but the full list also holds c and u, which makes three.
  EXPECT_EQ(listed(everything, 8).size(), 3u);
  BibliographyWorks hidden = generate({group(1, {cite("a", 2, OptionalCitationForm{})}), bib("x.bib", 8)});
  // The hidden citation prints nothing but still counts as citing its key, so the entry is listed.
  EXPECT_EQ(shown(hidden, 1), "");
  EXPECT_EQ(listed(hidden, 8).size(), 1u);
}

TEST_F(Works, NoteStylesPutCitationsIntoFootnotesUnlessOneIsProse) {
  auto notes = [this](BibliographyElem& e) {
    auto s = cast_value_to_style_source(Value::str(Str("chicago-notes")));
    e.style = *load_csl_style(l.engine, Spanned<CslStyleSource>{*s, kDetachedSpan});
  };
  // Both citations go to the same note-style bibliography and differ in form: the plain one in
  // group 1 becomes a footnote, the prose one in group 3 stays in the text.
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
  // Other tests may have run generations already, so the counter is compared with its value before
  // the calls and not with a fixed number.
  uint64_t before = bibliography_works_generations();
  auto first = bibliography_works_memo(reader.engine, 5);
  // The request comes from another span, 6 instead of 5. The span must not be part of what the
  // cache compares, or this call would generate again.
  auto second = bibliography_works_memo(reader.engine, 6);
  EXPECT_EQ(bibliography_works_generations(), before + 1);
  EXPECT_EQ(first.get(), second.get());
  size_t records = 0;
  for (const RecordRef& r : reader.sink.records())
    if (r->type_id() == BibliographyIntrospection::kTypeId) ++records;
  // One generation still leaves two records, one for each request. They stay distinct because
  // records compare by span.
  EXPECT_EQ(records, 2u);

  EXPECT_EQ(BibliographyIntrospection(5).debug(), "BibliographyIntrospection(Span(5))");
  EXPECT_TRUE(BibliographyIntrospection(5).equal(BibliographyIntrospection(5)));
  EXPECT_FALSE(BibliographyIntrospection(5).equal(BibliographyIntrospection(6)));

  // No bibliography has this location, so the lookup returns an error with hints, where a plain
  // `at` on the map would throw.
  auto unknown = lookup_bibliography_references(*first, loc(4242), 3);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error()[0].message.str(), "bibliography could not be located");
  ASSERT_EQ(unknown.error()[0].hints.size(), 2u);
}

TEST_F(Works, TheRecordNotesOnlyAChangeBetweenTheLastTwoLayouts) {
  // Each call lays out its elements in the given order as a separate document, so the runs of a
  // history can differ in content.
  auto document = [&](std::vector<Value> elements) {
    testing::Layout layout;
    for (Value& e : elements) layout.place(std::move(e), 1);
    return layout.finish();
  };
  auto one = document({group(1, {cite("a", 2)})});
  auto two = document({group(1, {cite("a", 2)}), bib("x.bib", 8)});
  BibliographyIntrospection record(5);
  // Five runs whose only change falls between the fourth and the fifth, so the last two disagree
  // and the note is given.
  testing::History late({one, one, one, one, two});
  auto note = record.diagnose({}, late.runs);
  ASSERT_TRUE(note.has_value());
  EXPECT_EQ(note->message.str(), "citations and bibliographies did not stabilize");
  EXPECT_EQ(note->span, 5u);
  // The change lies between the first and second run and the last two are the same document, so
  // nothing is reported.
  testing::History early({one, two, two, two, two});
  EXPECT_FALSE(record.diagnose({}, early.runs).has_value());
}

TEST_F(Works, TheLabelLinksToTheFirstCitingGroupHiddenCitationsIncluded) {
  // The key c is cited twice: hidden in group 1 and visibly in group 3. The link must lead to
  // location 1, that of the group, and not to 2, the citation inside it.
  BibliographyWorks w = generate({group(1, {cite("c", 2, OptionalCitationForm{})}), group(3, {cite("c", 4)}),
                                  group(5, {cite("a", 6)}), bib("x.bib", 8)});
  const BibliographyReferences& refs = *w.references.at(loc(8));
  ASSERT_EQ(refs.entries.size(), 2u);
  std::vector<Location> first;
  for (const ReferenceEntry& e : refs.entries) {
    ASSERT_TRUE(e.prefix.has_value());
    std::vector<Location> to = links_in(*e.prefix);
    // Each label holds exactly one link, the one back to the text, so its first target is the only
    // one.
    ASSERT_EQ(to.size(), 1u);
    first.push_back(to[0]);
  }
  // ieee lists in citation order: c (first cited, hidden, in group 1), then a.
  EXPECT_EQ(listed(w, 8)[0].substr(0, 4), "[1] ");
  EXPECT_EQ(first, (std::vector<Location>{loc(1), loc(5)}));
}

TEST_F(Works, CitationsLinkOnlyIntoTheirOwnBibliography) {
  // The same key in two bibliographies: each citation links to the entry
  // of the bibliography it went to.
  BibliographyWorks w = generate({group(1, {cite("a", 2)}), bib("x.bib", 8), group(3, {cite("a", 4)}), bib("x.bib", 9)});
  // An entry's location is derived from its bibliography's location with a number, 1 for the first
  // entry. The same key therefore has different link targets in the two lists.
  EXPECT_EQ(links_in(*w.citations.at(loc(1))), (std::vector<Location>{location_variant(loc(8), 1)}));
  EXPECT_EQ(links_in(*w.citations.at(loc(3))), (std::vector<Location>{location_variant(loc(9), 1)}));
  EXPECT_EQ(w.references.at(loc(9))->entries[0].location, location_variant(loc(9), 1));
}

TEST_F(Works, EqualSupplementsAreOneLocator) {
  // A repeated cite with an equal locator is an ibid, with another one an
  // ibid with locator; the supplements are built apart, so only their
  // content makes them equal.
  constexpr std::string_view kPositions =
      R"(<style xmlns="http://purl.org/net/xbiblio/csl" version="1.0" class="in-text"><info><title>P</title><id>p</id></info>)"
      R"(<citation><layout><choose><if position="ibid-with-locator"><text value="ibid at "/><text variable="locator"/></if>)"
      R"(<else-if position="ibid"><text value="ibid"/></else-if><else><text value="first at "/><text variable="locator"/></else>)"
      R"(</choose></layout></citation><bibliography><layout><text variable="title"/></layout></bibliography></style>)";
  // The style is given as bytes, so the test needs no file for it.
  auto positions = [this, kPositions](BibliographyElem& e) {
    auto s = cast_value_to_style_source(Value::bytes(testing::bytes_of(kPositions)));
    e.style = *load_csl_style(l.engine, Spanned<CslStyleSource>{*s, kDetachedSpan});
  };
  auto at = [](std::string_view page) {
    return [page](CiteElem& c) { c.supplement = OptionalContent{ContentValue{supplement(page)}}; };
  };
  // The three citations come one after another with the same key. The second repeats "p. 5" and
  // prints just "ibid"; the third changes to "p. 6", so the first branch of the style matches and
  // prints the new locator.
  BibliographyWorks w = generate({group(1, {cite("a", 2, {}, at("p. 5"))}), group(3, {cite("a", 4, {}, at("p. 5"))}),
                                  group(5, {cite("a", 6, {}, at("p. 6"))}), bib("x.bib", 8, positions)});
  EXPECT_EQ(shown(w, 1), "first at p. 5");
  EXPECT_EQ(shown(w, 3), "ibid");
  EXPECT_EQ(shown(w, 5), "ibid at p. 6");
}

TEST_F(Works, ACitationsLanguagePicksItsLocale) {
  // The entry has no year, so the style prints its term for a missing date. That term differs
  // between languages and shows which locale was used.
  l.world.add("/z.bib", "@book{n, title = {Nuts}, author = {Nash, Ned}}\n");
  auto german = [](CiteElem& c) { c.lang = *cast_lang(Value::str(Str("de"))); };
  // The two groups differ only in the language of the citation, so a shared locale would make
  // their texts equal.
  BibliographyWorks w =
      generate({group(1, {cite("n", 2)}), group(3, {cite("n", 4, {}, german)}), bib("z.bib", 8, styled("apa"))});
  EXPECT_EQ(shown(w, 1), "(Nash, n.d.)");
  EXPECT_EQ(shown(w, 3), "(Nash, o.\u00a0J.)");
}

TEST_F(Works, TooLongUrlsFailAtTheBibliographyOrTheCitation) {
  // The part before the padding is 20 characters long, so the whole URL has 8001, one more than
  // the limit.
  std::string url = "https://example.org/" + std::string(8001 - 20, 'a');
  l.world.add("/long.bib", "@online{w, title = {Web}, author = {Webb, Wil}, year = 2020, url = {" + url + "}}\n");
  // The full form prints the whole reference in the text, URL included. The same URL thus fails
  // twice, once at the citation's span 2 and once at the bibliography's span 8.
  BibliographyWorks w = generate({group(1, {cite("w", 2, OptionalCitationForm{CitationForm::Full})}),
                                  bib("long.bib", 8, styled("apa"))});
  EXPECT_EQ(shown(w, 1), "error: URL is too long @2");
  const auto& refs = w.references.at(loc(8));
  // One bad entry makes the whole list an error, not just its own line.
  ASSERT_FALSE(refs.ok());
  EXPECT_EQ(refs.error()[0].message.str(), "URL is too long");
  EXPECT_EQ(refs.error()[0].span, 8u);
}

TEST_F(Works, ACacheHitReplaysWhatTheGenerationRecorded) {
  // The bibliography's `target` query leaves a record in the sink; a later
  // compile served from the cache must see it again.
  Value x = cite("a", 2);
  testing::Layout layout;
  Location placed = layout.place(x, 1);
  // As in the claiming test, the copy inside the group takes the placed location so that the
  // bibliography's target selects it.
  Value claimed = located(x, placed);
  claimed.set_span(2);
  layout.place(group(1, {claimed}), 1);
  layout.place(bib("x.bib", 8, [placed](BibliographyElem& e) { e.target = BibliographyTarget{Selector::location(placed)}; }), 1);
  auto doc = layout.finish();
  // Counts the two kinds of record apart, since one comes from the request itself and the other
  // from the target query made during the generation.
  auto records = [](const DiagnosticSink& sink) {
    size_t works = 0, queries = 0;
    for (const RecordRef& r : sink.records()) {
      if (r->type_id() == BibliographyIntrospection::kTypeId) ++works;
      if (r->type_id() == QueryIntrospection::kTypeId) ++queries;
    }
    return std::pair{works, queries};
  };
  testing::Reader first(*doc);
  first.engine.world = l.engine.world;
  uint64_t before = bibliography_works_generations();
  auto made = bibliography_works_memo(first.engine, 5);
  EXPECT_EQ(records(first.sink), (std::pair<size_t, size_t>{1, 1}));
  // A second reader has a fresh sink, so whatever is counted there must come from the second call.
  testing::Reader again(*doc);
  again.engine.world = l.engine.world;
  auto reused = bibliography_works_memo(again.engine, 5);
  // The counter shows that the second call did not generate, so no query ran for it. The query
  // record checked below can only have been replayed from the cache entry.
  EXPECT_EQ(bibliography_works_generations(), before + 1);
  EXPECT_EQ(made.get(), reused.get());
  EXPECT_EQ(records(again.sink), (std::pair<size_t, size_t>{1, 1}));
}

TEST(WorksHelpers, LocaleCodesVariantsAndStyleMessages) {
  Region us;
  us.code = {'U', 'S'};
  // Without a region the code is just the language; with one, the region follows after a hyphen.
  EXPECT_EQ(locale_code(Lang{}, std::nullopt), "en");
  EXPECT_EQ(locale_code(Lang{}, us), "en-US");
  Location base = loc(1);
  // Different numbers give different locations, and the same number gives the same one again.
  // Citations can therefore work out an entry's location by themselves and still hit the right
  // target.
  EXPECT_NE(location_variant(base, 1), location_variant(base, 2));
  EXPECT_EQ(location_variant(base, 1), location_variant(base, 1));
  // The default style is archive entry 46, so the message must show that entry's title rather than
  // its short name.
  EXPECT_EQ(csl_style_not_for_bibliographies_error(default_csl_style()).str(),
            "CSL style \"" + std::string(lw::csl::archive_title(46)) + "\" is not suitable for bibliographies");
}

}  // namespace orvel::library
