/*
 * Checks the records that explain why a layout did not settle: those for pages, positions, page
 * numberings, unique queries and links. The location methods are called first, to show that each
 * answer comes with a record in the sink, also when a memoized caller skips its body. The records
 * are then run against histories of six introspectors, the empty one followed by five documents,
 * where the last two decide whether there is a warning and all six appear in its hint. Selector
 * wording and relative document addresses are tested at the end.
 */
#include <gtest/gtest.h>

#include "document_fixture.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/introspection/link_records.h"
#include "orvel-library/introspection/location_records.h"
#include "orvel-library/introspection/location_value.h"
#include "orvel-library/introspection/query_unique_record.h"
#include "orvel-library/model/link.h"

using namespace orvel::library;
using namespace orvel::library::testing;
namespace utils = orvel::utils;

namespace {

constexpr SpanBits kRecordsCallSpan = 0x0003000000000010ULL;
constexpr SpanBits kHeadingSpan = 0x0003000000000020ULL;
const Location kRecordsHere = loc(42);

Value with_span(Value c, SpanBits span) {
  // The header and element are taken over and only the span is replaced, which gives the heading a
  // known place for the "created here" hint to point at.
  return Value::content(c.content_header(), c.as_content().elem, span);
}

// A one-element document: a heading at kHere on `page` at (x, y) points,
// under the page's numbering.
Rc<DocumentIntrospector> one_heading(uint64_t page, double x = 0, double y = 0,
                                     std::optional<Numbering> numbering = std::nullopt,
                                     std::optional<std::string_view> label = std::nullopt) {
  DocumentIntrospector::Builder b;
  // Coordinates are given in points and stored in the layout's own unit, hence the factor. Passing
  // 72 and 100 here comes back as 72pt and 100pt in the tests below.
  b.start(with_span(located(heading(1), kRecordsHere, label), kHeadingSpan),
          PagedPosition{page, x * kUnitsPerPt, y * kUnitsPerPt});
  b.end(kRecordsHere, kHeadingKey);
  // Registers each page up to the heading's own, and gives the numbering to that last page alone.
  // For page 2, page 1 gets none and page 2 the numbering, so a lookup that picked the wrong page
  // would answer none.
  for (uint64_t p = 1; p <= page; ++p)
    b.page(p == page ? numbering : std::nullopt, Value::none());
  return b.finish();
}
// No elements and no pages, for runs in which the heading does not exist.
Rc<DocumentIntrospector> nothing() { return DocumentIntrospector::Builder().finish(); }

// The empty introspector first, then five documents.
struct RecordsHistory {
  // Owns the documents that runs points into, so a RecordsHistory has to outlive each diagnose
  // call that uses it.
  std::vector<Rc<DocumentIntrospector>> docs;
  IntrospectionHistory runs;
  explicit RecordsHistory(std::vector<Rc<DocumentIntrospector>> five) : docs(std::move(five)) {
    runs.runs[0] = &empty_introspector();
    // Reads the member docs, since the parameter was moved from in the initializer. Exactly five
    // documents are expected: fewer would read past the end, and more would be left out of the
    // history.
    for (size_t i = 0; i < 5; ++i) runs.runs[i + 1] = docs[i].get();
  }
};

std::vector<std::string> hint_texts(const Diagnostic& d) {
  std::vector<std::string> out;
  for (const auto& h : d.hints) out.push_back(h.text.str());
  return out;
}

Args self_args(Value self) {
  Args a(kRecordsCallSpan, {});
  // A method receives its location as the first positional argument, so calling it as a plain
  // function means putting the receiver here.
  a.items.push_back(Arg{std::nullopt, std::move(self), 5, 5});
  return a;
}

}  // namespace

TEST(LocationMethods, FirstAttemptAndLaterNumbering) {
  DiagnosticSink sink;
  utils::TrackedMut<DiagnosticSink> tracked_sink(sink);
  EngineContext engine;
  engine.sink = &tracked_sink;
  CallContext context;
  // The engine is captured by reference, so the introspector set further down takes effect for the
  // same lambda.
  auto call = [&](const FunctionRecord& f) {
    return call_func(Value::func_native(&f), engine, context, self_args(location_value(kRecordsHere)));
  };
  // Outside any compilation the empty introspector answers.
  EXPECT_EQ(repr_string(*call(location_page_record())), "1");
  EXPECT_EQ(repr_string(*call(location_position_record())), "(page: 1, x: 0pt, y: 0pt)");
  EXPECT_EQ(repr_string(*call(location_page_numbering_record())), "none");
  // Records follow call order: page, position, numbering. They are left even though the empty
  // introspector gave the answers, because a real document may answer differently.
  ASSERT_EQ(sink.records().size(), 3u);  // each call leaves its record
  EXPECT_EQ(sink.records()[0]->type_id(), PageIntrospection::kTypeId);
  EXPECT_EQ(sink.records()[2]->type_id(), PageNumberingIntrospection::kTypeId);

  // Two pages with a numbering on the second. The answers 2, 72pt, 100pt and "i." all differ from
  // the defaults above, so none of them can come from the empty introspector by accident.
  auto doc = one_heading(2, 72, 100, Numbering::pattern(pattern(NumberingKind::LowerRoman, ".")));
  TrackedIntrospector tracked(*doc);
  engine.introspector = &tracked;
  EXPECT_EQ(repr_string(*call(location_page_record())), "2");
  EXPECT_EQ(repr_string(*call(location_position_record())), "(page: 2, x: 72pt, y: 100pt)");
  EXPECT_EQ(repr_string(*call(location_page_numbering_record())), "\"i.\"");

  // The receiver must be a location; nothing else is taken.
  auto wrong = call_func(Value::func_native(&location_page_record()), engine, context,
                         self_args(Value::integer(1)));
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error()[0].message.view(), "expected location, found integer");
  Args extra = self_args(location_value(kRecordsHere));
  // The receiver is valid this time, so the error can come only from the leftover argument.
  extra.items.push_back(Arg{std::nullopt, Value::integer(1), 6, 6});
  auto more = call_func(Value::func_native(&location_page_record()), engine, context,
                        std::move(extra));
  ASSERT_FALSE(more.ok());
  EXPECT_EQ(more.error()[0].message.view(), "unexpected argument");
}

TEST(LocationMethods, NumberingFunctionsAnswerThemselves) {
  Value f = Value::func_native(&location_page_record());
  auto doc = one_heading(1, 0, 0, Numbering::func(f));
  // The numbering is returned as the function itself instead of being applied to the page. Which
  // function is used does not matter, since it is compared and not called.
  EXPECT_TRUE(value_equal(numbering_to_value(doc->page_numbering(kRecordsHere)), f));
}

TEST(LocationMethods, MemoizedCallerPushesItsRecordAgainOnAHit) {
  auto doc = one_heading(3);
  // The template names the tracked argument types, so the cache can keep what the body asked of
  // the document and what it pushed into the sink along with the result.
  static utils::MemoCache<uint64_t, TrackedIntrospector, utils::TrackedMut<DiagnosticSink>> cache(
      "test-location-page");
  int runs = 0;
  auto page = [&](DiagnosticSink& sink) {
    utils::TrackedMut<DiagnosticSink> tracked_sink(sink);
    return utils::memoized(
        cache, Hash128{3, 3},
        [&](TrackedIntrospector t, utils::TrackedMut<DiagnosticSink> s) {
          // Counts real executions of the body; a call answered from the cache leaves it
          // unchanged.
          ++runs;
          EngineContext inner;
          // The body must use the t and s it is handed, not the outer document and sink. Questions
          // or records that went around them would be unknown to the cache and could not be
          // checked or repeated on a hit.
          inner.introspector = &t;
          inner.sink = &s;
          return location_page_recorded(inner, kRecordsHere, kRecordsCallSpan);
        },
        TrackedIntrospector(*doc), tracked_sink);
  };
  DiagnosticSink first, second;
  EXPECT_EQ(page(first), 3u);
  EXPECT_EQ(page(second), 3u);
  // Both calls use the same key and document, so the second is a hit. Its sink still holds the
  // record, which shows that the push was repeated without running the body.
  EXPECT_EQ(runs, 1);
  ASSERT_EQ(second.records().size(), 1u);
  EXPECT_EQ(second.records()[0]->debug(),
            "PageIntrospection(" + debug_location(kRecordsHere) + ", Span(" + std::to_string(kRecordsCallSpan) +
                "))");
}

TEST(LocationRecords, PageThatMovedBetweenTheLastTwoRuns) {
  // With the empty introspector in front, the pages observed are 1, 1, 2, 2, 2, 3. Run 5 and the
  // final run differ, which is what triggers the warning.
  RecordsHistory h({one_heading(1), one_heading(2), one_heading(2), one_heading(2), one_heading(3)});
  auto d = PageIntrospection(kRecordsHere, kRecordsCallSpan).diagnose({}, h.runs);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->severity, Severity::Warning);
  EXPECT_EQ(d->span, kRecordsCallSpan);
  EXPECT_EQ(d->message.view(), "page number of the heading did not stabilize");
  ASSERT_EQ(d->hints.size(), 2u);
  EXPECT_EQ(d->hints[0].text.view(), "heading was created here");
  EXPECT_EQ(d->hints[0].span, kHeadingSpan);
  // Run 1 reads page 1 although no document exists yet: that is the empty introspector's default
  // answer.
  EXPECT_EQ(d->hints[1].text.view(),
            "the following page numbers were observed:\n- run 1: page 1\n- run 2: page 1\n"
            "- run 3: page 2\n- run 4: page 2\n- run 5: page 2\n- final: page 3");
  // The list of observations belongs to no place in the source, unlike the hint before it.
  EXPECT_EQ(d->hints[1].span, kDetachedSpan);
}

TEST(LocationRecords, PositionsNumberingsAndVanishedElements) {
  // The fourth document is run 5 and the fifth the final run, so the deciding pair is (10pt, 20pt)
  // on page 1 against (72pt, 100pt) on page 2.
  RecordsHistory moved({one_heading(1), one_heading(1), one_heading(1), one_heading(1, 10, 20),
                 one_heading(2, 72, 100)});
  auto pos = PositionIntrospection(kRecordsHere, kRecordsCallSpan).diagnose({}, moved.runs);
  ASSERT_TRUE(pos);
  EXPECT_EQ(pos->message.view(), "heading position did not stabilize");
  // Index 1, because the "created here" hint comes first as long as the final run still has the
  // heading.
  EXPECT_EQ(hint_texts(*pos)[1],
            "the following positions were observed:\n- run 1: page 1 at (0pt, 0pt)\n"
            "- run 2: page 1 at (0pt, 0pt)\n- run 3: page 1 at (0pt, 0pt)\n"
            "- run 4: page 1 at (0pt, 0pt)\n- run 5: page 1 at (10pt, 20pt)\n"
            "- final: page 2 at (72pt, 100pt)");

  auto roman = Numbering::pattern(pattern(NumberingKind::LowerRoman, ""));
  // The heading stays at the same place in all five documents; the final page's numbering is the
  // one change, so this record must warn without any movement.
  RecordsHistory renumbered(
      {one_heading(1), one_heading(1), one_heading(1), one_heading(1), one_heading(1, 0, 0, roman)});
  auto num = PageNumberingIntrospection(kRecordsHere, kRecordsCallSpan).diagnose({}, renumbered.runs);
  ASSERT_TRUE(num);
  EXPECT_EQ(num->message.view(),
            "numbering of the page on which the heading is located did not stabilize");
  EXPECT_EQ(hint_texts(*num)[1],
            "the following numberings were observed:\n- run 1: `none`\n- run 2: `none`\n"
            "- run 3: `none`\n- run 4: `none`\n- run 5: `none`\n- final: `\"i\"`");

  // Gone from the final run: "element", and no created-here hint.
  RecordsHistory gone({one_heading(1), one_heading(1), one_heading(1), one_heading(2), nothing()});
  auto lost = PageIntrospection(kRecordsHere, kRecordsCallSpan).diagnose({}, gone.runs);
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->message.view(), "page number of the element did not stabilize");
  // The kind and span of the element are looked up in the final run. With the heading gone, the
  // message falls back to a general word and the list of pages is the one hint left.
  EXPECT_EQ(lost->hints.size(), 1u);

  // Runs 5 and final agree: no warning, whatever came before.
  RecordsHistory settled({one_heading(3), one_heading(1), one_heading(2), one_heading(2), one_heading(2)});
  EXPECT_FALSE(PageIntrospection(kRecordsHere, kRecordsCallSpan).diagnose({}, settled.runs));
}

TEST(LocationRecords, EqualityAndHashing) {
  auto hash_of = [](const RecordedIntrospection& r) {
    Hasher h;
    r.hash(h);
    return h.finish();
  };
  PageIntrospection a(kRecordsHere, kRecordsCallSpan), b(kRecordsHere, kRecordsCallSpan), other_span(kRecordsHere, kRecordsCallSpan + 1);
  PositionIntrospection same_fields(kRecordsHere, kRecordsCallSpan);
  EXPECT_TRUE(a.equal(b));
  EXPECT_FALSE(a.equal(other_span));
  // Location and span are identical here, so the record type itself has to take part in equality,
  // and in the hash checked below. Otherwise a position record could be taken for a page record
  // and one warning lost.
  EXPECT_FALSE(a.equal(same_fields));  // another record type
  EXPECT_EQ(hash_of(a), hash_of(b));
  EXPECT_NE(hash_of(a), hash_of(same_fields));
}

TEST(SelectorDescriptions, WordsAndChanges) {
  Selector headings = Selector::elem(&element_record<FixtureHeadingElem>());
  Selector filtered =
      Selector::elem(&element_record<FixtureHeadingElem>(), std::vector{FieldFilter{0, Value::integer(1)}});
  // The second argument is the noun to use, so the caller chooses singular or plural. A field
  // filter adds "matching", and a selector with no wording of its own is printed as code.
  EXPECT_EQ(describe_selector_matches(headings, "element"), "heading element");
  EXPECT_EQ(describe_selector_matches(filtered, "element"), "matching heading element");
  EXPECT_EQ(describe_selector_matches(Selector::label(label_id("intro")), "elements"),
            "elements labelled `<intro>`");
  EXPECT_EQ(describe_selector_matches(Selector::or_({headings}), "elements"),
            "elements matching `selector.or(heading)`");

  // Returns a diagnostic, not an optional one, even though the last two entries agree. Deciding
  // whether there is anything to report is up to the caller.
  Diagnostic same = describe_introspection_change(kRecordsCallSpan, "number of heading elements",
                                                  {0, 1, 2, 3, 3, 3});
  EXPECT_EQ(same.message.view(), "number of heading elements did not stabilize");
  EXPECT_TRUE(same.hints.empty());

  std::array<ContentMatches, kHistoryRuns> lists;
  auto doc = build_fixture();
  // The other five lists stay empty, so the last two runs count 0 and 4 and the warning speaks of
  // the number.
  lists[5] = doc->query(headings);
  Diagnostic count = describe_query_change(headings, kRecordsCallSpan, lists);
  EXPECT_EQ(count.message.view(), "number of heading elements did not stabilize");
  EXPECT_EQ(hint_texts(count)[0],
            "the following numbers of elements were observed:\n- run 1: 0\n- run 2: 0\n"
            "- run 3: 0\n- run 4: 0\n- run 5: 0\n- final: 4");
  // With 4 elements in both of the last lists the counts no longer differ, so the wording switches
  // to the query. The function picks the wording and does not check that the lists really differ.
  lists[4] = lists[5];
  EXPECT_EQ(describe_query_change(headings, kRecordsCallSpan, lists).message.view(),
            "query for heading elements did not stabilize");
}

TEST(QueryUniqueRecord, LabelOnlyTheFinalRunKnows) {
  // Runs 1 to 5 find nothing and the final run finds one, so the deciding counts are 0 and 1.
  RecordsHistory h({nothing(), nothing(), nothing(), nothing(), one_heading(1, 0, 0, {}, "intro")});
  QueryUniqueIntrospection record(Selector::label(label_id("intro")), kRecordsCallSpan);
  auto d = record.diagnose({}, h.runs);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->message.view(),
            "query for a unique element labelled `<intro>` did not stabilize");
  // The counts are the first hint, as a unique query gives no "created here" hint in front of
  // them.
  EXPECT_EQ(hint_texts(*d)[0],
            "the following numbers of elements were observed:\n- run 1: 0\n- run 2: 0\n"
            "- run 3: 0\n- run 4: 0\n- run 5: 0\n- final: 1");
}

TEST(QueryLabelRecord, ALabelFoundOnlyInTheFinalRunWarnsWithTheCounts) {
  RecordsHistory late({nothing(), nothing(), nothing(), nothing(), one_heading(1, 0, 0, {}, "intro")});
  // Built from a label instead of a selector, but expected to give the same message and counts as
  // the selector record above.
  QueryLabelIntrospection record(label_id("intro"), kRecordsCallSpan);
  auto d = record.diagnose({}, late.runs);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->span, kRecordsCallSpan);
  EXPECT_EQ(d->message.view(), "query for a unique element labelled `<intro>` did not stabilize");
  EXPECT_EQ(hint_texts(*d)[0],
            "the following numbers of elements were observed:\n- run 1: 0\n- run 2: 0\n"
            "- run 3: 0\n- run 4: 0\n- run 5: 0\n- final: 1");
  // Found in the last two runs: settled, whatever the earlier runs saw.
  RecordsHistory settled({nothing(), nothing(), nothing(), one_heading(1, 0, 0, {}, "intro"),
                   one_heading(1, 0, 0, {}, "intro")});
  EXPECT_FALSE(record.diagnose({}, settled.runs));
}

TEST(LinkRecords, AnchorsAndPathsOfAPagedDocumentConverge) {
  // The heading moves from page 1 to page 2 between the last two runs, which would make a page
  // record warn. Link anchors and paths do not depend on the page, so these two stay silent.
  RecordsHistory h({one_heading(1), one_heading(1), one_heading(1), one_heading(1), one_heading(2)});
  EXPECT_FALSE(LinkAnchorIntrospection(kRecordsHere, kRecordsCallSpan).diagnose({}, h.runs));
  EXPECT_FALSE(PathIntrospection(kRecordsHere, kRecordsCallSpan).diagnose({}, h.runs));
  EXPECT_EQ(LinkAnchorIntrospection(kRecordsHere, kRecordsCallSpan).debug(),
            "LinkAnchorIntrospection(" + debug_location(kRecordsHere) + ", Span(" +
                std::to_string(kRecordsCallSpan) + "))");
}

TEST(RelativeDocumentUrl, PathsAndAnchors) {
  struct Case {
    LinkDestination to;
    const char* expected;
  };
  // Each link holds the containing document, the target and the anchor. The path starts from the
  // containing document's directory: from /a/b/c to /a/x.html it climbs two levels, giving
  // ../../x.html. Paths are percent-encoded byte by byte, so a space becomes %20 and the two bytes
  // of an accented letter %C3%A9, while the anchor is kept as it is. An empty anchor adds nothing
  // to another document's path, but a link within the same document still needs its "#".
  const Case cases[] = {
      {OtherDocumentLink{"/a/b/page.html", "/a/c/other.html", ""}, "../c/other.html"},
      {OtherDocumentLink{"/a/b/page.html", "/a/c/other.html", "x"}, "../c/other.html#x"},
      {OtherDocumentLink{"/index.html", "/docs/x y.html", ""}, "docs/x%20y.html"},
      {OtherDocumentLink{"/a/page.html", "/a/page.html", ""}, "page.html"},
      {OtherDocumentLink{"/a/b/c/page.html", "/a/x.html", ""}, "../../x.html"},
      {OtherDocumentLink{"/a/b/page.html", "/a", ""}, ".."},
      {OtherDocumentLink{"/index.html", "/caf\xC3\xA9.html", "s\xC3\xA9"}, "caf%C3%A9.html#s\xC3\xA9"},
      {SameDocumentLink{"top"}, "#top"},
      {SameDocumentLink{""}, "#"},
  };
  for (const Case& c : cases) {
    auto url = relative_document_url(c.to);
    // Stops the test at a failed case, since the next line reads the result; the expected text
    // tells which case it was.
    ASSERT_TRUE(url.ok()) << c.expected;
    EXPECT_EQ(*url, c.expected);
  }
  // A containing path of "/" names no document, so there is no directory to start from and an
  // error is returned instead of a guessed path.
  auto root = relative_document_url(OtherDocumentLink{"/", "/a.html", ""});
  ASSERT_FALSE(root.ok());
  EXPECT_EQ(root.error().view(), "containing document has invalid path");
}
