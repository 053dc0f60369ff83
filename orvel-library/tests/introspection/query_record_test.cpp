/*
 * Checks the record that a query leaves behind: when it warns, what the warning says, and what
 * makes two records the same. Small documents of headings are placed in a history of runs, and the
 * record repeats its query on them to compare the last two answers. The final test covers the
 * recording side, where one call both asks the tracked introspector and pushes a record into the
 * sink. The histories keep plain pointers, so the documents behind them must stay alive until
 * diagnose returns.
 */
#include <gtest/gtest.h>

#include "document_fixture.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/introspection/query_record.h"

using namespace orvel::library;
using namespace orvel::library::testing;
namespace utils = orvel::utils;

namespace {

constexpr SpanBits kQueryRecordHere = 0x0003000000000010ULL;
constexpr SpanBits kThere = 0x0003000000000030ULL;

Selector headings() { return Selector::elem(&element_record<FixtureHeadingElem>()); }

// A document of `n` level-1 headings.
Rc<DocumentIntrospector> with_headings(uint64_t n) {
  // The i-th heading has the same level, location and position in each document built here, so two
  // documents of equal count give equal answers and a different count is the one thing that
  // varies.
  DocumentIntrospector::Builder b;
  for (uint64_t i = 0; i < n; ++i) {
    b.start(located(heading(1), loc(500 + i)), PagedPosition{1, 0, double(i)});
    b.end(loc(500 + i), kHeadingKey);
  }
  b.page(std::nullopt, Value::none());
  return b.finish();
}

struct QueryRecordHistory {
  std::vector<Rc<DocumentIntrospector>> docs;
  IntrospectionHistory runs;
  // Expects five counts, read without a bounds check. Slot 0 is the empty introspector, so
  // counts[i] describes run i + 2, and counts[4] the final one.
  explicit QueryRecordHistory(std::vector<uint64_t> counts) {
    runs.runs[0] = &empty_introspector();
    for (size_t i = 0; i < 5; ++i) {
      docs.push_back(with_headings(counts[i]));
      runs.runs[i + 1] = docs.back().get();
    }
  }
};

Hash128 query_record_hash_of(const RecordedIntrospection& r) {
  utils::Hasher h;
  r.hash(h);
  return h.finish();
}

}  // namespace

TEST(QueryRecord, ExplainsOnlyWhenTheLastTwoDocumentsDiffer) {
  QueryIntrospection record(headings(), kQueryRecordHere);
  EXPECT_EQ(record.debug(), "QueryIntrospection(Elem(heading, None), Span(" +
                                std::to_string(kQueryRecordHere) + "))");
  // Earlier documents may differ: documents 4 and 5 agree, so nothing.
  EXPECT_FALSE(record.diagnose({}, QueryRecordHistory({3, 1, 4, 2, 2}).runs));

  auto counted = record.diagnose({}, QueryRecordHistory({1, 2, 3, 4, 5}).runs);
  ASSERT_TRUE(counted);
  EXPECT_EQ(counted->severity, Severity::Warning);
  EXPECT_EQ(counted->span, kQueryRecordHere);
  EXPECT_EQ(counted->message.view(), "number of heading elements did not stabilize");
  ASSERT_EQ(counted->hints.size(), 1u);
  // The numbers lag one behind the run names because run 1 is the empty introspector: counts 1 to
  // 5 appear as runs 2 to 5 and the final run.
  EXPECT_EQ(counted->hints[0].text.view(),
            "the following numbers of elements were observed:\n- run 1: 0\n- run 2: 1\n"
            "- run 3: 2\n- run 4: 3\n- run 5: 4\n- final: 5");

  // Same count, other elements: the query's answer changed all the same.
  QueryRecordHistory moved({1, 1, 1, 1, 1});
  Rc<DocumentIntrospector> elsewhere = [] {
    DocumentIntrospector::Builder b;
    b.start(located(heading(2), loc(900)), PagedPosition{1, 0, 0});
    b.end(loc(900), kHeadingKey);
    b.page(std::nullopt, Value::none());
    return b.finish();
  }();
  // Replaces the final document by one with a single level-2 heading at another location. Both of
  // the last runs count 1, so the warning has to speak of the query instead of the number. The
  // local elsewhere keeps the new document alive.
  moved.runs.runs[5] = elsewhere.get();
  auto changed = record.diagnose({}, moved.runs);
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->message.view(), "query for heading elements did not stabilize");
}

TEST(QueryRecord, TheSpanIsPartOfTheIdentity) {
  QueryIntrospection here(headings(), kQueryRecordHere), again(headings(), kQueryRecordHere), there(headings(), kThere);
  QueryIntrospection labels(Selector::label(label_id("intro")), kQueryRecordHere);
  EXPECT_TRUE(here.equal(again));
  EXPECT_EQ(query_record_hash_of(here), query_record_hash_of(again));
  // The first differs from here in its span, the second in its selector.
  for (const QueryIntrospection* other : {&there, &labels}) {
    EXPECT_FALSE(here.equal(*other));
    EXPECT_NE(query_record_hash_of(here), query_record_hash_of(*other));
  }
  // The last two runs count 0 and 2, so both records warn, each at its own span; merging them
  // would lose one of the two places.
  QueryRecordHistory h({0, 0, 0, 0, 2});
  auto a = here.diagnose({}, h.runs), b = there.diagnose({}, h.runs);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->span, kQueryRecordHere);
  EXPECT_EQ(b->span, kThere);
}

TEST(QueryRecord, RecordedQueriesAskTheTrackedIntrospectorAndExplainWithoutRecording) {
  auto doc = with_headings(2);
  // The recorder collects the questions put to the tracked introspector, while the sink collects
  // the records. The two are counted separately below because they treat repeats differently.
  TrackedIntrospector::Recorder recorder(nullptr);
  TrackedIntrospector tracked(*doc, nullptr, &recorder);
  DiagnosticSink sink;
  utils::TrackedMut<DiagnosticSink> tracked_sink(sink);
  EngineContext engine;
  engine.introspector = &tracked;
  engine.sink = &tracked_sink;

  EXPECT_EQ(query_recorded(engine, headings(), kQueryRecordHere).size(), 2u);
  EXPECT_EQ(query_recorded(engine, headings(), kThere).size(), 2u);
  // One question (asked twice), two records.
  ASSERT_EQ(sink.records().size(), 2u);
  EXPECT_EQ(sink.records()[0]->type_id(), QueryIntrospection::kTypeId);
  // The selectors are the same, so the spans alone keep the two records apart.
  EXPECT_FALSE(sink.records()[0]->equal(*sink.records()[1]));

  QueryRecordHistory h({0, 1, 2, 3, 4});
  // Answers come from the history passed in, whose last two runs count 3 and 4, and not from the
  // engine's introspector.
  EXPECT_TRUE(sink.records()[0]->diagnose({}, h.runs));
  auto asked = recorder.take();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].call.op, IntrospectorOp::Query);
}
