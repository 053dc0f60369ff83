/*
 * Checks counters from key to diagnosis: building a key from a value, stepping a state, reading it
 * at a place in a document, and reporting a value that kept changing. A read test places updates
 * and probes in a Layout, whose call order becomes the document order, finishes it, and reads
 * through a Reader that pairs the document with an engine and a record sink. What gets compared is
 * text: `numbers` and `outcome` turn results and errors alike into strings, with an error's span
 * after the `@`. The record tests instead pass a series of documents straight to `diagnose`.
 */
#include <gtest/gtest.h>

#include <limits>

#include "counter_fixture.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/placeholder.h"
#include "orvel-library/introspection/counter_records.h"
#include "orvel-library/introspection/location_value.h"
#include "orvel-library/model/par_line_marker.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

const CounterKey kPage = CounterKey::page();
const CounterKey kNamed = CounterKey::str(Str("n"));
CounterKey heading_key() { return CounterKey::selector(Selector::elem(&element_record<FixtureHeadingElem>())); }

Value page_func() { return Value::func_element(&placeholder_element<"page">()); }

// Looks the method up by name in the counter type's scope and inserts the counter as the first
// positional argument, ahead of those in `more`. Its spans are 9, unlike the 10, 20 and 100 of the
// expected errors, so an error blamed on the counter itself would show. Leaving `here` empty
// leaves the context without a location, which `get` needs.
SourceResult<Value> counter_method(std::string_view name, const CounterKey& key,
                           std::initializer_list<std::pair<const char*, Value>> more,
                           Reader* reader = nullptr, std::optional<Location> here = {}) {
  Args args = make_args(more);
  args.items.insert(0, Arg{std::nullopt, counter_value(key), 9, 9});
  // Serves calls made without a reader. With one, the call runs on the reader's engine and so
  // against its document.
  EngineContext local = lambda_engine();
  CallContext context;
  context.location = here;
  return call_func(Value::func_native(&scope_function(counter_type_record().scope(), name)),
                   reader ? reader->engine : local, context, std::move(args));
}

SourceResult<Value> counter_construct(Value key) {
  return call_native(*counter_type_record().constructor(), make_args({{nullptr, std::move(key)}}));
}

}  // namespace

// Strings and symbols both end up as quoted text, so a symbol gives a string key, while a label
// keeps its angle brackets and an element function prints as the element's name.
TEST(CounterConstructor, KeysFromEachKindOfValue) {
  Location l = loc(5);
  struct Case {
    Value key;
    std::string repr;
  } cases[] = {
      {vstr("a\"b"), "counter(\"a\\\"b\")"},
      {Value::symbol_single("sym"), "counter(\"sym\")"},
      {page_func(), "counter(page)"},
      {Value::func_element(&element_record<FixtureHeadingElem>()), "counter(heading)"},
      {Value::label(label_id("intro")), "counter(<intro>)"},
      {location_value(l), "counter(" + repr_selector(Selector::location(l)) + ")"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(counter_construct(c.key)), c.repr);

  EXPECT_EQ(outcome(counter_construct(vint(1))),
            "error: expected string, label, function, location, or selector, found integer @10");
  EXPECT_EQ(outcome(counter_construct(Value::func_element(&element_record<TagElem>()))),
            "error: tag is not locatable @10");
  // Line markers are located, yet no selector may name them.
  EXPECT_EQ(outcome(counter_construct(Value::func_element(&element_record<ParLineMarkerElem>()))),
            "error: par-line-marker is not locatable @10");
  // A native function is still a function value, so it gets past the check on the kind of value
  // and fails later, because it stands for no element.
  EXPECT_EQ(outcome(counter_construct(Value::func_native(&*counter_type_record().constructor()))),
            "error: expected element @10");
  // With no argument to point at, the error carries 100, where the errors above carry the
  // argument's 10.
  EXPECT_EQ(outcome(call_native(*counter_type_record().constructor(), make_args({}))),
            "error: missing argument: key @100");
}

TEST(CounterConstructor, EqualityFollowsTheKey) {
  EXPECT_TRUE(value_equal(*counter_construct(vstr("x")), *counter_construct(vstr("x"))));
  // A string and a label of the same text are different counters.
  EXPECT_FALSE(value_equal(*counter_construct(vstr("x")), *counter_construct(Value::label(label_id("x")))));
  // The page element's function must give the dedicated page key and not a selector over page
  // elements; the two count by different rules.
  EXPECT_TRUE(value_equal(*counter_construct(page_func()), counter_value(kPage)));
}

// A step at level n acts on the n-th number. Missing levels are filled with zeros first, so {1} at
// level 3 becomes 1, 0, 0 and then 1, 0, 1. Deeper levels are dropped, so {2, 5, 1} at level 1
// becomes 3. The largest 64-bit number stays where it is instead of wrapping to zero.
TEST(CounterState, StepPadsAndTruncates) {
  struct Case {
    CounterState in;
    uint64_t level;
    std::string out;
  } cases[] = {
      {{1}, 3, "1, 0, 1"},
      {{2, 5, 1}, 1, "3"},
      {{1, 4, 2}, 2, "1, 5"},
      {{}, 1, "1"},
      {{1, 2, 3, 4, 5}, 5, "1, 2, 3, 4, 6"},
      {{std::numeric_limits<uint64_t>::max()}, 1, std::to_string(std::numeric_limits<uint64_t>::max())},
  };
  // Taken by mutable reference because the step changes the state in place.
  for (Case& c : cases) {
    counter_state_step(c.in, c.level, 1);
    EXPECT_EQ(numbers(c.in), c.out);
  }
}

TEST(CounterState, CastsAndArrays) {
  EXPECT_EQ(numbers(*cast_value_to_counter_state(vint(4))), "4");
  EXPECT_EQ(numbers(*cast_value_to_counter_state(int_array({1, 2}))), "1, 2");
  // A state holds unsigned numbers, so a negative integer has to be refused at the cast.
  EXPECT_EQ(cast_value_to_counter_state(vint(-1)).error()[0].view(), "number must be at least zero");
  EXPECT_EQ(cast_value_to_counter_state(vstr("x")).error()[0].view(),
            "expected integer or array, found string");
  // Numbers beyond the signed 64-bit range come out as floats: 2^64 - 1 rounds to
  // 1.8446744073709552e19.
  EXPECT_EQ(repr_string(counter_state_to_array({std::numeric_limits<uint64_t>::max()})),
            "(1.8446744073709552e19,)");
}

// With nothing laid out yet, the page counter already reads 1, since there is a first page, while
// a selector counter reads 0.
TEST(CounterReads, FirstAttemptKnowsNothing) {
  Reader r(empty_introspector());
  EXPECT_EQ(numbers(counter_state_at(kPage, r.engine, loc(1), 7)), "1");
  EXPECT_EQ(numbers(counter_final_state(kPage, r.engine, loc(1))), "1");
  EXPECT_EQ(numbers(counter_state_at(heading_key(), r.engine, loc(1), 7)), "0");
  ASSERT_EQ(r.sink.records().size(), 2u);  // the final state pushes none of its own
  EXPECT_EQ(r.sink.records()[0]->type_id(), CounterAtIntrospection::kTypeId);
}

// A read at a location sees the updates placed ahead of it, so the probes on either side of the
// three steps read 0 and 3.
TEST(CounterReads, NamedCounterSteppedThreeTimes) {
  Layout l;
  Location before = l.probe(1);
  for (int i = 0; i < 3; ++i) l.place(step_update(kNamed), 1);
  Location after = l.probe(2);
  auto doc = l.finish();
  Reader r(*doc);
  EXPECT_EQ(numbers(counter_state_at(kNamed, r.engine, before, 7)), "0");
  EXPECT_EQ(numbers(counter_state_at(kNamed, r.engine, after, 7)), "3");
  // The final state covers the whole document: asked from the probe in front of the steps, it is
  // still 3.
  EXPECT_EQ(numbers(counter_final_state(kNamed, r.engine, before)), "3");
  // Another counter's updates change nothing here.
  EXPECT_EQ(numbers(counter_state_at(CounterKey::str(Str("other")), r.engine, after, 7)), "0");
}

TEST(CounterReads, UpdatesInDocumentOrder) {
  struct Case {
    const char* name;
    std::vector<Value> updates;
    std::string after;
  };
  // The state's one number reaches the function as a plain integer, not as an array, which is why
  // `as_int` works here: 3 goes in and 6 comes out.
  Value doubling = fn1([](const Value& v) { return vint(v.as_int() * 2); });
  Case cases[] = {
      {"set then step level 2", {set_update(kNamed, {1, 2}), step_update(kNamed, 2)}, "1, 3"},
      {"set to empty", {step_update(kNamed), set_update(kNamed, {})}, ""},
      {"doubling one number", {set_update(kNamed, {3}), func_update(kNamed, doubling)}, "6"},
      {"large number stepped",
       {set_update(kNamed, {9223372036854775807ULL}), step_update(kNamed)},
       "9223372036854775808"},
  };
  // Each case gets a document of its own, with the probe placed last so that it sees every update.
  // An empty state reads as no numbers at all, not as 0, and 9223372036854775807 can still be
  // stepped because the state is unsigned.
  for (const Case& c : cases) {
    Layout l;
    for (const Value& u : c.updates) l.place(u, 1);
    Location after = l.probe(1);
    auto doc = l.finish();
    Reader r(*doc);
    EXPECT_EQ(numbers(counter_state_at(kNamed, r.engine, after, 7)), c.after) << c.name;
  }
}

TEST(CounterReads, GetAnswersAsAnArray) {
  Layout l;
  l.place(set_update(kNamed, {9223372036854775807ULL}), 1);
  l.place(step_update(kNamed), 1);
  Location here = l.probe(1);
  l.place(set_update(kNamed, {}), 1);
  Location later = l.probe(1);
  auto doc = l.finish();
  Reader r(*doc);
  // The stepped value, 9223372036854775808, is one past the signed maximum, so the array holds a
  // float.
  EXPECT_EQ(outcome(counter_method("get", kNamed, {}, &r, here)), "(9.223372036854776e18,)");
  EXPECT_EQ(outcome(counter_method("get", kNamed, {}, &r, later)), "()");
  EXPECT_EQ(outcome(counter_method("get", kNamed, {}, &r)),
            "error: can only be used when context is known @100 | try wrapping this in a "
            "`context` expression | the `context` expression should wrap everything that "
            "depends on this function");
}

TEST(CounterReads, FailingUpdateFunctionsFailTheSequence) {
  MemoOff off;
  // A span found nowhere else in this test, so `@77` in an error proves that the blame falls on
  // the update function.
  constexpr SpanBits kFn = 77;
  struct Case {
    Value f;
    std::string error;
  } cases[] = {
      {fn1([](const Value&) { return vint(-1); }, kFn), "error: number must be at least zero @77"},
      {fn1([](const Value&) { return vstr("x"); }, kFn),
       "error: expected integer or array, found string @77"},
      {fn1([](const Value&) { return int_array({1, -2}); }, kFn),
       "error: number must be at least zero @77"},
      // A function taking one number, given two.
      {lambda(
           [](Args& a) -> SourceResult<Value> {
             // The error takes the span of the surplus argument, and 77 is expected for it: the
             // values handed to an update function carry that function's span.
             if (a.items.size() > 1) return support::err(error_at(a.items[1].span, Str("unexpected argument")));
             return a.items[0].value;
           },
           kFn),
       "error: unexpected argument @77"},
  };
  for (const Case& c : cases) {
    Layout l;
    // Two numbers, so that the last case receives a second argument; a state is spread over the
    // arguments, one number each.
    l.place(set_update(kNamed, {1, 2}), 1);
    l.place(func_update(kNamed, c.f), 1);
    Location after = l.probe(1);
    auto doc = l.finish();
    Reader r(*doc);
    EXPECT_EQ(numbers(counter_state_at(kNamed, r.engine, after, 7)), c.error);
    // Every read of the counter fails alike, even before the update.
    EXPECT_EQ(numbers(counter_final_state(kNamed, r.engine, after)), c.error);
  }
}

// Arguments are checked when the method is called, before any update is placed: levels count from
// 1, and new states can't be negative.
TEST(CounterReads, StepArguments) {
  EXPECT_EQ(outcome(counter_method("step", kNamed, {{"level", vint(0)}})),
            "error: number must be positive @10");
  // `step` changes no state by itself. It returns content wrapping an update element, which takes
  // effect once it is placed in a document, and that content carries the span of the call.
  auto content = counter_method("step", kNamed, {{"level", vint(2)}});
  ASSERT_TRUE(content.ok());
  const auto& e = static_cast<const CounterUpdateElem&>(*content->as_content().header);
  EXPECT_EQ(debug_counter_update(e.update), "Step(2)");
  EXPECT_EQ(content->span(), kCallSpan);
  EXPECT_EQ(outcome(counter_method("update", kNamed, {{nullptr, vint(-3)}})),
            "error: number must be at least zero @10");
  EXPECT_EQ(outcome(counter_method("update", kNamed, {{nullptr, vstr("x")}})),
            "error: expected integer, array, or function, found string @10");
  EXPECT_EQ(outcome(counter_method("update", kNamed, {})), "error: missing argument: update @100");
  // A surplus argument is reported at 20, while a value of the wrong kind in the same position is
  // reported at 10.
  EXPECT_EQ(outcome(counter_method("get", kNamed, {{nullptr, vint(1)}}, nullptr, loc(1))),
            "error: unexpected argument @20");
}

// Stepping pads the state with zeros up to the level, so an unbounded level would mean an
// unbounded allocation. Level 2000 is already over the limit, and the error points at the update
// element's own span, 66.
TEST(CounterReads, AHugeLevelFailsInsteadOfAllocating) {
  constexpr SpanBits kStepSpan = 66;
  Layout l;
  l.place(step_update(kNamed, 2000, kStepSpan), 1);
  Location after = l.probe(1);
  auto doc = l.finish();
  Reader r(*doc);
  EXPECT_EQ(numbers(counter_state_at(kNamed, r.engine, after, 7)),
            "error: counter level is too large @66");
  // The method itself takes the level; only applying it fails.
  EXPECT_TRUE(counter_method("step", kNamed, {{"level", vint(1000000000000)}}).ok());
}

// Between updates the page counter grows with the page number. Set to 1 on page 5, it reads 1 + (7
// - 5) = 3 on page 7, and its final value over ten pages is 1 + (10 - 5) = 6.
TEST(PageCounter, CountsPagesSinceTheLastChange) {
  Layout l;
  l.place(set_update(kPage, {1}), 5);
  Location on7 = l.probe(7);
  auto doc = l.finish(10);
  Reader r(*doc);
  EXPECT_EQ(numbers(counter_state_at(kPage, r.engine, on7, 7)), "3");
  EXPECT_EQ(numbers(counter_final_state(kPage, r.engine, on7)), "6");

  // Without updates the count starts at 1 on page 1, so the value is the page number and the final
  // value is the number of pages.
  Layout plain;
  Location on4 = plain.probe(4);
  auto none = plain.finish(6);
  Reader p(*none);
  EXPECT_EQ(numbers(counter_state_at(kPage, p.engine, on4, 7)), "4");
  EXPECT_EQ(numbers(counter_final_state(kPage, p.engine, on4)), "6");
}

// Going from page 3 back to page 2 adds nothing, where an unsigned difference would wrap to a huge
// number. The step then makes 11, and counting goes on from page 2: 11 + (4 - 2) = 13.
TEST(PageCounter, AnUpdateOnAnEarlierPageDoesNotJump) {
  Layout l;
  l.place(set_update(kPage, {10}), 3);
  l.place(step_update(kPage), 2);  // placed back onto an earlier page
  Location on4 = l.probe(4);
  auto doc = l.finish();
  Reader r(*doc);
  EXPECT_EQ(numbers(counter_state_at(kPage, r.engine, on4, 7)), "13");
}

// Each matching element steps the first level, whatever the heading's own level: 7 followed by a
// level 2 heading gives 8, not "7, 1". Explicit updates of the same key join that sequence in
// document order.
TEST(SelectorCounter, CountsMatchesAndItsOwnUpdates) {
  CounterKey key = heading_key();
  Layout l;
  l.place(heading(1), 1);
  l.place(heading(1), 1);
  Location between = l.probe(1);
  l.place(set_update(key, {7}), 2);
  l.place(heading(2), 2);
  Location after = l.probe(2);
  auto doc = l.finish();
  Reader r(*doc);
  EXPECT_EQ(numbers(counter_state_at(key, r.engine, between, 7)), "2");
  EXPECT_EQ(numbers(counter_state_at(key, r.engine, after, 7)), "8");

  // A label counts each element that carries it.
  CounterKey labelled = CounterKey::selector(Selector::label(label_id("x")));
  Layout m;
  m.probe(1, "x");
  m.probe(1, "x");
  // This probe has no label, so it marks the place to read from without being counted.
  Location end = m.probe(1);
  auto doc2 = m.finish();
  Reader r2(*doc2);
  EXPECT_EQ(numbers(counter_state_at(labelled, r2.engine, end, 7)), "2");
}

TEST(CounterMemo, OneSequencePerKeyHoweverManyReads) {
  Layout l;
  l.place(step_update(kNamed), 1);
  Location here = l.probe(1);
  auto doc = l.finish();
  Reader r(*doc);
  // The tally also includes runs from earlier tests, so only differences from this starting point
  // mean anything.
  uint64_t before = counter_sequence_runs();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(numbers(counter_state_at(kNamed, r.engine, here, 7)), "1");
  EXPECT_EQ(numbers(counter_final_state(kNamed, r.engine, here)), "1");
  EXPECT_EQ(counter_sequence_runs() - before, 1u);
  // Every read at a location pushes a record even when the sequence comes from the memo, while the
  // final read adds none.
  EXPECT_EQ(r.sink.records().size(), 5u);

  // A document whose answers differ computes again.
  Layout other;
  other.place(step_update(kNamed), 1);
  other.place(step_update(kNamed), 1);
  Location there = other.probe(1);
  auto doc2 = other.finish();
  Reader r2(*doc2);
  EXPECT_EQ(numbers(counter_state_at(kNamed, r2.engine, there, 7)), "2");
  EXPECT_EQ(counter_sequence_runs() - before, 2u);
}

// ---- Records ----

namespace {

constexpr SpanBits kRecordSpan = 0x0003000000000040ULL;

// A document where the probe reads `n` steps of the key before it.
Rc<DocumentIntrospector> with_steps(const CounterKey& key, int n, uint64_t pages = 1) {
  Layout l;
  Location probe = l.probe(1);
  (void)probe;
  // Each step raises the final value by one, so `n` is what a run over this document reports.
  // `pages` matters only to the page counter.
  for (int i = 0; i < n; ++i) l.place(step_update(key), 1);
  return l.finish(pages);
}
const Location kProbe = loc(1000);

}  // namespace

TEST(CounterRecords, ValueThatDidNotConverge) {
  CounterKey key = CounterKey::selector(Selector::elem(&element_record<FixtureHeadingElem>()));
  // Five documents yield six values. Run 1 reads an empty document and gives 0, each document then
  // supplies the value for the run after it, and the last one supplies the final value.
  History h({with_steps(key, 1), with_steps(key, 2), with_steps(key, 3), with_steps(key, 4),
             with_steps(key, 5)});
  auto d = CounterFinalIntrospection(key, kProbe, kRecordSpan).diagnose({}, h.runs);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->severity, Severity::Warning);
  EXPECT_EQ(d->span, kRecordSpan);
  EXPECT_EQ(d->message.view(), "value of `counter(heading)` did not converge");
  ASSERT_EQ(d->hints.size(), 1u);
  EXPECT_EQ(d->hints[0].text.view(),
            "the following values were observed:\n- run 1: 0\n- run 2: 1\n- run 3: 2\n"
            "- run 4: 3\n- run 5: 4\n- final: 5");

  // These documents differ only in their page count, which is enough to change the page counter's
  // final value. It also has its own wording in the message, without `counter(...)`.
  auto page = CounterFinalIntrospection(kPage, kProbe, kRecordSpan)
                  .diagnose({}, History({with_steps(kNamed, 0, 1), with_steps(kNamed, 0, 2),
                                         with_steps(kNamed, 0, 3), with_steps(kNamed, 0, 4),
                                         with_steps(kNamed, 0, 5)})
                                    .runs);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->message.view(), "value of the page counter did not converge");
}

TEST(CounterRecords, PairsErrorsAndAgreement) {
  MemoOff off;
  // Values written "1, 2" for a state of two numbers; the last two agree.
  Layout two;
  two.probe(1);
  two.place(set_update(kNamed, {1, 2}), 1);
  auto settled = two.finish();
  Layout failing;
  failing.probe(1);
  // The function returns a negative number, so this document's final state is an error and not a
  // value.
  failing.place(func_update(kNamed, fn1([](const Value&) { return vint(-1); })), 1);
  auto broken = failing.finish();
  DiagnoseInputs inputs;
  // Working out the broken document's state means calling its update function, so the diagnosis
  // needs routines that can run it.
  inputs.routines = &kLambdaRoutines;
  // Only the last two values decide. The early runs differ here, 0 and then an error, yet the
  // fifth run and the final value are both "1, 2", so nothing is reported.
  History agree({broken, settled, settled, settled, settled});
  EXPECT_FALSE(CounterFinalIntrospection(kNamed, kProbe, kRecordSpan).diagnose(inputs, agree.runs));

  History differ({broken, settled, settled, settled, broken});
  auto d = CounterFinalIntrospection(kNamed, kProbe, kRecordSpan).diagnose(inputs, differ.runs);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->message.view(), "value of `counter(\"n\")` did not converge");
  // A failed run appears as "(errored)" without its message, and keeps its place in the list.
  EXPECT_EQ(d->hints[0].text.view(),
            "the following values were observed:\n- run 1: 0\n- run 2: (errored)\n"
            "- run 3: 1, 2\n- run 4: 1, 2\n- run 5: 1, 2\n- final: (errored)");
}

// Key, location and span all count for equality, as does the kind of record: `f` holds the same
// three values as `a` but answers a different question, so both equality and hash must keep them
// apart.
TEST(CounterRecords, DebugEqualityAndHash) {
  CounterAtIntrospection a(kNamed, kProbe, 1), b(kNamed, kProbe, 1), c(kNamed, kProbe, 2);
  CounterFinalIntrospection f(kNamed, kProbe, 1);
  EXPECT_TRUE(a.equal(b));
  EXPECT_FALSE(a.equal(c));
  EXPECT_FALSE(a.equal(f));
  EXPECT_EQ(a.debug(), "CounterAtIntrospection(Str(\"n\"), " + debug_location(kProbe) + ", Span(1))");
  auto hash = [](const RecordedIntrospection& r) {
    Hasher h;
    r.hash(h);
    return h.finish();
  };
  EXPECT_EQ(hash(a), hash(b));
  EXPECT_NE(hash(a), hash(f));
}

// The first run reads an empty document and the next four read `none`, giving five zeros; the
// match in the last document shows up only as the final value.
TEST(QueryFirstRecords, FoundOnlyByTheFinalRun) {
  Selector s = Selector::label(label_id("late"));
  auto none = Layout().finish();
  Layout with;
  with.probe(1, "late");
  auto found = with.finish();
  History h({none, none, none, none, found});
  auto d = QueryFirstIntrospection(s, kRecordSpan).diagnose({}, h.runs);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->message.view(), "query for the first element labelled `<late>` did not stabilize");
  ASSERT_EQ(d->hints.size(), 1u);
  EXPECT_EQ(d->hints[0].text.view(),
            "the following numbers of elements were observed:\n- run 1: 0\n- run 2: 0\n"
            "- run 3: 0\n- run 4: 0\n- run 5: 0\n- final: 1");

  // Another element found in the final run: the message, without numbers.
  Layout moved;
  // The unlabelled probe pushes the labelled one to second place. Both documents hold one match,
  // so what changed at the end is which element it is, not how many there are.
  moved.probe(1);
  moved.probe(1, "late");
  History changed({found, found, found, found, moved.finish()});
  auto c = QueryFirstIntrospection(s, kRecordSpan).diagnose({}, changed.runs);
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->hints.empty());
}

TEST(QueryFirstRecords, TheReadPushesItsRecord) {
  Layout l;
  l.place(heading(1), 1);
  auto doc = l.finish();
  Reader r(*doc);
  // The span given here, 3, goes into the record, so a later diagnosis can point at the place that
  // asked.
  auto first = query_first_recorded(r.engine, Selector::elem(&element_record<FixtureHeadingElem>()), 3);
  ASSERT_TRUE(first);
  ASSERT_EQ(r.sink.records().size(), 1u);
  EXPECT_EQ(r.sink.records()[0]->debug(), "QueryFirstIntrospection(heading, Span(3))");
}
