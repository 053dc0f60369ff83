/*
 * Exercises states from construction and context checks to updates, memoized sequences and the
 * diagnosis of reads that do not converge. Most read tests place update content and probes in a
 * Layout in document order, finish it, and read through a Reader whose engine and sink the state
 * functions use. A read at a location sees the updates up to that point, while the final value
 * counts them all. Tests whose update functions are lambdas hold a MemoOff for their whole scope,
 * and the memo test instead counts how often a sequence is computed.
 */
#include <gtest/gtest.h>

#include "counter_fixture.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/introspection/location_value.h"
#include "orvel-library/introspection/state.h"
#include "orvel-library/introspection/state_records.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

State st(const char* key, Value init) { return State{Str(key), std::move(init)}; }

// Makes the content that carries an update. It does nothing until it is placed in a layout and a
// state of the same key is read.
Value set_to(const char* key, Value v) {
  return state_update_content(Str(key), StateUpdate{StateUpdate::Kind::Set, std::move(v)},
                              kDetachedSpan);
}
Value state_apply(const char* key, Value f) {
  return state_update_content(Str(key), StateUpdate{StateUpdate::Kind::Func, std::move(f)},
                              kDetachedSpan);
}

std::string state_shown(const SourceResult<Value>& r) { return outcome(r); }

// Calls a state method by name through the type's scope. The state goes in as item 0, ahead of the
// given arguments, because the method takes its receiver as the first positional one. The default
// context is empty, so a test must pass a location or styles for reads that need them.
SourceResult<Value> state_method(std::string_view name, const State& s,
                           std::initializer_list<std::pair<const char*, Value>> more,
                           EngineContext& engine, CallContext context = {}) {
  Args args = make_args(more);
  args.items.insert(0, Arg{std::nullopt, state_value(s), 9, 9});
  return call_func(Value::func_native(&scope_function(state_type_record().scope(), name)), engine,
                   context, std::move(args));
}

SourceResult<Value> state_construct(std::initializer_list<std::pair<const char*, Value>> args) {
  return call_native(*state_type_record().constructor(), make_args(args));
}

// Assumes an integer, so it suits only states whose value is one at that point.
Value add_one() { return fn1([](const Value& v) { return vint(v.as_int() + 1); }); }

}  // namespace

TEST(StateValues, ConstructorReprAndEquality) {
  EXPECT_EQ(state_shown(state_construct({{nullptr, vstr("k")}})), "state(\"k\", none)");
  // The quote inside the key comes back escaped, so the printed form remains a readable string
  // literal.
  EXPECT_EQ(state_shown(state_construct({{nullptr, vstr("a\"b")}, {nullptr, vint(1)}})),
            "state(\"a\\\"b\", 1)");
  // The initial value is positional only. Naming it leaves the argument unclaimed, and the error
  // points at the second argument, span 21.
  EXPECT_EQ(state_shown(state_construct({{nullptr, vstr("k")}, {"init", vint(1)}})),
            "error: unexpected argument: init @21");
  EXPECT_EQ(state_shown(state_construct({})), "error: missing argument: key @100");
  EXPECT_EQ(state_shown(state_construct({{nullptr, vint(1)}})), "error: expected string, found integer @10");
  // Equality takes the initial value into account as well as the key, so two states that share all
  // their updates can still be unequal.
  EXPECT_TRUE(value_equal(state_value(st("k", vint(1))), state_value(st("k", vint(1)))));
  EXPECT_FALSE(value_equal(state_value(st("k", vint(1))), state_value(st("k", vint(2)))));
  EXPECT_EQ(state_debug(st("k", vint(1))), "State { key: \"k\", init: 1 }");
}

TEST(StateReads, WithoutUpdatesInitEverywhere) {
  Layout l;
  // The probe's location serves as the context for get, and its label "p" lets at find the same
  // place by query.
  Location here = l.probe(1, "p");
  auto doc = l.finish();
  Reader r(*doc);
  CallContext at_here;
  at_here.location = here;
  State s = st("k", vint(7));
  EXPECT_EQ(state_shown(state_method("get", s, {}, r.engine, at_here)), "7");
  EXPECT_EQ(state_shown(state_method("at", s, {{nullptr, Value::label(label_id("p"))}}, r.engine, at_here)),
            "7");
  EXPECT_EQ(state_shown(state_method("final", s, {}, r.engine, at_here)), "7");
  // get, then at (with its unique query's record), then final.
  ASSERT_EQ(r.sink.records().size(), 4u);
  // get leaves the same kind of record as at, because it is a read at the context's own location.
  EXPECT_EQ(r.sink.records()[0]->type_id(), StateAtIntrospection::kTypeId);
  EXPECT_EQ(r.sink.records()[3]->type_id(), StateFinalIntrospection::kTypeId);
}

TEST(StateReads, StatesOfOneKeyShareTheirUpdates) {
  Layout l;
  Location before = l.probe(1);
  l.place(set_to("k", vint(5)), 1);
  Location after = l.probe(1);
  auto doc = l.finish();
  Reader r(*doc);
  // Updates are matched by key alone. Ahead of the update each state shows its own initial value,
  // 1 or 2, and behind it both show 5.
  for (auto [init, first] : {std::pair{1, "1"}, std::pair{2, "2"}}) {
    State s = st("k", vint(init));
    EXPECT_EQ(state_shown(state_value_at(s, r.engine, before)), first);
    EXPECT_EQ(state_shown(state_value_at(s, r.engine, after)), "5");
  }
  // No update carries this key, so the initial 0 holds even behind the update of "k".
  EXPECT_EQ(state_shown(state_value_at(st("other", vint(0)), r.engine, after)), "0");
}

TEST(StateReads, ThreeInsertionsOfOneFunction) {
  MemoOff off;
  Layout l;
  Value update = state_apply("k", add_one());
  // One content value placed three times counts as three updates, since each placement has its own
  // place in the document.
  for (int i = 0; i < 3; ++i) l.place(update, 1);
  auto doc = l.finish();
  Reader r(*doc);
  // The sequence opens with the initial value and adds one entry per update, so three updates of 0
  // give four entries, and the final value is the last of them.
  auto sequence = state_sequence_cached(st("k", vint(0)), r.engine);
  ASSERT_TRUE(sequence.ok());
  EXPECT_EQ(repr_string(Value::array(*sequence)), "(0, 1, 2, 3)");
  EXPECT_EQ(state_shown(state_final_value(st("k", vint(0)), r.engine)), "3");
}

TEST(StateReads, UpdateFunctionsRunWithoutContext) {
  MemoOff off;
  // The callback reads another state inside the update, as `get` would.
  static const Routines routines{
      .call_closure = [](EngineContext& engine, CallContext& context, const Value&,
                         Args&&) -> SourceResult<Value> {
        Args args(3, {});
        args.push_positional(state_value(State{Str("inner"), vint(0)}), 3);
        return call_func(Value::func_native(&scope_function(state_type_record().scope(), "get")),
                         engine, context, std::move(args));
      }};
  Layout l;
  // The body of this lambda plays no part, because the routines put on the engine below answer the
  // call.
  l.place(state_apply("k", lambda([](Args&) -> SourceResult<Value> { return vint(0); })), 1);
  Location after = l.probe(1);
  auto doc = l.finish();
  Reader r(*doc);
  // Must be in place before the read, since update functions run while the sequence is computed
  // and not when the content is placed.
  r.engine.routines = &routines;
  auto value = state_value_at(st("k", vint(0)), r.engine, after);
  ASSERT_FALSE(value.ok());
  EXPECT_EQ(value.error()[0].message.view(), "can only be used when context is known");
}

TEST(StateReads, FinalNeedsStylesOrALocationAndGetALocation) {
  // With no document there are no updates, so a successful final read gives the initial value.
  Reader r(empty_introspector());
  Styles none;
  CallContext styles_only;
  styles_only.styles = StyleChain(none);
  State s = st("k", vint(1));
  EXPECT_EQ(state_shown(state_method("final", s, {}, r.engine, styles_only)), "1");
  // The first 52 characters cover the message, its span and the bar, which leaves the text after
  // the bar out of the comparison.
  EXPECT_EQ(state_shown(state_method("get", s, {}, r.engine, styles_only)).substr(0, 52),
            "error: can only be used when context is known @100 |");
  // With neither styles nor a location even final refuses to run.
  EXPECT_EQ(state_shown(state_method("final", s, {}, r.engine)).substr(0, 52),
            "error: can only be used when context is known @100 |");
  // Only the read that passed its check left a record.
  EXPECT_EQ(r.sink.records().size(), 1u);
}

TEST(StateReads, AFailingUpdateFailsEveryReadOfThatState) {
  MemoOff off;
  Layout l;
  Location before = l.probe(1);
  l.place(state_apply("k", lambda([](Args&) -> SourceResult<Value> {
            return support::err(error_at(44, Str("boom")));
          })),
          1);
  // Placed behind the failing update but under another key, so its sequence is computed apart from
  // the failure.
  l.place(set_to("j", vint(2)), 1);
  Location after = l.probe(1);
  auto doc = l.finish();
  Reader r(*doc);
  // This probe stands ahead of the failing update and still reports its error, because the whole
  // sequence is computed before the entry for a location is picked.
  EXPECT_EQ(state_shown(state_value_at(st("k", vint(0)), r.engine, before)), "error: boom @44");
  EXPECT_EQ(state_shown(state_final_value(st("k", vint(0)), r.engine)), "error: boom @44");
  EXPECT_EQ(state_shown(state_value_at(st("j", vint(0)), r.engine, after)), "2");
}

TEST(StateReads, UpdateArguments) {
  EngineContext engine = lambda_engine();
  auto content = state_method("update", st("k", vint(0)), {{nullptr, vint(3)}}, engine);
  ASSERT_TRUE(content.ok());
  // The update content takes its span from the method call, not from the value passed in.
  EXPECT_EQ(content->span(), kCallSpan);
  const auto& e = static_cast<const StateUpdateElem&>(*content->as_content().header);
  EXPECT_EQ(debug_state_update(e.update), "Set(3)");
  EXPECT_EQ(state_shown(state_method("update", st("k", vint(0)), {}, engine)),
            "error: missing argument: update @100");
}

TEST(StateMemo, OneSequencePerKeyAndInitHoweverManyReads) {
  Layout l;
  l.place(set_to("m", vint(3)), 1);
  Location after = l.probe(1);
  auto doc = l.finish();
  Reader r(*doc);
  // Earlier tests may already have run sequences, so only the difference from this starting count
  // is compared.
  uint64_t before = state_sequence_runs();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(state_shown(state_value_at(st("m", vint(0)), r.engine, after)), "3");
  // The final value comes out of the same sequence as the reads at a location, so the count stays
  // at one.
  EXPECT_EQ(state_shown(state_final_value(st("m", vint(0)), r.engine)), "3");
  EXPECT_EQ(state_sequence_runs() - before, 1u);
  // Another initial value needs a second sequence, even though the set update makes both end in 3.
  EXPECT_EQ(state_shown(state_final_value(st("m", vint(1)), r.engine)), "3");
  EXPECT_EQ(state_sequence_runs() - before, 2u);
}

namespace {

// Holds one probe and then one update, so the final value is v whatever the initial value was.
// Each call gives one run's document for a history.
Rc<DocumentIntrospector> set_doc(int64_t v) {
  Layout l;
  l.probe(1);
  l.place(set_to("k", vint(v)), 1);
  return l.finish();
}

}  // namespace

TEST(StateRecords, ValuesThatDidNotConverge) {
  // Each document ends in a different value, so the last two observations, 4 and 5, disagree and
  // the read counts as not converged.
  History h({set_doc(1), set_doc(2), set_doc(3), set_doc(4), set_doc(5)});
  auto d = StateFinalIntrospection(st("k", vint(0)), 31).diagnose({}, h.runs);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->severity, Severity::Warning);
  EXPECT_EQ(d->span, 31u);
  EXPECT_EQ(d->message.view(), "value of `state(\"k\")` did not converge");
  ASSERT_EQ(d->hints.size(), 2u);
  // Five documents give six observations. The first run has no earlier document to read and shows
  // the initial 0, so the value of document n appears under run n + 1 and the fifth as the final
  // one.
  EXPECT_EQ(d->hints[0].text.view(),
            "the following values were observed:\n- run 1: `0`\n- run 2: `1`\n- run 3: `2`\n"
            "- run 4: `3`\n- run 5: `4`\n- final: `5`");
  EXPECT_EQ(d->hints[1].text.view(), "see " + std::string(kStateConvergenceHelp) + " for help");
  EXPECT_NE(std::string(kStateConvergenceHelp).find("/help/state-convergence"), std::string::npos);

  // Agreeing last runs give nothing, whatever came before.
  History settled({set_doc(1), set_doc(2), set_doc(3), set_doc(5), set_doc(5)});
  EXPECT_FALSE(StateFinalIntrospection(st("k", vint(0)), 31).diagnose({}, settled.runs));
}

TEST(StateRecords, AFailedRunIsShownAsErrored) {
  MemoOff off;
  Layout failing;
  failing.probe(1);
  failing.place(state_apply("k", lambda([](Args&) -> SourceResult<Value> {
                  return support::err(error_at(44, Str("boom")));
                })),
                1);
  DiagnoseInputs inputs;
  // Diagnosis reads the state again in every document, and the failing one holds a lambda that
  // only these routines can call.
  inputs.routines = &kLambdaRoutines;
  // The failing document comes first and therefore shows up as run 2. One failed run does not stop
  // the values of the others from being listed.
  History h({failing.finish(), set_doc(2), set_doc(3), set_doc(4), set_doc(5)});
  auto d = StateAtIntrospection(st("k", vint(0)), loc(1001), 31).diagnose(inputs, h.runs);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->hints[0].text.view(),
            "the following values were observed:\n- run 1: `0`\n- run 2: (errored)\n"
            "- run 3: `2`\n- run 4: `3`\n- run 5: `4`\n- final: `5`");
}

TEST(StateRecords, EqualityAndDebug) {
  StateAtIntrospection a(st("k", vint(1)), loc(1), 2), b(st("k", vint(1)), loc(1), 2);
  StateAtIntrospection other(st("k", vint(2)), loc(1), 2);
  StateFinalIntrospection f(st("k", vint(1)), 2);
  EXPECT_TRUE(a.equal(b));
  // Location and span agree here, so the initial value alone makes the records differ.
  EXPECT_FALSE(a.equal(other));
  // Records of different types are unequal even when they concern the same state and span.
  EXPECT_FALSE(a.equal(f));
  EXPECT_EQ(f.debug(), "StateFinalIntrospection(State { key: \"k\", init: 1 }, Span(2))");
}
