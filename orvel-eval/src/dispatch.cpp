// One selection over the expression kinds, then the span stamping and the
// value tracer's check that every expression shares.
#include <string>

#include "orvel-library/foundations/access.h"
#include "orvel-library/foundations/scalars.h"
#include "orvel-library/math/mod.h"
#include "orvel-library/model/par.h"
#include "orvel-library/text/linebreak.h"
#include "orvel-library/text/space.h"
#include "state.h"

namespace orvel::eval {

namespace {

// A kind that a later part of the evaluator brings.
SourceResult<Value> not_yet(const SyntaxNode& node, std::string_view what) {
  // Builds an error at the node's span, never a placeholder value, so evaluation stops there.
  // `what` opens the message: the call below yields "this expression cannot be evaluated yet".
  return support::err(
      library::error_at(span_of(node), Str(std::string(what) + " cannot be evaluated yet")));
}

// Leaves a break or continue pending in `state.flow` and succeeds; nothing unwinds here. The code
// that called must look at `state.flow` afterwards, as `eval_code_sequence` does after each
// statement. If the event is still pending when a closure's body ends, `run_closure` turns it into
// the "outside of loop" error at `span`.
SourceResult<Value> record_flow(EvaluatorState& state, FlowEvent::Kind kind, SpanBits span) {
  // The first event wins: with a return already pending, a later break leaves it and its value in
  // place.
  if (!state.flow) state.flow = FlowEvent{kind, span, std::nullopt, false};
  // None joins as nothing, so what the sequence gathered so far survives. In `{ "a"; break; "b" }`
  // the output is "a" when the break runs, stays "a" after the join, and the loop over statements
  // ends before "b".
  return Value::none();
}

// The full selection by kind. It neither stamps the result nor informs the tracer;
// `eval_expression_dispatch` does both once this returns. The six kinds that function picks out
// itself have cases here too, and the two must agree: a change made only here would not reach
// expressions that are dispatched.
SourceResult<Value> eval_kind(Expression expr, EvaluatorState& state) {
  const SyntaxNode& node = *expr.node;
  switch (expr.variant) {
    case Expr::Text:
    case Expr::SmartQuote:
    case Expr::Strong:
    case Expr::Emph:
    case Expr::Raw:
    case Expr::Link:
    case Expr::Label:
    case Expr::Ref:
    case Expr::Heading:
    case Expr::ListItem:
    case Expr::EnumItem:
    case Expr::TermItem:
    case Expr::Equation:
      // Passes the whole expression and not just its node, since these kinds share one function
      // that still has to tell them apart.
      return eval_markup_kind(expr, state);
    case Expr::Space:
      return library::shared_space_content();
    case Expr::Linebreak:
      return library::shared_linebreak_content();
    case Expr::Parbreak:
      return library::shared_parbreak_content();
    case Expr::Escape:
      return library::symbol_from_char(syntax::escape_value(node));
    case Expr::Shorthand:
      return library::symbol_from_char(syntax::shorthand_value(node));
    case Expr::Math:
      return eval_math_sequence(node, state);
    case Expr::MathShorthand:
      return library::symbol_from_char(syntax::math_shorthand_value(node));
    case Expr::MathText:
      return eval_math_text(node);
    case Expr::MathIdent:
      return eval_math_ident(node, state);
    case Expr::MathFieldAccess:
      return eval_math_field_access(node, state);
    case Expr::MathAlignPoint:
      return library::math::shared_align_point();
    case Expr::MathCall:
      return eval_math_call(node, state);
    case Expr::MathDelimited:
      return eval_math_delimited(node, state);
    case Expr::MathAttach:
      return eval_math_attach(node, state);
    case Expr::MathPrimes:
      return eval_math_primes(node);
    case Expr::MathFrac:
      return eval_math_frac(node, state);
    case Expr::MathRoot:
      return eval_math_root(node, state);
    case Expr::Ident:
      return eval_identifier(node, state);
    case Expr::None:
      return Value::none();
    case Expr::Auto:
      return Value::auto_();
    case Expr::Bool:
      return Value::boolean(syntax::bool_literal_value(node));
    case Expr::Int:
      return Value::integer(syntax::int_literal_value(node));
    case Expr::Float:
      return Value::float_(syntax::float_literal_value(node));
    case Expr::Numeric:
      return eval_numeric(node);
    case Expr::Str:
      return eval_string_literal(node);
    case Expr::CodeBlock:
      return eval_code_block(node, state);
    case Expr::ContentBlock:
      return eval_content_block(node, state);
    case Expr::Parenthesized:
      return eval_child(node, state);
    case Expr::Array:
      return eval_array(node, state);
    case Expr::Dict:
      return eval_dict(node, state);
    case Expr::Unary:
      return eval_unary(node, state);
    case Expr::Binary:
      return eval_binary(node, state);
    case Expr::FieldAccess:
      return eval_field_access(node, state);
    case Expr::FuncCall:
      return eval_func_call(node, state);
    case Expr::Closure:
      return eval_closure(node, state);
    case Expr::LetBinding:
      return eval_let_binding(node, state);
    case Expr::DestructAssignment:
      return eval_destruct_assignment(node, state);
    case Expr::SetRule:
      // A set rule styles the rest of its sequence, so `eval_code_sequence` takes it before
      // dispatching. One that arrives here has no rest to apply to, for instance as the whole body
      // of a closure.
      return support::err(library::error_at(
          span_of(node), "set is only allowed directly in code and content blocks"));
    case Expr::ShowRule:
      // As with set: the recipe is applied to the content that follows, which only the sequence
      // can supply.
      return support::err(library::error_at(
          span_of(node), "show is only allowed directly in code and content blocks"));
    case Expr::Contextual:
      return eval_contextual(node, state);
    case Expr::Conditional:
      return eval_conditional(node, state);
    case Expr::WhileLoop:
      return eval_while_loop(node, state);
    case Expr::ForLoop:
      return eval_for_loop(node, state);
    case Expr::ModuleImport:
      return eval_module_import(node, state);
    case Expr::ModuleInclude:
      return eval_module_include(node, state);
    case Expr::LoopBreak:
      return record_flow(state, FlowEvent::Kind::Break, span_of(node));
    case Expr::LoopContinue:
      return record_flow(state, FlowEvent::Kind::Continue, span_of(node));
    case Expr::FuncReturn:
      return eval_return(node, state);
  }
  // The switch has no default, so a kind without a case falls through to this error.
  return not_yet(node, "this expression");
}

}  // namespace

// Needs no state, as the value depends on the node alone. The second reading is made only when the
// first returns nothing.
Value eval_string_literal(const SyntaxNode& node) {
  if (auto plain = syntax::plain_string_literal(node)) return Value::str(Str(*plain));
  return Value::str(Str(syntax::string_literal_value(node)));
}

// Success does not mean that control goes on normally: a break returns none with `state.flow` set,
// so callers running several expressions must check it after each.
SourceResult<Value> eval_expression_dispatch(Expression expr, EvaluatorState& state) {
  SpanBits span = span_of(*expr.node);
  // The result travels on as it is, stamped in place: every expression
  // passes through here.
  // The most frequent kinds skip the full selection, whose frame costs as
  // much as a short expression's own work.
  SourceResult<Value> out = [&]() -> SourceResult<Value> {
    // These returns leave the lambda, not the function, so the shortcuts also reach the finishing
    // step below.
    switch (expr.variant) {
      case Expr::Ident:
        return eval_identifier(*expr.node, state);
      case Expr::Int:
        return Value::integer(syntax::int_literal_value(*expr.node));
      case Expr::Binary:
        return eval_binary(*expr.node, state);
      case Expr::FuncCall:
        return eval_func_call(*expr.node, state);
      case Expr::Str:
        return eval_string_literal(*expr.node);
      case Expr::Space:
        return library::shared_space_content();
      default:
        return eval_kind(expr, state);
    }
  }();
  // Errors pass through untouched, keeping the span they were raised with. Code that evaluates a
  // block without coming through here must finish the value itself, as `eval_block_in_scope` does.
  if (out) finish_expression(*out, span, state);
  return out;
}

}  // namespace orvel::eval
