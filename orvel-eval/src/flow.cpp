// Control flow: conditionals, while and for loops joining their iterations'
// values, and the return expression. Loops own the flow-event slot while
// they run: the event pending at their start is set aside and put back.
#include <string>
#include <type_traits>
#include <vector>

#include "orvel-library/foundations/array.h"
#include "orvel-library/foundations/cast.h"
#include "orvel-library/foundations/ops.h"
#include "orvel-library/foundations/range_numbers.h"
#include "orvel-syntax/chars.h"
#include "state.h"
#include "node_search.h"

namespace orvel::eval {

namespace {

constexpr std::size_t kMaxWhileIterations = 10000;

SourceResult<bool> eval_condition(Expression cond, EvaluatorState& state) {
  LW_TRY(Value v, eval_expression_dispatch(cond, state));
  if (!v.is(ValueKind::Bool))
    return support::err(library::hinted_error_at(
        span_of(*cond.node),
        library::cast_mismatch_error(library::CastInfo::of(ValueKind::Bool), v)));
  return v.as_bool();
}

void mark_return_conditional(EvaluatorState& state) {
  if (state.flow && state.flow->kind == FlowEvent::Kind::Return) state.flow->conditional = true;
}

// Whether the loop ends here: consumes a break or continue, keeps a return.
bool loop_stops(EvaluatorState& state) {
  if (!state.flow) return false;
  switch (state.flow->kind) {
    case FlowEvent::Kind::Continue:
      state.flow.reset();
      return false;
    case FlowEvent::Kind::Break:
      state.flow.reset();
      return true;
    case FlowEvent::Kind::Return:
      return true;
  }
  return false;
}

void end_loop(EvaluatorState& state, std::optional<FlowEvent> outer) {
  if (outer) state.flow = std::move(outer);
  mark_return_conditional(state);
}

// `v` (not none) joined onto `output`.
SourceResult<void> join_into(Value& output, Value&& v, SpanBits body_span) {
  if (output.is(ValueKind::None)) {
    output = std::move(v);
    return {};
  }
  auto joined = library::join_values(std::move(output), std::move(v));
  if (!joined) return support::err(library::error_at(body_span, std::move(joined).error()));
  output = std::move(*joined);
  return {};
}

// Only conditions of literals and operators cannot change between
// iterations; any variable read can.
bool is_invariant(const SyntaxNode& node) {
  auto e = syntax::cast_expr(node);
  if (e) {
    switch (e->variant) {
      case Expr::Ident:
      case Expr::MathIdent:
        return false;
      case Expr::FieldAccess:
        return is_invariant(*syntax::first_child_expr(node).node);
      case Expr::FuncCall:
        return is_invariant(*syntax::first_child_expr(node).node) &&
               is_invariant(syntax::func_call_args(node));
      default:
        break;
    }
  }
  for (const auto& c : node.children())
    if (!is_invariant(c)) return false;
  return true;
}

bool can_diverge(const SyntaxNode& node) {
  if (node.kind() == SyntaxKind::Break || node.kind() == SyntaxKind::Return) return true;
  for (const auto& c : node.children())
    if (can_diverge(c)) return true;
  return false;
}

// A loop's body, run once per step. A block body that defines no names runs
// in the scope around it: its own would stay empty, and entering and
// leaving that scope is much of a short body's cost. A code block of one
// expression runs that expression as its sequence would, and one of
// several runs the statements found on the first step, without walking
// the block's children each step. Decided on the first step, so a loop
// that never runs scans nothing.
class LoopBody {
 public:
  explicit LoopBody(Expression body) : body_(body) {}
  SourceResult<Value> run(EvaluatorState& state) {
    if (in_place_ < 0) decide();
    if (single_) {
      SourceResult<Value> out = eval_code_statement(*single_, state);
      if (out) finish_expression(*out, span_of(*body_.node), state);
      return out;
    }
    if (!statements_.empty()) {
      SourceResult<Value> out = eval_code_statements(statements_, state);
      if (out) finish_expression(*out, span_of(*body_.node), state);
      return out;
    }
    if (code_) {
      CodeStream stream(*code_);
      SourceResult<Value> out = eval_code_sequence(stream, state);
      if (out) finish_expression(*out, span_of(*body_.node), state);
      return out;
    }
    return in_place_ ? eval_block_in_scope(body_, state) : eval_expression_dispatch(body_, state);
  }
  // One step joined onto `output`, straight from the step's result; joining
  // none changes nothing, and most bodies give none.
  SourceResult<void> run_into(Value& output, SpanBits span, EvaluatorState& state) {
    SourceResult<Value> v = run(state);
    if (!v) return support::err(std::move(v).error());
    if (v->is(ValueKind::None)) return {};
    return join_into(output, std::move(*v), span);
  }

 private:
  void decide() {
    in_place_ = (body_.variant == Expr::CodeBlock || body_.variant == Expr::ContentBlock) &&
                !defines_names(*body_.node);
    if (!in_place_ || body_.variant != Expr::CodeBlock) return;
    code_ = &block_code(*body_.node);  // found once, not at every step
    // Rules style the rest of their sequence, so a body with one runs the
    // whole sequence; any other has its statements found once.
    std::vector<Expression> found;
    for (const auto& c : code_->children()) {
      auto e = syntax::cast_expr(c);
      if (!e) continue;
      if (e->variant == Expr::SetRule || e->variant == Expr::ShowRule) return;
      found.push_back(*e);
    }
    if (found.size() == 1)
      single_ = found.front();
    else
      statements_ = std::move(found);
  }

  Expression body_;
  int in_place_ = -1;
  std::optional<Expression> single_;
  std::vector<Expression> statements_;  // of a body of two or more
  const SyntaxNode* code_ = nullptr;    // a code block's sequence run as it is
};

// Makes `names` the table the loop's names are read through while the loop
// runs, and gives the enclosing loop's back after it. Only a block body
// qualifies: one that defines names runs in a scope of its own, deeper
// than the table answers. Any other loop reads through no table, the
// enclosing loop's included, so nothing it defines again is answered from
// an earlier step.
class LoopNamesInUse {
 public:
  LoopNamesInUse(EvaluatorState& state, LoopNames& names, bool qualifies)
      : state_(state), outer_(state.loop_names) {
    state.loop_names = qualifies ? &names : nullptr;
  }
  ~LoopNamesInUse() { state_.loop_names = outer_; }
  LoopNamesInUse(const LoopNamesInUse&) = delete;
  LoopNamesInUse& operator=(const LoopNamesInUse&) = delete;

 private:
  EvaluatorState& state_;
  LoopNames* outer_;
};

bool is_block_body(Expression e) {
  return e.variant == Expr::CodeBlock || e.variant == Expr::ContentBlock;
}

// The iterable after the `in` keyword.
Expression iterable_of(const SyntaxNode& node) {
  bool after_in = false;
  for (const auto& c : node.children()) {
    if (c.kind() == SyntaxKind::In) {
      after_in = true;
      continue;
    }
    if (after_in)
      if (auto e = syntax::cast_expr(c)) return *e;
  }
  return syntax::none_expr();
}

// The loop's iterable into `value`; a call of `range` by name gives its
// numbers into `numbers` instead, taken with the call's own errors, so the
// loop walks them without making their array first. Inspection wants the
// call's value, so it goes the general way.
SourceResult<void> eval_iterable(Expression expr, EvaluatorState& state, Value& value,
                                 std::optional<library::RangeNumbers>& numbers) {
  std::optional<Expression> callee;
  if (expr.variant == Expr::FuncCall && !state.inspected) callee = syntax::first_child_expr(*expr.node);
  if (!callee || callee->variant == Expr::FieldAccess) {
    LW_TRY(Value v, eval_expression_dispatch(expr, state));
    value = std::move(v);
    return {};
  }
  SpanBits span = span_of(*expr.node);
  Value func;
  Args args;
  LW_TRY_VOID(eval_plain_call(*expr.node, *callee, state, func, args));
  library::FuncRef f = func.as_func();
  if (f.kind == library::FuncKind::Native && f.native() == &library::array_range()) {
    auto taken = library::range_numbers(args);
    if (!taken)
      return support::err(trace_call_errors(state, std::move(taken).error(),
                                            Str(f.native()->name), span));
    numbers = *taken;
    return {};
  }
  LW_TRY(Value v, call_guarded(state, std::move(func), std::move(args), span));
  finish_expression(v, span, state);
  value = std::move(v);
  return {};
}

}  // namespace

SourceResult<Value> eval_conditional(const SyntaxNode& node, EvaluatorState& state) {
  // The condition, the branch and the else branch, found without a list:
  // a conditional runs once per call of a recursive function.
  std::optional<Expression> parts[3];
  std::size_t count = 0;
  for (const auto& c : node.children()) {
    if (count == 3) break;
    if (auto e = syntax::cast_expr(c)) parts[count++] = *e;
  }
  Expression none = syntax::none_expr();
  LW_TRY(bool truth, eval_condition(count == 0 ? none : *parts[0], state));
  Value out;
  if (truth) {
    LW_TRY(Value v, eval_expression_dispatch(count > 1 ? *parts[1] : none, state));
    out = std::move(v);
  } else if (count > 2) {
    LW_TRY(Value v, eval_expression_dispatch(*parts[2], state));
    out = std::move(v);
  }
  mark_return_conditional(state);
  return out;
}

SourceResult<Value> eval_while_loop(const SyntaxNode& node, EvaluatorState& state) {
  std::optional<FlowEvent> outer = std::move(state.flow);
  state.flow.reset();
  Expression cond = syntax::first_child_expr(node);
  Expression body = syntax::last_child_expr(node);
  LoopBody run_body(body);
  LoopNames names(state.scopes.enclosing.size());
  LoopNamesInUse names_in_use(state, names, is_block_body(body));
  Value output;
  for (std::size_t i = 0;; ++i) {
    LW_TRY(bool truth, eval_condition(cond, state));
    if (!truth) break;
    if (i == 0 && is_invariant(*cond.node) && !can_diverge(*body.node))
      return support::err(library::error_at(span_of(*cond.node), "condition is always true"));
    if (i >= kMaxWhileIterations)
      return support::err(library::error_at(span_of(node), "loop seems to be infinite"));
    LW_TRY_VOID(run_body.run_into(output, span_of(*body.node), state));
    if (loop_stops(state)) break;
  }
  end_loop(state, std::move(outer));
  return output;
}

SourceResult<Value> eval_for_loop(const SyntaxNode& node, EvaluatorState& state) {
  std::optional<FlowEvent> outer = std::move(state.flow);
  state.flow.reset();
  std::optional<syntax::Pattern> found;
  for (const auto& c : node.children())
    if ((found = syntax::cast_pattern(c))) break;
  if (!found) return Value::none();
  syntax::Pattern pattern = *found;
  Expression iterable_expr = iterable_of(node);
  Expression body = syntax::last_child_expr(node);
  SpanBits body_span = span_of(*body.node);
  Value iterable;
  std::optional<library::RangeNumbers> numbers;
  LW_TRY_VOID(eval_iterable(iterable_expr, state, iterable, numbers));

  bool plain = pattern.kind == syntax::PatternKind::Normal ||
               pattern.kind == syntax::PatternKind::Placeholder;
  bool text = iterable.is(ValueKind::Str) || iterable.is(ValueKind::Bytes);
  if (text && pattern.kind == syntax::PatternKind::Destructuring)
    return support::err(library::error_at(
        span_of(*pattern.node), Str("cannot destructure values of " + long_name(iterable))));
  if (!numbers && !(text && plain) && !iterable.is(ValueKind::Array) &&
      !iterable.is(ValueKind::Dict))
    return support::err(library::error_at(span_of(*iterable_expr.node),
                                          Str("cannot loop over " + long_name(iterable))));

  Value output;
  // A loop over one plain name inside a block defines the name on its first
  // step; later steps only replace the value, as defining it again would:
  // the block's own scope takes whatever the body defines, so the loop's
  // scope holds that one binding and it stays in place.
  const SyntaxNode* loop_name = nullptr;
  if (pattern.kind == syntax::PatternKind::Normal && pattern.node->kind() == SyntaxKind::Ident &&
      is_block_body(body) && !state.inspected && syntax::node_text(*pattern.node) != "is")
    loop_name = pattern.node;
  Binding* loop_binding = nullptr;
  LoopBody run_body(body);
  // Scopes move, never copy, as the stack grows, so the binding stays put.
  static_assert(std::is_nothrow_move_constructible_v<Scope>);
  // Runs the body once the step's item is bound; true when the loop ends.
  auto run_step = [&]() -> SourceResult<bool> {
    LW_TRY_VOID(run_body.run_into(output, body_span, state));
    return loop_stops(state);
  };
  // Runs one iteration; true when the loop ends.
  auto step = [&](Value item) -> SourceResult<bool> {
    if (loop_binding) {
      loop_binding->value = std::move(item);
    } else {
      LW_TRY_VOID(destructure(state, pattern, std::move(item)));
      if (loop_name)
        loop_binding = state.scopes.top.bindings.find_mut(syntax::node_text(*loop_name));
    }
    return run_step();
  };

  state.scopes.enter();
  // A pattern defined afresh at every step would put its bindings back
  // into the loop's scope; the one plain name stays where it was.
  bool names_stay = loop_name || pattern.kind == syntax::PatternKind::Placeholder;
  LoopNames names(state.scopes.enclosing.size());
  LoopNamesInUse names_in_use(state, names, is_block_body(body) && names_stay);
  if (numbers) {
    // The numbers the array would hold, made as its making does: only the
    // step after the last one can overflow, so it is taken wrapping.
    uint64_t x = static_cast<uint64_t>(numbers->start);
    const uint64_t stride = static_cast<uint64_t>(numbers->step);
    for (std::size_t i = 0; i < numbers->count; ++i, x += stride) {
      const int64_t n = static_cast<int64_t>(x);
      // The variable mostly still holds the last step's number.
      bool numbered = loop_binding && loop_binding->value.is(ValueKind::Int);
      if (numbered) overwrite_integer(loop_binding->value, n);
      LW_TRY(bool stop, numbered ? run_step() : step(Value::integer(n)));
      if (stop) break;
    }
  } else {
    switch (iterable.kind()) {
      case ValueKind::Str: {
        Str s = iterable.as_str();
        std::string_view t = s.view();
        for (std::size_t pos = 0; pos < t.size();) {
          std::size_t end = syntax::grapheme_end(t, pos);
          LW_TRY(bool stop, step(Value::str(Str(t.substr(pos, end - pos)))));
          if (stop) break;
          pos = end;
        }
        break;
      }
      case ValueKind::Bytes: {
        auto bytes = iterable.as_bytes()->bytes();
        for (unsigned char b : bytes) {
          LW_TRY(bool stop, step(Value::integer(b)));
          if (stop) break;
        }
        break;
      }
      case ValueKind::Array: {
        // An array nothing else holds gives its elements up without copies.
        EcoVec<Value> items = std::move(iterable.array_mut());
        // Nothing else reaches the local list, so a unique one stays unique.
        std::span<Value> owned = items.is_unique() ? items.make_mut() : std::span<Value>();
        for (std::size_t i = 0; i < items.size(); ++i) {
          Value item = owned.empty() ? items[i] : std::move(owned[i]);
          LW_TRY(bool stop, step(std::move(item)));
          if (stop) break;
        }
        break;
      }
      default: {
        Value dict = std::move(iterable);
        for (const auto& entry : dict.as_dict()->map) {
          EcoVec<Value> pair;
          pair.reserve(2);
          pair.push_back(Value::str(entry.key));
          pair.push_back(entry.value);
          LW_TRY(bool stop, step(Value::array(std::move(pair))));
          if (stop) break;
        }
        break;
      }
    }
  }
  state.scopes.leave();
  end_loop(state, std::move(outer));
  return output;
}

SourceResult<Value> eval_return(const SyntaxNode& node, EvaluatorState& state) {
  std::optional<Value> value;
  std::optional<Expression> body;
  for (const auto& c : node.children())
    if (auto e = syntax::cast_expr(c)) body = e;
  if (body) {
    LW_TRY(Value v, eval_expression_dispatch(*body, state));
    value = std::move(v);
  }
  if (!state.flow)
    state.flow = FlowEvent{FlowEvent::Kind::Return, span_of(node), std::move(value), false};
  return Value::none();
}

}  // namespace orvel::eval
