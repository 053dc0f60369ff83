// Code sequences and blocks: expressions joined into one value, each block
// in a scope of its own.
#include <limits>
#include <optional>
#include <string>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/ops.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/introspection/state.h"
#include "orvel-library/text/raw.h"
#include "state.h"

namespace orvel::eval {

namespace {

const SyntaxNode& child_or_empty(const SyntaxNode& node, SyntaxKind kind) {
  for (const auto& c : node.children())
    if (c.kind() == kind) return c;
  static const SyntaxNode empty_code = SyntaxNode::inner(SyntaxKind::Code, {});
  static const SyntaxNode empty_markup = SyntaxNode::inner(SyntaxKind::Markup, {});
  return kind == SyntaxKind::Code ? empty_code : empty_markup;
}

// Whether a counter step or a state update sits anywhere in the content's
// tree, fields included.
bool holds_update(const Value& v) {
  if (v.is(ValueKind::Array)) {
    for (const Value& item : v.as_array())
      if (holds_update(item)) return true;
    return false;
  }
  if (!v.is(ValueKind::Content)) return false;
  library::ContentRef c = v.as_content();
  if (c.elem == &library::element_record<library::CounterUpdateElem>() ||
      c.elem == &library::element_record<library::StateUpdateElem>())
    return true;
  for (const library::FieldRecord& f : c.elem->fields)
    if (f.get)
      if (auto field = f.get(*c.header); field && holds_update(*field)) return true;
  return false;
}

}  // namespace

// The warning for a return that drops the content joined before it; `flow`
// is pending and `output` is what the sequence joined up to it.
void warn_discarded_content(EvaluatorState& state, const Value& output) {
  const FlowEvent& f = *state.flow;
  if (f.kind == FlowEvent::Kind::Return && f.value && !f.conditional &&
      output.is(ValueKind::Content)) {
    std::vector<Str> hints{"try omitting the `return` to automatically join all values"};
    if (holds_update(output))
      hints.push_back(
          "state/counter updates are content that must end up in the document to have an "
          "effect");
    warn_at(state, f.span, "this return unconditionally discards the content before it",
            std::move(hints));
  }
}

namespace {

// A statement's value `v` joined onto the sequence's `output`. The output
// is moved in, so a uniquely held string or array grows in place and a
// block building it piece by piece stays linear. Joining with none
// changes nothing.
[[gnu::always_inline]] inline SourceResult<void> join_statement(Value& output, Value&& v,
                                                                SpanBits span) {
  if (v.is(ValueKind::None)) return {};
  if (output.is(ValueKind::None)) {
    output = std::move(v);
  } else {
    auto joined = library::join_values(std::move(output), std::move(v));
    if (!joined) return support::err(library::error_at(span, std::move(joined).error()));
    output = std::move(*joined);
  }
  return {};
}

void close_scope(EvaluatorState& state) {
  support::expect(!state.scopes.enclosing.empty(), "no pushed scope");
  state.scopes.leave();
}

// The sequence inside a code block (else a content block), in the current
// scope.
SourceResult<Value> eval_block_body(const SyntaxNode& node, bool code, EvaluatorState& state) {
  if (code) {
    CodeStream stream(child_or_empty(node, SyntaxKind::Code));
    return eval_code_sequence(stream, state);
  }
  MarkupStream stream(child_or_empty(node, SyntaxKind::Markup));
  return eval_markup_sequence(stream, state);
}

}  // namespace

SourceResult<Value> eval_code_sequence(CodeStream& stream, EvaluatorState& state) {
  std::optional<FlowEvent> outer = std::move(state.flow);
  state.flow.reset();
  Value output;
  while (auto expr = stream.next()) {
    SpanBits span = span_of(*expr->node);
    Value v;
    switch (expr->variant) {
      case Expr::SetRule: {
        LW_TRY(library::Styles styles, eval_set_rule(*expr->node, state));
        if (state.flow) break;
        // A rule in code always yields content, styled even when empty.
        LW_TRY(Value rest, eval_code_sequence(stream, state));
        v = library::style_content(library::value_display(std::move(rest)), std::move(styles));
        break;
      }
      case Expr::ShowRule: {
        LW_TRY(library::Recipe recipe, eval_show_rule(*expr->node, state));
        if (state.flow) break;
        LW_TRY(Value rest, eval_code_sequence(stream, state));
        LW_TRY(Value shown, apply_show_to_rest(library::value_display(std::move(rest)), state,
                                               std::move(recipe)));
        v = std::move(shown);
        break;
      }
      default: {
        LW_TRY(Value evaluated, eval_expression_dispatch(*expr, state));
        v = std::move(evaluated);
      }
    }
    LW_TRY_VOID(join_statement(output, std::move(v), span));
    if (state.flow) {
      warn_discarded_content(state, output);
      break;
    }
  }
  if (outer) state.flow = std::move(outer);
  return output;
}

SourceResult<Value> eval_code_statements(std::span<const Expression> statements,
                                         EvaluatorState& state) {
  Value output;
  for (Expression expr : statements) {
    LW_TRY(Value v, eval_expression_dispatch(expr, state));
    LW_TRY_VOID(join_statement(output, std::move(v), span_of(*expr.node)));
    if (state.flow) {
      warn_discarded_content(state, output);
      break;
    }
  }
  return output;
}

SourceResult<Value> eval_code_statement_past_event(Expression expr, EvaluatorState& state) {
  std::optional<FlowEvent> outer = std::move(state.flow);
  state.flow.reset();
  SourceResult<Value> out = eval_code_statement(expr, state);
  if (!out) return out;
  state.flow = std::move(outer);
  return out;
}

const SyntaxNode& block_code(const SyntaxNode& block) {
  return child_or_empty(block, SyntaxKind::Code);
}

namespace {

// Inner nodes a block's expression is searched through for definitions
// before the block gives up and takes a scope of its own.
constexpr int kDefinitionSearchBudget = 12;

// Whether the tree at `node` may define a name: it holds a let binding or
// an import, or more than `budget` inner nodes to look through.
bool may_define_names(const SyntaxNode& node, int& budget) {
  const SyntaxKind k = node.kind();
  if (k == SyntaxKind::LetBinding || k == SyntaxKind::ModuleImport) return true;
  if (node.form() == syntax::NodeForm::Leaf) return false;
  if (--budget < 0) return true;
  for (const auto& c : node.children()) {
    // Most children are leaves, which define nothing: passed over here
    // rather than in a call each.
    if (c.form() == syntax::NodeForm::Leaf) continue;
    if (may_define_names(c, budget)) return true;
  }
  return false;
}

// The one expression of a code block, when it is neither a rule nor able
// to define a name: the block's own scope would stay empty, so it runs in
// the scope around it, as the block's sequence would run it. A branch of a
// conditional, `{ n }`, is mostly such a block.
std::optional<Expression> sole_plain_expression(const SyntaxNode& block) {
  std::optional<Expression> only;
  for (const auto& c : block_code(block).children()) {
    auto e = syntax::cast_expr(c);
    if (!e) continue;
    if (only) return std::nullopt;
    only = e;
  }
  if (!only || only->variant == Expr::SetRule || only->variant == Expr::ShowRule)
    return std::nullopt;
  int budget = kDefinitionSearchBudget;
  if (may_define_names(*only->node, budget)) return std::nullopt;
  return only;
}

}  // namespace

SourceResult<Value> eval_code_block(const SyntaxNode& node, EvaluatorState& state) {
  if (std::optional<Expression> only = sole_plain_expression(node))
    return eval_code_statement(*only, state);
  state.scopes.enter();
  LW_TRY(Value v, eval_block_body(node, true, state));
  close_scope(state);
  return v;
}

SourceResult<Value> eval_content_block(const SyntaxNode& node, EvaluatorState& state) {
  state.scopes.enter();
  LW_TRY(Value v, eval_block_body(node, false, state));
  close_scope(state);
  return v;
}

bool defines_names(const SyntaxNode& node) {
  int unbounded = std::numeric_limits<int>::max();
  return may_define_names(node, unbounded);
}

SourceResult<Value> eval_block_in_scope(Expression block, EvaluatorState& state) {
  support::expect(block.variant == Expr::CodeBlock || block.variant == Expr::ContentBlock,
                  "a code or content block");
  SourceResult<Value> out = eval_block_body(*block.node, block.variant == Expr::CodeBlock, state);
  if (out) finish_expression(*out, span_of(*block.node), state);
  return out;
}

}  // namespace orvel::eval
