// The evaluator state every expression evaluation works on, the flow
// events, the markup and code expression streams and the per-kind
// evaluations the dispatcher selects.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "closure.h"
#include "library_names.h"
#include "loop_names.h"
#include "orvel-eval/eval.h"
#include "orvel-library/foundations/args.h"
#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/operators.h"
#include "orvel-library/foundations/value_display.h"
#include "orvel-syntax/ast.h"

namespace orvel::eval {

using library::Args;
using library::Binding;
using library::CallContext;
using library::DiagList;
using library::Diagnostic;
using library::EcoVec;
using library::EngineContext;
using library::HintedMessage;
using library::HintedResult;
using library::Scope;
using library::SpanBits;
using library::Str;
using library::ValueKind;
using syntax::Expr;
using syntax::Expression;
using syntax::SyntaxKind;
using syntax::SyntaxNode;

// A break, continue or return waiting for the loop or function that takes
// it; at most one is pending and the first raised wins.
struct FlowEvent {
  enum class Kind : uint8_t { Break, Continue, Return };
  Kind kind;
  SpanBits span;
  std::optional<Value> value;  // of a return
  bool conditional = false;    // a return that passed through a branch or loop
};

struct EvaluatorState {
  EngineContext engine;
  CallContext* context = nullptr;
  library::Scopes scopes;
  std::optional<FlowEvent> flow;
  // The span whose evaluated values go to the value tracer.
  std::optional<SpanBits> inspected;
  LibraryNames library_names;
  // The running loop's resolved names; null outside loops.
  LoopNames* loop_names = nullptr;
};

// The binding the running loop's table keeps for `ident`; null when it
// keeps none.
inline Binding* kept_loop_binding(const EvaluatorState& state, const SyntaxNode& ident) {
  return state.loop_names ? state.loop_names->find(ident, state.scopes.enclosing.size())
                          : nullptr;
}

// The binding `ident`, named `name`, has on the stack; null when no scope
// of the stack holds it. Inside a loop the answer found once is kept.
inline Binding* find_on_stack_at(EvaluatorState& state, const SyntaxNode& ident,
                                 std::string_view name) {
  LoopNames* names = state.loop_names;
  if (!names) return library::find_on_stack_mut(state.scopes, name);
  std::size_t depth = state.scopes.enclosing.size();
  if (Binding* kept = names->find(ident, depth)) return kept;
  Binding* b = library::find_on_stack_mut(state.scopes, name);
  if (b) names->note(ident, depth, b);
  return b;
}

inline SpanBits span_of(const SyntaxNode& node) { return node.span().raw(); }

// Makes `v`, which holds an integer, the integer `n`. An integer owns
// nothing, so the new value is built over the old one, without the
// exchange and release check of an assignment.
inline void overwrite_integer(Value& v, int64_t n) {
  std::destroy_at(&v);
  std::construct_at(&v, Value::integer(n));
}

// The value shown as content, taking the span of `node` when it has none of
// its own. Content, by far the most common value in markup and math, passes
// without the display call.
inline Value displayed_at(Value v, const SyntaxNode& node) {
  Value c = v.is(ValueKind::Content) ? std::move(v) : library::value_display(std::move(v));
  if (c.span() == library::kDetachedSpan) c.set_span(span_of(node));
  return c;
}

// Writes a warning at `span` through the state's sink (replayed on reuse).
void warn_at(EvaluatorState& state, SpanBits span, Str message, std::vector<Str> hints = {});
// Hands a copy of an evaluated value to the value tracer.
void trace_inspected_value(EvaluatorState& state, const Value& value);

// ---- Dispatch ----

SourceResult<Value> eval_expression_dispatch(Expression expr, EvaluatorState& state);
// What dispatch does with every expression's value: a content or function
// value without a span takes the expression's, and the tracer sees it.
// Inline: most values (none, numbers) need neither, and a loop's every
// step ends here.
inline void finish_expression(Value& v, SpanBits span, EvaluatorState& state) {
  if ((v.is(ValueKind::Content) || v.is(ValueKind::Func)) && v.span() == library::kDetachedSpan)
    v.set_span(span);
  if (state.inspected && *state.inspected == span) trace_inspected_value(state, v);
}
// A string literal's value; one without escapes is its own text, taken in
// place without the full reading.
Value eval_string_literal(const SyntaxNode& node);
// An operand's value, as dispatch gives it. An integer literal, the most
// common operand, is read in place: its value takes no span, and without
// inspection nothing traces it; a string literal neither. So is a name a
// loop reads again, when its binding has no deprecation to warn of and its
// value no span to take.
[[gnu::always_inline]] inline SourceResult<Value> eval_operand(Expression expr,
                                                               EvaluatorState& state) {
  if (!state.inspected) {
    if (expr.variant == Expr::Int) return Value::integer(syntax::int_literal_value(*expr.node));
    if (expr.variant == Expr::Str) return eval_string_literal(*expr.node);
    if (expr.variant == Expr::Ident)
      if (const Binding* kept = kept_loop_binding(state, *expr.node);
          kept && !kept->deprecation && !kept->value.is(ValueKind::Content) &&
          !kept->value.is(ValueKind::Func))
        return kept->value;
  }
  return eval_expression_dispatch(expr, state);
}
inline SourceResult<Value> eval_child(const SyntaxNode& node, EvaluatorState& state) {
  return eval_expression_dispatch(syntax::first_child_expr(node), state);
}

// ---- Markup ----

// The children of a Markup node, with the flag that drops the line break
// after a statement; shared with the nested evaluation of the rest after a
// set or show rule.
class MarkupStream {
 public:
  explicit MarkupStream(const SyntaxNode& markup) : children_(markup.children()) {}
  std::optional<Expression> next();
  std::size_t remaining() const { return children_.size() - pos_; }
  // A file's top level: its runs of plain markup are kept between
  // evaluations (markup_runs.h).
  void keep_plain_runs() { plain_runs_ = true; }
  bool keeps_plain_runs() const { return plain_runs_; }

 private:
  void fetch_ahead();

  std::span<const SyntaxNode> children_;
  std::size_t pos_ = 0;
  bool statement_ = false;
  bool plain_runs_ = false;
  std::uintptr_t fetched_ = 0;  // the end of the memory fetch_ahead asked for
};

class CodeStream {
 public:
  explicit CodeStream(const SyntaxNode& code) : children_(code.children()) {}
  // Inline, so the answer stays in registers: read back from memory, its
  // one-byte variant stalls the load that passes it on.
  std::optional<Expression> next() {
    while (pos_ < children_.size())
      if (auto e = syntax::cast_expr(children_[pos_++])) return e;
    return std::nullopt;
  }

 private:
  std::span<const SyntaxNode> children_;
  std::size_t pos_ = 0;
};

SourceResult<Value> eval_markup_sequence(MarkupStream& stream, EvaluatorState& state);
SourceResult<Value> eval_math_sequence(const SyntaxNode& math, EvaluatorState& state);
SourceResult<Value> eval_markup_kind(Expression expr, EvaluatorState& state);

// ---- Code ----

SourceResult<Value> eval_code_sequence(CodeStream& stream, EvaluatorState& state);
// The warning for a return that drops the content joined before it; a
// flow event is pending and `output` is what the sequence joined up to it.
void warn_discarded_content(EvaluatorState& state, const Value& output);
// eval_code_statement with a flow event pending, which the statement's
// own events give way to.
SourceResult<Value> eval_code_statement_past_event(Expression expr, EvaluatorState& state);
// The sequence of the one expression `expr`, neither a set nor a show rule,
// as eval_code_sequence gives it: the value as it is, since joined onto
// none it stays what it was. Inline, as a loop's step of one statement and
// a branch of one expression run it.
inline SourceResult<Value> eval_code_statement(Expression expr, EvaluatorState& state) {
  if (state.flow) [[unlikely]]
    return eval_code_statement_past_event(expr, state);
  SourceResult<Value> out = eval_expression_dispatch(expr, state);
  if (out && state.flow) warn_discarded_content(state, *out);
  return out;
}
// The sequence of `statements`, none a set or show rule, as
// eval_code_sequence gives it when no flow event is pending at its start.
SourceResult<Value> eval_code_statements(std::span<const Expression> statements,
                                         EvaluatorState& state);
// The code inside a code block, an empty one when it has none.
const SyntaxNode& block_code(const SyntaxNode& block);
SourceResult<Value> eval_code_block(const SyntaxNode& node, EvaluatorState& state);
SourceResult<Value> eval_content_block(const SyntaxNode& node, EvaluatorState& state);
// Whether evaluating `node` can define a name in the scope it runs in: a
// let binding or an import anywhere in its tree (those in nested blocks,
// which define in scopes of their own, count too).
bool defines_names(const SyntaxNode& node);
// A code or content block evaluated as dispatch would, but in the current
// scope: the same value and effects for a block that defines no names,
// whose own scope would stay empty.
SourceResult<Value> eval_block_in_scope(Expression block, EvaluatorState& state);

// ---- Calls ----

SourceResult<Value> eval_func_call(const SyntaxNode& node, EvaluatorState& state);
// A call `node` whose callee is no field access, evaluated up to the call
// itself as eval_func_call does: the depth check, the function, then its
// arguments into `args` (an empty list).
SourceResult<void> eval_plain_call(const SyntaxNode& node, Expression callee,
                                   EvaluatorState& state, Value& func, Args& args);
// Fills `args`, an empty list, with the arguments of `node`. The list is the
// caller's: it keeps its first items in its own body, so every move of it
// copies them.
SourceResult<void> eval_args(const SyntaxNode& node, EvaluatorState& state, Args& args);
SourceResult<Value> call_guarded(EvaluatorState& state, Value func, Args&& args, SpanBits span);
// As call_guarded for a method, with the receiver lent (library::call_method_lent):
// the caller keeps it alive and unchanged until the call returns.
SourceResult<Value> call_guarded_method(EvaluatorState& state, Value func, const Value& receiver,
                                        SpanBits receiver_span, Args&& args, SpanBits span);
// Gives every error outside the call's own source text a trace point of
// the call named `name` at `span`.
DiagList trace_call_errors(EvaluatorState& state, DiagList errors, Str name, SpanBits span);
// The same rule with a trace point of any kind: every error outside the
// source text at `span` gets `entry`.
DiagList trace_errors(EvaluatorState& state, DiagList errors, library::TraceEntry entry,
                      SpanBits span);

// What a call of the form target.name(..) resolves to.
struct FieldCallee {
  enum class Kind : uint8_t { Method, Function, NotAFunction };
  Kind kind;
  Value callee;
  Value receiver;       // of a method
  HintedMessage error;  // of a value that is no function
};
// The method or function under `field` of `target`; `in_math` picks the
// hints that fit math mode.
SourceResult<FieldCallee> resolve_field_call(EvaluatorState& state, const SyntaxNode& callee,
                                             std::string_view field, SpanBits field_span,
                                             Value target, bool in_math);

// ---- Math ----

// Evaluates `expr` and makes its value content, with the expression's span
// when it has none.
SourceResult<Value> show_expression(Expression expr, EvaluatorState& state);
SourceResult<Value> eval_math_ident(const SyntaxNode& node, EvaluatorState& state);
// A MathIdent or MathFieldAccess node's value.
SourceResult<Value> eval_math_target(const SyntaxNode& node, EvaluatorState& state);
Value eval_math_text(const SyntaxNode& node);
SourceResult<Value> eval_math_field_access(const SyntaxNode& node, EvaluatorState& state);
SourceResult<Value> eval_math_delimited(const SyntaxNode& node, EvaluatorState& state);
SourceResult<Value> eval_math_attach(const SyntaxNode& node, EvaluatorState& state);
Value eval_math_primes(const SyntaxNode& node);
SourceResult<Value> eval_math_frac(const SyntaxNode& node, EvaluatorState& state);
SourceResult<Value> eval_math_root(const SyntaxNode& node, EvaluatorState& state);
SourceResult<Value> eval_math_call(const SyntaxNode& node, EvaluatorState& state);
// Named arguments first, then the positional ones, each row gathered into
// one array.
SourceResult<Args> eval_math_args(const SyntaxNode& node, EvaluatorState& state);
// Replaces the staged arguments from `row_start` on by one array of their
// values.
void gather_math_row(EcoVec<library::Arg>& staged, std::size_t row_start, SpanBits span);

// ---- Fields and methods ----

// Warns of a deprecated binding read at `span`; nothing when `d` is null.
void warn_deprecated(EvaluatorState& state, SpanBits span, const library::Deprecation* d);

SourceResult<Value> eval_field_access(const SyntaxNode& node, EvaluatorState& state);
// Reads `field` of `target`; failures sit at the field's span.
SourceResult<Value> access_field(Value target, std::string_view field, EvaluatorState& state,
                                 SpanBits field_span);
bool is_mutating_method(std::string_view name);
bool is_dict_mutating_method(std::string_view name);
// One of push, pop, insert or remove on the array or dictionary in `place`.
SourceResult<Value> call_method_mut(Value& place, std::string_view name, Args&& args,
                                    SpanBits span);
// "type <type> has no method `<method>`".
Str missing_method_error(const Value& v, std::string_view method);

// ---- Mutable places and assignment ----

// A place valid until the state is used again.
SourceResult<Value*> access_mut(EvaluatorState& state, Expression expr);
// The variable `ident` as a place; a loop's kept binding is one of the
// stack's, so only its capturer can refuse it, and it is given without
// the search.
SourceResult<Value*> search_variable_mut(EvaluatorState& state, const SyntaxNode& ident);
inline SourceResult<Value*> access_variable_mut(EvaluatorState& state, const SyntaxNode& ident) {
  if (!state.inspected)
    if (Binding* kept = kept_loop_binding(state, ident); kept && !kept->capturer)
      return &kept->value;
  return search_variable_mut(state, ident);
}
// The dictionary that the target of `target.field` designates.
SourceResult<Value*> access_dict_mut(EvaluatorState& state, const SyntaxNode& field_access);
SourceResult<int64_t> take_index_argument(Args& args);
SourceResult<Str> take_key_argument(Args& args);
SourceResult<Value> eval_destruct_assignment(const SyntaxNode& node, EvaluatorState& state);
// `=` when `operation` is null, else `+=`, `-=`, `*=` or `/=`; `adds` for
// `+=`.
SourceResult<Value> apply_assignment(const SyntaxNode& node, EvaluatorState& state,
                                     library::OperatorFn operation, bool adds = false);

// ---- Control flow ----

SourceResult<Value> eval_conditional(const SyntaxNode& node, EvaluatorState& state);
SourceResult<Value> eval_while_loop(const SyntaxNode& node, EvaluatorState& state);
SourceResult<Value> eval_for_loop(const SyntaxNode& node, EvaluatorState& state);
SourceResult<Value> eval_return(const SyntaxNode& node, EvaluatorState& state);

// ---- Set and show rules ----

SourceResult<library::Styles> eval_set_rule(const SyntaxNode& node, EvaluatorState& state);
SourceResult<library::Recipe> eval_show_rule(const SyntaxNode& node, EvaluatorState& state);
// A recipe without a selector applied to `content` at once; one with a
// selector attached to it as a style.
SourceResult<Value> apply_show_to_rest(Value content, EvaluatorState& state,
                                       library::Recipe recipe);
// The error with the hint to reach a standard-library name that `expr`, an
// identifier, shadows.
HintedMessage hint_shadowed_std(EvaluatorState& state, Expression expr, HintedMessage message);

// ---- Imports ----

// `import` binds names of another module, a package or a scope here;
// `include` gives a file's content.
SourceResult<Value> eval_module_import(const SyntaxNode& node, EvaluatorState& state);
SourceResult<Value> eval_module_include(const SyntaxNode& node, EvaluatorState& state);

// ---- Closures ----

SourceResult<Value> eval_closure(const SyntaxNode& node, EvaluatorState& state);
// Content of one context element over a closure of the body.
SourceResult<Value> eval_contextual(const SyntaxNode& node, EvaluatorState& state);
// The `call_closure` routine: binds the arguments and runs the body,
// memoized on the closure-call cache.
SourceResult<Value> invoke_closure_memo(EngineContext& engine, CallContext& context,
                                        const Value& func, Args&& args);

// ---- Bindings ----

SourceResult<Value> eval_let_binding(const SyntaxNode& node, EvaluatorState& state);
void define_variable(EvaluatorState& state, const SyntaxNode& ident, Binding&& binding);
// The binding step of destructuring: define here, assign for assignments.
using BindStep = SourceResult<void> (*)(EvaluatorState& state, Expression target, Value value);
SourceResult<void> destructure_with(EvaluatorState& state, syntax::Pattern pattern, Value value,
                                    BindStep step);
SourceResult<void> destructure(EvaluatorState& state, syntax::Pattern pattern, Value value);
SourceResult<Value> eval_identifier(const SyntaxNode& node, EvaluatorState& state);
// The binding an identifier reads, with its deprecation warned as
// eval_identifier warns it.
SourceResult<const Binding*> find_identifier(const SyntaxNode& node, EvaluatorState& state);

// ---- Literals and operators ----

Value eval_numeric(const SyntaxNode& node);
SourceResult<Value> eval_array(const SyntaxNode& node, EvaluatorState& state);
SourceResult<Value> eval_dict(const SyntaxNode& node, EvaluatorState& state);
SourceResult<Value> eval_unary(const SyntaxNode& node, EvaluatorState& state);
SourceResult<Value> eval_binary(const SyntaxNode& node, EvaluatorState& state);

}  // namespace orvel::eval
