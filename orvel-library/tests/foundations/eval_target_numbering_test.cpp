/*
 * Checks the eval, target, numbering and lower functions by the text of their results and errors.
 * No source text is really evaluated: a fake evaluate-string routine, reached through the engine's
 * routine table, copies what it is handed into one shared record, which the eval tests read after
 * the call. That record has to be reset before a call, since its count only grows. Expected errors
 * end in a span: 10 plus the argument's index for its value, 20 plus the index for the whole
 * argument, and 100 for the call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../introspection/document_fixture.h"
#include "lambdas.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/dict.h"
#include "orvel-library/foundations/eval.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/numbering_function.h"
#include "orvel-library/foundations/target.h"
#include "orvel-library/introspection/introspector.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/text/case.h"
#include "orvel-utils/memo.h"

namespace orvel::library::testing {
namespace {

// What the evaluate-string routine was handed on its last call.
struct SeenByRoutine {
  // Stays 0, and mode stays -1, when eval fails before reaching the routine; no uint8_t mode can
  // be -1, so the two states cannot be confused.
  int calls = 0;
  // These pointers are bare addresses for comparison only, so nothing is read through them once
  // the call is over.
  const void* world = nullptr;
  const void* sink = nullptr;
  const void* route = nullptr;
  const void* introspector = nullptr;
  bool traced = false;
  bool context_known = false;
  std::string text;
  SpanBits span = 0;
  int mode = -1;
  std::string scope;
  // The handed introspector's answers to a label query and a unique query.
  std::string label_query;
  std::string unique_query;
};
// Global because the routine table holds a plain function pointer, which cannot carry state of its
// own.
SeenByRoutine seen;

std::string answer(const IntrospectResult<Value>& r) {
  return r ? std::string("found") : r.error().str();
}

SourceResult<Value> fake_eval_string(EngineContext& engine, CallContext& context,
                                     std::string_view text, SpanBits span, uint8_t mode,
                                     const Scope& scope) {
  ++seen.calls;
  seen.world = engine.world;
  seen.sink = engine.sink;
  seen.route = engine.route;
  seen.introspector = engine.introspector;
  // The queries are made during the call and kept as text, because afterwards the tests hold only
  // the introspector's address.
  if (engine.introspector) {
    const Introspector& asked = engine.introspector->get();
    seen.label_query = answer(asked.query_label(label_id("intro")));
    seen.unique_query = answer(asked.query_unique(Selector::label(label_id("intro"))));
  }
  seen.traced = engine.traced.has_value();
  // Either a location or styles is enough to count as a known context.
  seen.context_known = context.location || context.styles;
  seen.text = std::string(text);
  seen.span = span;
  seen.mode = mode;
  // Starting from empty keeps an earlier call's bindings out of the text; x bound to 2 at span 10
  // adds "x=2@10 ", with the trailing space.
  seen.scope.clear();
  for (const auto& b : scope.bindings)
    seen.scope += b.key.str() + "=" + repr_string(b.value.value) + "@" +
                  std::to_string(b.value.span) + (b.value.category ? "+category" : "") + " ";
  return Value::str(Str("evaluated"));
}

// Fills in one routine and leaves the others at their defaults.
const Routines kFakeRoutines{.eval_string = &fake_eval_string};

std::string run_eval(std::initializer_list<std::pair<const char*, Value>> items) {
  // Without the reset, a call that stops early would still show the mode and count of the call
  // before it.
  seen = SeenByRoutine{};
  EngineContext engine;
  engine.routines = &kFakeRoutines;
  return outcome(call_native(eval_function(), make_args(items), &engine));
}

TEST(Eval, ReadsSourceModeAndScopeBeforeEvaluating) {
  // A null name marks a positional argument.
  const char* none = nullptr;
  Value scope = make_dict();
  dict_insert(scope, Str("x"), vint(2));
  dict_insert(scope, Str("f"), vstr("g"));
  struct Case {
    // The array behind a braced list lives as long as `cases` because Case is an aggregate. A
    // constructor taking the list would end that, and the rows would dangle.
    std::initializer_list<std::pair<const char*, Value>> args;
    const char* outcome;
    int calls;
    int mode;
  };
  // Without a mode argument the routine gets 2, the same as for "code", while "markup" gives 0. In
  // the row with foo, mode and scope are both valid, so foo is left over and is reported with its
  // whole-argument span, 20 + 1 = 21.
  const Case cases[] = {
      {{{none, vstr("1 + 1")}}, "\"evaluated\"", 1, 2},
      {{{none, vstr("*Markup!*")}, {"mode", vstr("markup")}}, "\"evaluated\"", 1, 0},
      {{{none, vstr("x + 1")}, {"scope", scope}}, "\"evaluated\"", 1, 2},
      // The last good mode wins; the first bad one ends the call at itself.
      {{{none, vstr("1")}, {"mode", vstr("math")}, {"mode", vstr("code")}}, "\"evaluated\"", 1, 2},
      {{{none, vstr("1")}, {"mode", vstr("text")}},
       "error: expected \"markup\", \"math\", or \"code\" @11", 0, -1},
      {{{none, vstr("1")}, {"mode", vint(1)}},
       "error: expected \"markup\", \"math\", or \"code\", found integer @11", 0, -1},
      {{{none, vstr("1")}, {"mode", vstr("text")}, {"mode", vstr("code")}},
       "error: expected \"markup\", \"math\", or \"code\" @11", 0, -1},
      {{{none, vstr("1")}, {"scope", vint(1)}}, "error: expected dictionary, found integer @11", 0,
       -1},
      {{{none, vstr("1")}, {"foo", vint(1)}, {"mode", vstr("code")}, {"scope", scope}},
       "error: unexpected argument: foo @21", 0, -1},
      {{{none, vint(1)}}, "error: expected string, found integer @10", 0, -1},
      {{}, "error: missing argument: source @100", 0, -1},
      // A symbol is evaluated as its text.
      {{{none, Value::symbol_single("+")}}, "\"evaluated\"", 1, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_eval(c.args), c.outcome);
    EXPECT_EQ(seen.calls, c.calls) << c.outcome;
    EXPECT_EQ(seen.mode, c.mode) << c.outcome;
  }
  // Run again because the last row of the table has overwritten the record.
  run_eval({{none, vstr("x + 1")}, {"scope", scope}});
  EXPECT_EQ(seen.text, "x + 1");
  // Every binding carries the source argument's span and no category.
  EXPECT_EQ(seen.scope, "x=2@10 f=\"g\"@10 ");
  EXPECT_EQ(seen.span, 10u);
  run_eval({{none, Value::symbol_single("+")}});
  EXPECT_EQ(seen.text, "+");
}

TEST(Eval, HandsOnTheWorldSinkAndRouteButNotTheDocument) {
  DiagnosticSink sink;
  // The address of this handle is what gets compared below, not that of the sink behind it.
  utils::TrackedMut<DiagnosticSink> sink_handle(sink);
  NestingRoute root;
  utils::Tracked<NestingRoute> route(root);
  TrackedIntrospector caller(empty_introspector());
  EngineContext engine;
  engine.routines = &kFakeRoutines;
  engine.sink = &sink_handle;
  engine.route = &route;
  engine.introspector = &caller;
  // Given a value, like the location below, so that the two false checks after the call show eval
  // passing neither on.
  engine.traced = SpanBits{77};
  CallContext context;
  context.location = Location{utils::Hash128{1, 2}};
  seen = SeenByRoutine{};
  auto r = call_func(Value::func_native(&eval_function()), engine, context,
                     make_args({{nullptr, vstr("1")}}));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(seen.sink, &sink_handle);
  EXPECT_EQ(seen.route, &route);
  EXPECT_NE(seen.introspector, nullptr);
  // Eval hands over an introspector of its own instead of the caller's; only the addresses are
  // compared.
  EXPECT_NE(seen.introspector, &caller);
  EXPECT_FALSE(seen.traced);
  EXPECT_FALSE(seen.context_known);
}

TEST(Eval, TheTextNeverSeesTheCallersDocument) {
  auto doc = build_fixture();
  // The label must be findable in the caller's document, or the failed lookups below would prove
  // nothing.
  ASSERT_TRUE(doc->query_label(label_id("intro")).ok());
  TrackedIntrospector caller(*doc);
  EngineContext engine;
  engine.routines = &kFakeRoutines;
  engine.introspector = &caller;
  CallContext context;
  seen = SeenByRoutine{};
  // The fake routine only copies this text; the two recorded answers come from its own queries for
  // the same label.
  auto r = call_func(Value::func_native(&eval_function()), engine, context,
                     make_args({{nullptr, vstr("query(<intro>)")}}));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(seen.label_query, "label `<intro>` does not exist in the document");
  EXPECT_EQ(seen.unique_query, "selector does not match any element");
}

TEST(Target, RefusesArgumentsBeforeAskingTheContext) {
  // This call has both an extra argument and no context, and the argument error is the one that
  // comes back.
  EXPECT_EQ(run(target_function(), {{nullptr, vint(1)}}), "error: unexpected argument @20");
  EXPECT_EQ(run(target_function(), {}),
            "error: can only be used when context is known @100 | try wrapping this in a "
            "`context` expression | the `context` expression should wrap everything that depends "
            "on this function");

  // Builds real styles through the element's own set rule, so the lookup below reads what a
  // document would hold.
  Args set(kCallSpan, {});
  set.push_named(Str("target"), vstr("html"), 40);
  EngineContext engine;
  Styles html = *element_record<TargetElem>().set(engine, set);
  Styles unrelated;
  // Styles that do not mention the target still count as a known context and give "paged".
  // std::pair decays both string literals to const char*, so the two entries share one type
  // despite their different lengths.
  for (auto [styles, want] : {std::pair{&unrelated, "\"paged\""}, std::pair{&html, "\"html\""}}) {
    StyleChain chain(*styles);
    CallContext context;
    context.styles = chain;
    EXPECT_EQ(outcome(call_func(Value::func_native(&target_function()), engine, context,
                                make_args({}))),
              want);
  }
}

TEST(Numbering, PatternsFunctionsAndEveryBadNumber) {
  const char* none = nullptr;
  EngineContext engine = lambda_engine();
  // Prints the whole error list instead of the first entry, since bad numbers are collected and
  // reported together.
  auto num = [&](std::initializer_list<std::pair<const char*, Value>> items) {
    auto r = call_native(numbering_function(), make_args(items), &engine);
    return r ? repr_string(*r) : all_errors(r);
  };
  EXPECT_EQ(num({{none, vstr("i")}, {none, vint(4)}}), "\"iv\"");
  EXPECT_EQ(num({{none, vstr("I")}, {none, vint(14)}}), "\"XIV\"");
  // The first number goes to the `1` and the second to the `a`, so 3 becomes the third letter.
  EXPECT_EQ(num({{none, vstr("1.a")}, {none, vint(2)}, {none, vint(3)}}), "\"2.c\"");
  EXPECT_EQ(num({{none, vstr("1.")}}), "\".\"");  // no numbers: only the suffix
  // A function's result comes back as it is, an integer here.
  Value times_ten = fn1([](const Value& n) { return vint(n.as_int() * 10); });
  EXPECT_EQ(num({{none, times_ten}, {none, vint(4)}}), "40");
  EXPECT_EQ(num({{none, vstr("1")}, {none, vint(-1)}, {none, vint(-2)}}),
            "number must be at least zero @11; number must be at least zero @12");
  // A bad number hides the unexpected foo, which is only reported once the numbers are good, as in
  // the next check.
  EXPECT_EQ(num({{none, vstr("1")}, {none, vint(-1)}, {"foo", vint(1)}}),
            "number must be at least zero @11");
  EXPECT_EQ(num({{none, vstr("1")}, {none, vint(1)}, {"foo", vint(1)}}),
            "unexpected argument: foo @22");
  EXPECT_EQ(num({{none, vint(1)}}), "expected string or function, found integer @10");
  EXPECT_EQ(num({}), "missing argument: numbering @100");
}

TEST(Lower, StringsLowerFullyAndContentTakesTheCaseAsAStyle) {
  EXPECT_EQ(run(lower_function(), {{nullptr, vstr("ABC")}}), "\"abc\"");
  // The capital sigma that ends a word becomes the final small sigma.
  EXPECT_EQ(run(lower_function(), {{nullptr, vstr("ΟΔΟΣ")}}), "\"οδος\"");
  auto r = call_native(lower_function(), make_args({{nullptr, text_element_content(Str("X"))}}));
  ASSERT_TRUE(r.ok());
  // The result is still content, not a string, as the case change is attached to it as a style.
  EXPECT_TRUE(r->is(ValueKind::Content));
  EXPECT_EQ(run(lower_function(), {{nullptr, vstr("a")}, {nullptr, vstr("b")}}),
            "error: unexpected argument @21");
}

}  // namespace
}  // namespace orvel::library::testing
