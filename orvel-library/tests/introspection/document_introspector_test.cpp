/*
 * Checks the answers of a document introspector: selector queries, label and key lookups, page
 * data, the builder's handling of tags, and the answer cache under several threads. Apart from the
 * tag test, each test builds the same twelve-element fixture and names elements by their position
 * in it; `positions` turns a match list back into those numbers, so expectations can be read off
 * the table in the fixture header. The threaded tests share one introspector and compare what each
 * thread saw.
 */
#include <gtest/gtest.h>

#include <thread>

#include "document_fixture.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/text/regex.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

using Positions = std::vector<size_t>;

Selector document_introspector_heading_sel() { return Selector::elem(&element_record<FixtureHeadingElem>()); }
Selector figure_sel() { return Selector::elem(&element_record<FixtureFigureElem>()); }
Selector block_sel() { return Selector::elem(&element_record<ContainerElem>()); }
Selector label_sel(std::string_view name) { return Selector::label(label_id(name)); }
// Filters on field 0, the only field a fixture heading declares. Levels 1 and 2 split the headings
// into positions 0, 8 and 6, 11.
Selector level(int64_t n) {
  return Selector::elem(&element_record<FixtureHeadingElem>(),
                        std::vector{FieldFilter{0, Value::integer(n)}});
}
Selector regex_sel() { return Selector::regex(*compile_regex("a+")); }

// Folds success into "ok", so one string comparison covers both the outcome and the message.
std::string error_text(const IntrospectResult<Value>& r) {
  return r.ok() ? "ok" : r.error().str();
}

}  // namespace

TEST(DocumentIntrospector, QueriesBySelector) {
  auto doc = build_fixture();
  ASSERT_EQ(doc->size(), 12u);
  struct Case {
    const char* what;
    Selector selector;
    Positions expected;
  };
  // The `or` case joins 0, 6, 8, 11 with 5, 8 and 0, 8; position 8 comes from all three parts but
  // is listed once. The inclusive flag of `before` and `after` matters only when the bound is
  // itself a match: `unit-end` at 7 is no heading, so both settings give 8, 11. A bound that
  // matches nothing leaves `before` unrestricted. `within` wants a proper ancestor, so the outer
  // block at 2 is left out while the inner one at 4 stays.
  const Case cases[] = {
      {"headings", document_introspector_heading_sel(), {0, 6, 8, 11}},
      {"field filter", level(1), {0, 8}},
      {"label filter", Selector::elem(&element_record<FixtureHeadingElem>(),
                                      std::vector{FieldFilter{kLabelFieldId,
                                                              Value::label(label_id("dup"))}}),
       {8}},
      {"location", Selector::location(at(3)), {3}},
      {"unknown location", Selector::location(loc(9)), {}},
      {"label", label_sel("intro"), {0}},
      {"label twice", label_sel("dup"), {5, 8}},
      {"unknown label", label_sel("nowhere"), {}},
      {"regex", regex_sel(), {}},
      {"capability", Selector::can(Capability::Locatable), {}},
      {"or sorts and drops duplicates", Selector::or_({document_introspector_heading_sel(), label_sel("dup"), level(1)}),
       {0, 5, 6, 8, 11}},
      {"empty or", Selector::or_({}), {}},
      {"and", Selector::and_({document_introspector_heading_sel(), label_sel("dup")}), {8}},
      {"and of disjoint", Selector::and_({document_introspector_heading_sel(), figure_sel()}), {}},
      {"and of one", Selector::and_({level(2)}), {6, 11}},
      {"empty and", Selector::and_({}), {}},
      {"before a non-match", Selector::before(document_introspector_heading_sel(), label_sel("unit-end"), true), {0, 6}},
      {"before inclusive", Selector::before(document_introspector_heading_sel(), Selector::location(at(8)), true),
       {0, 6, 8}},
      {"before exclusive", Selector::before(document_introspector_heading_sel(), Selector::location(at(8)), false),
       {0, 6}},
      {"before nothing", Selector::before(document_introspector_heading_sel(), label_sel("nowhere"), false),
       {0, 6, 8, 11}},
      {"after a non-match", Selector::after(document_introspector_heading_sel(), label_sel("unit-end"), true), {8, 11}},
      {"after a non-match exclusive", Selector::after(document_introspector_heading_sel(), label_sel("unit-end"), false),
       {8, 11}},
      {"after inclusive", Selector::after(document_introspector_heading_sel(), Selector::location(at(6)), true),
       {6, 8, 11}},
      {"after exclusive", Selector::after(document_introspector_heading_sel(), Selector::location(at(6)), false),
       {8, 11}},
      {"within nested ancestors", Selector::within(figure_sel(), block_sel()), {3, 5}},
      {"within never the ancestor itself", Selector::within(block_sel(), block_sel()), {4}},
      {"within the outer block", Selector::within(document_introspector_heading_sel(), block_sel()), {6}},
  };
  for (const Case& c : cases) {
    // The kept hash, asked before the answer itself, is the answer's own.
    const Hash128 kept = doc->query_hash(c.selector);
    const ContentMatches matches = doc->query(c.selector);
    EXPECT_EQ(positions(matches), c.expected) << c.what;
    EXPECT_EQ(kept, hash_content_matches(matches)) << c.what;
  }
}

TEST(DocumentIntrospector, FirstUniqueAndLabel) {
  auto doc = build_fixture();
  // A selector without matches gives an empty result here, while `query_unique` turns the same
  // case into an error.
  EXPECT_FALSE(doc->query_first(regex_sel()));
  EXPECT_FALSE(doc->query_first(Selector::can(Capability::Locatable)));
  // The wording follows the kind of selector: a location or a label gets a message of its own,
  // other selectors the general one.
  EXPECT_EQ(error_text(doc->query_unique(regex_sel())), "selector does not match any element");
  EXPECT_EQ(error_text(doc->query_unique(document_introspector_heading_sel())), "selector matches multiple elements");
  EXPECT_EQ(error_text(doc->query_unique(Selector::location(loc(9)))),
            "element does not exist in the document");
  EXPECT_EQ(error_text(doc->query_unique(label_sel("intro"))), "ok");

  // A label used twice: the label lookups fail, the first match answers.
  EXPECT_EQ(error_text(doc->query_label(label_id("dup"))),
            "label `<dup>` occurs multiple times in the document");
  EXPECT_EQ(error_text(doc->query_unique(label_sel("dup"))),
            "label `<dup>` occurs multiple times in the document");
  EXPECT_EQ(error_text(doc->query_label(label_id("nowhere"))),
            "label `<nowhere>` does not exist in the document");
  auto first = doc->query_first(label_sel("dup"));
  ASSERT_TRUE(first);
  EXPECT_EQ(*first->as_content().header->location, at(5));
  EXPECT_EQ(doc->label_count(label_id("dup")), 2u);
  EXPECT_EQ(doc->label_count(label_id("nowhere")), 0u);
  // Both elements labelled `dup`, 5 and 8, are listed: this query goes by element, not by distinct
  // label.
  EXPECT_EQ(positions(doc->query_labelled()), (Positions{0, 1, 5, 7, 8}));

  // The metadata's value comes back through its field.
  auto start = doc->query_label(label_id("unit-start"));
  ASSERT_TRUE(start.ok());
  const ContentRef c = start.value().as_content();
  EXPECT_EQ(repr_string(*c.elem->fields[0].get(*c.header)), "1");
}

TEST(DocumentIntrospector, CountsKeysPagesAndNumberings) {
  auto doc = build_fixture();
  EXPECT_EQ(doc->query_count_before(document_introspector_heading_sel(), at(8)), 3u);  // the element itself counts
  EXPECT_EQ(doc->query_count_before(document_introspector_heading_sel(), at(7)), 2u);  // a non-match: those before
  EXPECT_EQ(doc->query_count_before(document_introspector_heading_sel(), loc(9)), 4u);  // unknown: the total

  // Only positions 0 and 6 were closed with this key; the headings at 8 and 11 carry the other
  // one. An anchor that holds the key itself answers with itself, and a search that runs past the
  // end starts over from the first.
  EXPECT_EQ(doc->keyed_location(kHeadingKey, at(3)), at(6));  // the nearest after the anchor
  EXPECT_EQ(doc->keyed_location(kHeadingKey, at(0)), at(0));
  EXPECT_EQ(doc->keyed_location(kHeadingKey, at(10)), at(0));  // after all: the first
  EXPECT_EQ(doc->keyed_location(kHeadingKey, loc(9)), at(0));
  EXPECT_FALSE(doc->keyed_location(Hash128{1, 2}, at(0)));

  // Counts the three pages whose numbering was stored, although elements also lie on page 4.
  EXPECT_EQ(doc->pages(), 3u);
  EXPECT_EQ(doc->page(at(5)), 3u);
  EXPECT_FALSE(doc->page(loc(9)));
  // The fixture puts each element at 72pt across and 100pt plus 10pt per position down, so
  // position 2 lies at 120pt.
  EXPECT_EQ(std::get<PagedPosition>(doc->position(at(2))),
            (PagedPosition{2, 72 * kUnitsPerPt, 120 * kUnitsPerPt}));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(doc->position(loc(9))));

  ASSERT_TRUE(doc->page_numbering(at(0)));
  EXPECT_EQ(numbering_pattern_to_str(doc->page_numbering(at(0))->as_pattern()), "i.");
  EXPECT_FALSE(doc->page_numbering(at(2)));   // page 2 has none
  EXPECT_FALSE(doc->page_numbering(at(9)));   // page 4: past the stored pages
  EXPECT_FALSE(doc->page_numbering(loc(9)));  // unknown
  // The supplement stored for page 3 is a none value, yet it counts as present; page 4 has no
  // entry, so the result there is empty.
  EXPECT_TRUE(doc->page_supplement(at(5)));
  EXPECT_FALSE(doc->page_supplement(at(9)));
  EXPECT_FALSE(doc->document_of_location(at(0)));
  EXPECT_FALSE(doc->location_detail(at(0)));
  EXPECT_FALSE(doc->location_anchor(at(0)));
}

TEST(DocumentIntrospector, BuilderTakesTagsAndListsAnElementOnce) {
  DocumentIntrospector::Builder b;
  Value h = located(heading(1), at(0), "intro");
  Tag start{Tag::Kind::Start, true, false, h, {}, {}};
  Tag repeated = start;
  // Differs from `start` in its first flag, which keeps its element out of the document.
  Tag hidden{Tag::Kind::Start, false, false, located(heading(2), at(1)), {}, {}};
  // An end tag has no content: it names its element by location and brings the key under which
  // that element is found later.
  Tag end{Tag::Kind::End, true, false, {}, at(0), kHeadingKey};
  b.tag(start, PagedPosition{1, 0, 0});
  b.tag(hidden, PagedPosition{1, 0, 0});
  b.tag(repeated, PagedPosition{2, 0, 0});  // met again on the next page
  b.tag(end, PagedPosition{2, 0, 0});
  auto doc = b.finish();
  // One entry proves two things: the second start tag added no duplicate, and the hidden heading
  // at position 1 was not listed. The page stays 1, from the first time the element was met.
  EXPECT_EQ(positions(doc->query(document_introspector_heading_sel())), (Positions{0}));
  EXPECT_EQ(doc->page(at(0)), 1u);
  EXPECT_EQ(doc->keyed_location(kHeadingKey, at(0)), at(0));
  EXPECT_EQ(doc->label_count(label_id("intro")), 1u);
}

TEST(DocumentIntrospector, AnswersAreCachedAndShared) {
  auto doc = build_fixture();
  ContentMatches a = doc->query(document_introspector_heading_sel());
  ContentMatches b = doc->query(document_introspector_heading_sel());
  // Both lists are alive here, so equal addresses mean shared storage and not a second list with
  // the same contents.
  EXPECT_EQ(a.data(), b.data());  // one shared list
}

TEST(DocumentIntrospector, SharedBetweenThreads) {
  auto doc = build_fixture();
  const Selector selectors[] = {document_introspector_heading_sel(), Selector::within(figure_sel(), block_sel()),
                                Selector::or_({document_introspector_heading_sel(), label_sel("dup")}),
                                Selector::before(document_introspector_heading_sel(), label_sel("unit-end"), true)};
  // Sized before the threads start, so each thread writes only to its own slot and the outer
  // vector never moves.
  std::vector<std::vector<Positions>> seen(8);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round)
        for (const Selector& s : selectors) {
          Positions p = positions(doc->query(s));
          // Appending the count lets one comparison cover both kinds of answer.
          p.push_back(doc->query_count_before(s, at(8)));
          // Round 0 fills the thread's baseline and the later rounds are compared against it.
          if (round == 0) seen[t].push_back(p);
          else EXPECT_EQ(p, seen[t][&s - selectors]);
        }
    });
  for (auto& th : threads) th.join();
  // Read after the joins, with thread 0 as the reference for the others.
  for (size_t t = 1; t < 8; ++t) EXPECT_EQ(seen[t], seen[0]);
}

// More selectors than the answer cache has buckets, asked from several
// threads at once: each keeps its own answer, the first one filed.
TEST(DocumentIntrospector, ManySelectorsAnsweredApartBetweenThreads) {
  auto doc = build_fixture();
  constexpr size_t kSelectors = 1200;
  auto expected = [](size_t i) { return i < 12 ? Positions{i} : Positions{}; };
  // The first twelve selectors name real elements. The rest begin at `loc(1012)`, far from the
  // fixture's 100 to 111, so they must come back empty.
  auto selector = [](size_t i) { return Selector::location(i < 12 ? at(i) : loc(1000 + i)); };
  std::vector<std::vector<const Value*>> lists(4, std::vector<const Value*>(kSelectors));
  std::vector<std::thread> threads;
  for (size_t t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (size_t k = 0; k < kSelectors; ++k) {
        // 7 shares no factor with 1200, so every thread reaches each selector exactly once and
        // fills each slot. The offset starts the threads at 0, 300, 600 and 900.
        const size_t i = (k * 7 + t * 300) % kSelectors;  // each thread in its own order
        ContentMatches m = doc->query(selector(i));
        EXPECT_EQ(positions(m), expected(i)) << i;
        // An empty list has no meaningful address, so it is noted as null.
        lists[t][i] = m.empty() ? nullptr : m.data();
      }
    });
  for (auto& th : threads) th.join();
  for (size_t i = 0; i < kSelectors; ++i) {
    // Asking again must give the very list every thread received. Had two threads computed an
    // answer at once and each kept its own, the addresses would differ.
    ContentMatches again = doc->query(selector(i));
    for (size_t t = 0; t < 4; ++t) EXPECT_EQ(lists[t][i], again.empty() ? nullptr : again.data()) << i;
  }
}
