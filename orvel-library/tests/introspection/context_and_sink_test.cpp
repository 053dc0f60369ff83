/*
 * Puts the introspection queries, the call context and the diagnostic sink through their paces,
 * first directly and then through tracked wrappers. A tracked call forwards to the real object and
 * leaves its question and a hash of the answer with a recorder; memoized work is reused only while
 * asking again gives the same hashes. Writes to a sink take a similar path, since a cache hit
 * repeats the recorded writes into the caller's sink. An engine context ties the two together by
 * pointing at a tracked introspector and a tracked sink.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document_fixture.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/introspection/query_unique_record.h"

using namespace orvel::library;
using namespace orvel::library::testing;
namespace utils = orvel::utils;

namespace {

// The sink tests add an offset to this span when they need warnings that count as different,
// because the span is part of what identifies a warning.
constexpr SpanBits kContextAndSinkSpan = 0x0007000000000040ULL;

Selector context_and_sink_heading_sel() { return Selector::elem(&element_record<FixtureHeadingElem>()); }

// Iterating a hinted message gives the message first and its hints after it, so a single
// comparison covers both wording and order.
std::vector<std::string> texts(const HintedMessage& m) {
  std::vector<std::string> out;
  for (const Str& s : m) out.push_back(s.str());
  return out;
}

// Without a length the message ends at its first zero byte, as any C string does. A caller whose
// text holds zero bytes must pass the length, or those bytes are lost before the sink sees them.
Diagnostic warning(SpanBits span, const char* message, const char* hint = nullptr,
                   size_t length = std::string::npos) {
  Diagnostic d;
  d.severity = Severity::Warning;
  d.span = span;
  d.message = length == std::string::npos ? Str(message) : Str(std::string_view(message, length));
  if (hint) d.hints.push_back(DiagnosticHint{kDetachedSpan, 0, Str(hint)});
  return d;
}

}  // namespace

TEST(EmptyIntrospector, KnowsNothing) {
  const Introspector& empty = empty_introspector();
  EXPECT_TRUE(empty.query(context_and_sink_heading_sel()).empty());
  EXPECT_FALSE(empty.query_first(context_and_sink_heading_sel()));
  // The two lookups that promise exactly one element fail with an error, while the other questions
  // answer with an empty list, zero or no value.
  EXPECT_EQ(empty.query_unique(context_and_sink_heading_sel()).error().view(), "selector does not match any element");
  EXPECT_EQ(empty.query_label(label_id("intro")).error().view(),
            "label `<intro>` does not exist in the document");
  EXPECT_EQ(empty.query_count_before(context_and_sink_heading_sel(), at(0)), 0u);
  EXPECT_EQ(empty.pages(), 0u);
  EXPECT_FALSE(empty.page(at(0)));
  EXPECT_FALSE(empty.page_numbering(at(0)));
  EXPECT_FALSE(empty.keyed_location(kHeadingKey, at(0)));
}

TEST(TrackedIntrospector, RecordsCallNumbersAndRevalidatesMemoizedWork) {
  auto doc = build_fixture();
  // What a memoized body asked, in order.
  TrackedIntrospector::Recorder recorder(nullptr);
  TrackedIntrospector tracked(*doc, nullptr, &recorder);
  EXPECT_EQ(introspector_query_tracked(tracked, context_and_sink_heading_sel()).size(), 4u);
  EXPECT_EQ(introspector_page_tracked(tracked, at(5)), 3u);
  introspector_page_tracked(tracked, at(5));  // the same question is kept once
  // Taking the list also empties the recorder, which is why the keyed lookup further down stands
  // alone in its own list.
  auto asked = recorder.take();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(call_number(asked[0].call.op), 11u);
  EXPECT_EQ(call_number(asked[1].call.op), 20u);
  // The stored answer equals the hash got by putting the same call to the same document again.
  // This comparison decides whether memoized work still holds.
  EXPECT_EQ(asked[1].answer, introspector_answer_hash(*doc, asked[1].call));
  // The empty introspector answers the page differently, so work that asked
  // it is not reused there.
  EXPECT_NE(asked[1].answer, introspector_answer_hash(empty_introspector(), asked[1].call));
  // A keyed lookup (what measured elements ask) is call 18, with its key,
  // its base and the hash of the location found.
  EXPECT_EQ(introspector_keyed_location_tracked(tracked, kHeadingKey, at(3)), at(6));
  auto keyed = recorder.take();
  ASSERT_EQ(keyed.size(), 1u);
  EXPECT_EQ(call_number(keyed[0].call.op), 18u);
  EXPECT_EQ(keyed[0].call.key, kHeadingKey);
  EXPECT_EQ(keyed[0].call.location, at(3));
  EXPECT_EQ(keyed[0].answer, introspector_answer_hash(*doc, keyed[0].call));
  EXPECT_NE(keyed[0].answer, introspector_answer_hash(empty_introspector(), keyed[0].call));

  static orvel::utils::MemoCache<uint64_t, TrackedIntrospector> cache("test-pages");
  int runs = 0;
  // The key is the same on each call, so only the answers recorded from the introspector can tell
  // one stored result from another.
  auto count = [&](const Introspector& in) {
    return orvel::utils::memoized(
        cache, Hash128{1, 1},
        [&](TrackedIntrospector t) {
          // The body must ask through its parameter, not through the captured introspector. A
          // question that bypasses the tracked wrapper is not recorded, and the cache could not
          // notice a changed answer.
          ++runs;
          return introspector_query_count_before_tracked(t, context_and_sink_heading_sel(), at(8));
        },
        TrackedIntrospector(in));
  };
  EXPECT_EQ(count(*doc), 3u);
  EXPECT_EQ(count(*build_fixture()), 3u);  // another document, the same answer
  EXPECT_EQ(runs, 1);
  // The stored run recorded a count of 3 and the empty introspector answers 0, so the entry does
  // not match and the body runs a second time.
  EXPECT_EQ(count(empty_introspector()), 0u);
  EXPECT_EQ(runs, 2);
}

// Stored work is reused when its questions' answer hashes match, so two
// answers to one question must never share a hash.
TEST(TrackedIntrospector, CountAndLocationAnswerHashesAreOneToOne) {
  // Each inner list holds possible answers to one question, and only those are compared with each
  // other. The counts include values above 32 bits, so a hash that dropped the upper half would
  // make 0 and 1 << 32 collide. A default location is set against no location at all.
  const std::vector<std::vector<Hash128>> answers = {
      {hash_count(0), hash_count(1), hash_count(2), hash_count(uint64_t{1} << 32),
       hash_count(~uint64_t{0})},
      {hash_optional_location(std::nullopt), hash_optional_location(Location{}),
       hash_optional_location(at(0)), hash_optional_location(at(1))},
  };
  // Starting j after i compares each pair once: ten pairs for the five counts and six for the four
  // locations.
  for (const std::vector<Hash128>& list : answers)
    for (size_t i = 0; i < list.size(); ++i)
      for (size_t j = i + 1; j < list.size(); ++j) EXPECT_NE(list[i], list[j]) << i << ", " << j;
}

TEST(CallContext, MissingContextAndIntrospection) {
  CallContext none;
  auto where = context_location(none);
  ASSERT_FALSE(where.ok());
  EXPECT_EQ(texts(where.error()),
            (std::vector<std::string>{
                "can only be used when context is known",
                "try wrapping this in a `context` expression",
                "the `context` expression should wrap everything that depends on this function"}));
  // Introspection asks for less than a location does: this context has neither location nor styles
  // and fails, while styles alone are enough further down.
  EXPECT_FALSE(context_introspect(none).ok());

  Styles list;
  CallContext styled{std::nullopt, StyleChain(list)};
  EXPECT_FALSE(context_location(styled).ok());  // styles alone do not place a call
  EXPECT_TRUE(context_introspect(styled).ok());
  CallContext placed{at(3), std::nullopt};
  EXPECT_EQ(*context_location(placed), at(3));

  // A memoized caller records the question with its answer.
  utils::Tracked<CallContext>::Recorder recorder(nullptr);
  utils::Tracked<CallContext> tracked(placed, nullptr, &recorder);
  EXPECT_TRUE(context_location_tracked(tracked).ok());
  auto asked = recorder.take();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].call, CallContextQuestion::Location);
  // One context has a location and the other has none, so their hashes must differ; otherwise work
  // done at a known place could be reused where no place is known.
  EXPECT_NE(asked[0].answer, hash_call_context_answer(none, CallContextQuestion::Location));
}

TEST(LocatableSelectorResolve, LocationsLabelsAndFailures) {
  auto doc = build_fixture();
  TrackedIntrospector tracked(*doc);
  DiagnosticSink sink;
  utils::TrackedMut<DiagnosticSink> tracked_sink(sink);
  // The engine context keeps plain pointers, so the tracked introspector and the tracked sink have
  // to outlive each call that uses it.
  EngineContext engine;
  engine.introspector = &tracked;
  engine.sink = &tracked_sink;

  CallContext none;
  Styles list;
  CallContext styled{std::nullopt, StyleChain(list)};
  utils::Tracked<CallContext> no_context(none), styles_only(styled);

  // A location resolves as itself: no context, no query, no record.
  auto direct = locatable_selector_resolve(Selector::location(loc(9)), engine, no_context, kContextAndSinkSpan);
  ASSERT_TRUE(direct.ok());
  EXPECT_EQ(*direct, loc(9));
  EXPECT_TRUE(sink.records().empty());

  auto labelled =
      locatable_selector_resolve(Selector::label(label_id("intro")), engine, styles_only, kContextAndSinkSpan);
  ASSERT_TRUE(labelled.ok());
  EXPECT_EQ(*labelled, at(0));
  // The label needed a query, and that query left its record in the sink.
  ASSERT_EQ(sink.records().size(), 1u);
  EXPECT_EQ(sink.records()[0]->type_id(), QueryUniqueIntrospection::kTypeId);

  // The context is checked before the query runs, so this failure adds no record. The two records
  // counted at the end therefore come from the label query above and the heading query below.
  auto missing =
      locatable_selector_resolve(Selector::label(label_id("intro")), engine, no_context, kContextAndSinkSpan);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error()[0].message.view(), "can only be used when context is known");
  EXPECT_EQ(missing.error()[0].hints.size(), 2u);
  EXPECT_EQ(missing.error()[0].span, kContextAndSinkSpan);

  // The fixture has four headings, so a query for a unique one fails. Unlike the missing context,
  // this error carries no hints.
  auto many = locatable_selector_resolve(context_and_sink_heading_sel(), engine, styles_only, kContextAndSinkSpan);
  ASSERT_FALSE(many.ok());
  EXPECT_EQ(missing.error().size(), 1u);
  EXPECT_EQ(many.error()[0].message.view(), "selector matches multiple elements");
  EXPECT_EQ(many.error()[0].span, kContextAndSinkSpan);
  EXPECT_TRUE(many.error()[0].hints.empty());
  EXPECT_EQ(sink.records().size(), 2u);  // pushed although the query failed
}

TEST(DiagnosticSink, WarningsOnceDelayedErrorsAlways) {
  DiagnosticSink sink;
  // A warning is a duplicate when span and message both match; hints do not count. The second call
  // differs only in its hint and is dropped, the third has another span and is kept, which leaves
  // two.
  sink_warn(sink, warning(kContextAndSinkSpan, "unknown font family: x", "a hint"));
  sink_warn(sink, warning(kContextAndSinkSpan, "unknown font family: x"));
  sink_warn(sink, warning(kContextAndSinkSpan + 1, "unknown font family: x"));
  ASSERT_EQ(sink.warnings().size(), 2u);
  EXPECT_EQ(sink.warnings()[0].hints.size(), 1u);  // the first stays

  Diagnostic error = warning(kContextAndSinkSpan, "boom");
  error.severity = Severity::Error;
  SinkLists more;
  more.delayed = {error, error};
  more.warnings = {warning(kContextAndSinkSpan, "unknown font family: x"), warning(kContextAndSinkSpan, "other")};
  // Delayed errors are appended without comparison, so both equal copies stay. Incoming warnings
  // pass the usual duplicate check: the font message at this span is already known and only
  // \"other\" is new, taking the count from two to three.
  sink_extend(sink, std::move(more));
  EXPECT_EQ(sink.delayed().size(), 2u);
  EXPECT_EQ(sink.warnings().size(), 3u);
}

// Messages at one span that differ in one byte anywhere, around each
// sixteen-byte step of the key, or only by trailing zero bytes are all
// kept; each sent again is dropped.
TEST(DiagnosticSink, KeepsEveryMessageThatDiffersByOneByte) {
  std::vector<std::string> messages;
  // Lengths up to 49 cross the steps at 16, 32 and 48 bytes and go one byte past the last. Each
  // length n adds n + 3 messages, 1375 in all.
  for (size_t n = 0; n <= 49; ++n) {
    std::string base(n, 'a');
    messages.push_back(base);
    for (size_t at = 0; at < n; ++at) {
      std::string one = base;
      one[at] = 'b';
      messages.push_back(one);
    }
    // A key that padded short text with zero bytes and left out the length would confuse these two
    // with the base message.
    messages.push_back(base + std::string(1, '\0'));
    messages.push_back(base + std::string(9, '\0'));
  }
  std::sort(messages.begin(), messages.end());
  messages.erase(std::unique(messages.begin(), messages.end()), messages.end());
  DiagnosticSink sink;
  // The second round sends each message again and must add nothing.
  for (int round = 0; round < 2; ++round)
    for (const std::string& m : messages) sink_warn(sink, warning(kContextAndSinkSpan, m.c_str(), nullptr, m.size()));
  ASSERT_EQ(sink.warnings().size(), messages.size());
  // Warnings stay in the order they arrived, so index i in the sink matches index i in the sorted
  // list.
  for (size_t i = 0; i < messages.size(); ++i) EXPECT_EQ(sink.warnings()[i].message.view(), messages[i]);
}

// Across the growth of its table a sink keeps each warning once; emptied,
// it keeps them afresh.
TEST(DiagnosticSink, KeepsThousandsOnceAndForgetsThemWhenTaken) {
  constexpr size_t kMany = 20000;
  DiagnosticSink sink;
  // The second round starts once the table has grown to its full size. An entry lost on the way
  // would be accepted again and push the count above 20000.
  for (int round = 0; round < 2; ++round)
    for (size_t i = 0; i < kMany; ++i) sink_warn(sink, warning(kContextAndSinkSpan + i, "unknown font family: x"));
  ASSERT_EQ(sink.warnings().size(), kMany);
  EXPECT_EQ(sink.warnings()[kMany - 1].span, kContextAndSinkSpan + kMany - 1);
  // Taking the lists must also clear what the sink remembers of past warnings. If it did not, the
  // next warning, already seen in the loop, would be dropped and the final count would be 0.
  EXPECT_EQ(sink.take().warnings.size(), kMany);
  sink_warn(sink, warning(kContextAndSinkSpan, "unknown font family: x"));
  sink_warn(sink, warning(kContextAndSinkSpan, "unknown font family: x"));
  EXPECT_EQ(sink.warnings().size(), 1u);
}

TEST(DiagnosticSink, TracedValuesStopAtTen) {
  auto values = [](int from, int n) {
    std::vector<TracedValue> out;
    for (int i = 0; i < n; ++i) out.push_back(TracedValue{Value::integer(from + i), std::nullopt});
    return out;
  };
  DiagnosticSink sink;
  sink_extend(sink, SinkLists{{}, {}, {}, values(0, 9)});
  // Nine values plus three would make twelve, but the list holds ten, so 100 gets in and 101 and
  // 102 are dropped.
  sink_extend(sink, SinkLists{{}, {}, {}, values(100, 3)});
  ASSERT_EQ(sink.values().size(), 10u);
  EXPECT_EQ(sink.values()[9].value.as_int(), 100);  // only the first incoming
  // Once full, the list ignores further values by either route, whether merged from other lists or
  // traced directly.
  sink_extend(sink, SinkLists{{}, {}, {}, values(200, 1)});
  sink.trace_value(Value::integer(300), std::nullopt);
  EXPECT_EQ(sink.values().size(), 10u);
}

TEST(DiagnosticSink, MemoizedWritesReplayOnACacheHit) {
  static orvel::utils::MemoCache<int, utils::TrackedMut<DiagnosticSink>> cache("test-sink");
  // Both runs share one key, so the second finds the first one's entry and its body does not
  // execute. The body has to write through its own parameter, since a replay can repeat only
  // writes that were recorded.
  auto run = [&](DiagnosticSink& sink) {
    utils::TrackedMut<DiagnosticSink> tracked(sink);
    EngineContext engine;
    engine.sink = &tracked;
    return orvel::utils::memoized(
        cache, Hash128{2, 2},
        [&](utils::TrackedMut<DiagnosticSink> s) {
          EngineContext inner;
          inner.sink = &s;
          sink_warn_tracked(inner, warning(kContextAndSinkSpan, "careful"));
          sink_push_record_tracked(inner,
                                   RecordRef(make_rc<QueryUniqueIntrospection>(context_and_sink_heading_sel(), kContextAndSinkSpan)));
          sink_delay_tracked(inner, warning(kContextAndSinkSpan, "later"));
          return 1;
        },
        tracked);
  };
  DiagnosticSink first, second;
  run(first);
  run(second);
  for (const DiagnosticSink* s : {&first, &second}) {
    EXPECT_EQ(s->warnings().size(), 1u);
    EXPECT_EQ(s->records().size(), 1u);
    EXPECT_EQ(s->delayed().size(), 1u);
  }
  // Running the body again would have made a new record, so equal pointers prove that the second
  // sink was filled by replay.
  EXPECT_EQ(first.records()[0].get(), second.records()[0].get());  // the same shared record
}
