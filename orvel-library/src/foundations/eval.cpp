/*
 * Implements the native function eval, which runs a string as code, markup or math. The parameter
 * types turn the call's arguments into a text with its span, a mode and a dictionary; Eval::call
 * then turns the dictionary into a scope and hands everything to the evaluator through the
 * engine's table of routines. The evaluation gets an engine context of its own that shares the
 * caller's world, sink and route but not its introspector.
 */
#include "orvel-library/foundations/eval.h"

#include <utility>

#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/introspection/introspector.h"
#include "orvel-utils/memo.h"
#include "support/expect.h"

namespace orvel::library {

namespace {

// The routine's mode byte: markup 0, math 1, code 2.
enum class EvalMode : uint8_t { Markup = 0, Math = 1, Code = 2 };

struct SourceText {
  Str text;
  SpanBits span;
};

// The positional `source`, a string or a symbol's text, with the span its
// evaluated nodes will carry.
struct SourceParam {
  using Out = SourceText;
  std::string_view name;
  std::string_view docs;
  // Removes the next positional value from args. The span is kept beside the text because it
  // serves twice: a failed cast is reported at it, and Eval::call passes it on for the evaluated
  // text and for the scope's bindings.
  SourceResult<SourceText> take(Args& args) const {
    auto taken = args.take_positional_value();
    if (!taken) return support::err(args.missing_argument_error(name));
    auto text = cast_value_to_str(std::move(taken->value));
    if (!text) return support::err(hinted_error_at(taken->span, std::move(text).error()));
    return SourceText{std::move(*text), taken->span};
  }
  void describe(ParamInfo& p) const {
    p.input = CastInfo::of(ValueKind::Str);
    p.positional = p.required = true;
  }
};

}  // namespace

// A specialization of Cast may not stand inside the unnamed namespace, so that namespace is closed
// before this and reopened after it. It must also come before Eval::params, whose
// NamedOr<EvalMode> relies on it.
template <>
struct Cast<EvalMode> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Str); }
  static HintedResult<EvalMode> cast(Value v) {
    if (v.is(ValueKind::Str)) {
      std::string_view s = v.as_str().view();
      if (s == "markup") return EvalMode::Markup;
      if (s == "math") return EvalMode::Math;
      if (s == "code") return EvalMode::Code;
    }
    // An unknown string such as "text" falls through to here and gets the same mismatch error as a
    // value of another kind.
    return support::err(cast_mismatch_error(describe(), v));
  }
  static CastInfo describe() {
    return CastInfo::value(Value::str(Str("markup")), "Evaluate as markup, as in a Orvel file.") +
           CastInfo::value(Value::str(Str("math")), "Evaluate as math, as in an equation.") +
           CastInfo::value(Value::str(Str("code")), "Evaluate as code, as after a hash.");
  }
};

namespace {

// The dictionary's entries in order, each bound at the source's span.
Scope scope_from_dict(const Value& dict, SpanBits span) {
  // Values are copied into the bindings, so the scope does not depend on the dictionary staying
  // alive.
  Scope scope;
  for (const auto& entry : dict.as_dict()->map) {
    Binding b;
    b.value = entry.value;
    b.span = span;
    scope_define(scope, entry.key, std::move(b));
  }
  return scope;
}

struct Eval {
  static constexpr NativeInfo info{
      .name = "eval",
      .title = "Evaluate",
      .docs = "Evaluates a string as Orvel code.\n\nThis function should only be used as a last "
              "resort.",
      .qualified_name = "eval",
      .source_file = "foundations"};
  static auto params() {
    // The order of the tuple matches the parameters of call after the Call itself. Defaults are
    // written as language values, so the mode's default is the string "code" and not the enum.
    return std::tuple{
        SourceParam{"source", "A string of Orvel code to evaluate."},
        NamedOr<EvalMode>{"mode",
                          "The syntactical mode in which the string is parsed.",
                          [] { return Value::str(Str("code")); }},
        NamedOr<DictValue>{"scope", "A scope of definitions that are made available.",
                       [] { return make_dict(); }}};
  }
  static CastInfo returns() { return CastInfo::any(); }
  static SourceResult<Value> call(Call& call, SourceText source, EvalMode mode, DictValue dict);
};

SourceResult<Value> Eval::call(Call& call, SourceText source, EvalMode mode, DictValue dict) {
  // Both the table and its entry are checked before the call through the pointer at the end.
  support::expect(call.engine.routines && call.engine.routines->eval_string,
                  "the evaluator's routines are installed");
  Scope scope = scope_from_dict(dict.v, source.span);
  // The text must not see the document: a fresh empty introspector and no
  // traced span, both under identities of their own.
  EmptyIntrospector nothing;
  // isolated holds only a pointer to this wrapper, and the wrapper refers to nothing. Both are
  // locals of this function, so they live until eval_string has returned.
  utils::Tracked<Introspector> introspector(nothing);
  EngineContext isolated;
  isolated.routines = call.engine.routines;
  isolated.world = call.engine.world;
  isolated.introspector = &introspector;
  isolated.sink = call.engine.sink;
  isolated.route = call.engine.route;
  // The evaluated text gets a default call context instead of one taken from the caller.
  CallContext no_context;
  return call.engine.routines->eval_string(isolated, no_context, source.text.view(), source.span,
                                           static_cast<uint8_t>(mode), scope);
}

}  // namespace

const FunctionRecord& eval_function() { return native_record<Eval>(); }

}  // namespace orvel::library
