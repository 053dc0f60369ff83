// Function calls: the callee, its argument list, methods and functions
// reached through a field, and the guarded call that marks the errors
// coming out of it with the call's trace point.
#include <string>

#include "orvel-library/foundations/access.h"
#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/method_call.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-utils/stack.h"
#include "state.h"
#include "node_search.h"

namespace orvel::eval {

using library::Arg;

namespace {

const Binding* scope_find(const Scope* scope, std::string_view name) {
  return scope ? scope->bindings.find(name) : nullptr;
}

// Whether reading `field` of a dictionary or arguments value finds a value.
std::optional<Value> plain_field(const Value& target, std::string_view field) {
  if (target.is(ValueKind::Dict)) {
    if (const Value* v = target.as_dict()->map.find(field)) return *v;
  } else if (target.is(ValueKind::Args)) {
    std::optional<Value> found;
    for (const Arg& a : target.as_args())
      if (a.name && a.name->view() == field) found = a.value;
    return found;
  }
  return std::nullopt;
}

SourceResult<void> call_args(const SyntaxNode& call, EvaluatorState& state, Args& args) {
  LW_TRY_VOID(eval_args(syntax::func_call_args(call), state, args));
  if (args.span == library::kDetachedSpan) args.span = span_of(call);
  return {};
}

// The syntax children of an argument list that give an argument: the
// parentheses, commas and trivia give none.
std::size_t argument_children(const SyntaxNode& node) {
  std::size_t n = 0;
  for (const auto& child : node.children()) {
    SyntaxKind k = child.kind();
    n += !(k == SyntaxKind::LeftParen || k == SyntaxKind::RightParen || k == SyntaxKind::Comma ||
           syntax::is_trivia(k));
  }
  return n;
}

// The one expression of an argument list of a single positional argument,
// as eval_args would find it; none for any other list.
std::optional<Expression> lone_positional(const SyntaxNode& node) {
  std::optional<Expression> lone;
  for (const auto& child : node.children()) {
    if (child.kind() == SyntaxKind::Named || child.kind() == SyntaxKind::Spread)
      return std::nullopt;
    if (auto e = syntax::cast_expr(child)) {
      if (lone) return std::nullopt;
      lone = e;
    }
  }
  return lone;
}

// Whether evaluating the argument list only reads variables and literals:
// nothing in it can change a variable, so a receiver read from one stays
// as it is until the call.
bool call_args_read_only(const SyntaxNode& node) {
  auto plain = [](Expr e) {
    switch (e) {
      case Expr::Ident:
      case Expr::None:
      case Expr::Auto:
      case Expr::Bool:
      case Expr::Int:
      case Expr::Float:
      case Expr::Numeric:
      case Expr::Str:
        return true;
      default:
        return false;
    }
  };
  for (const auto& child : node.children()) {
    if (child.kind() == SyntaxKind::Spread) return false;
    if (child.kind() == SyntaxKind::Named) {
      if (!plain(syntax::last_child_expr(child).variant)) return false;
    } else if (auto e = syntax::cast_expr(child)) {
      if (!plain(e->variant)) return false;
    }
  }
  return true;
}

// What `field` names in the scope of the target's type, which a field call
// looks in first.
const Binding* type_scope_find(const Value& target, std::string_view field) {
  const library::TypeRecord* record = library::type_of_value(target).record;
  return scope_find(record->scope ? record->scope() : nullptr, field);
}

// The function a method call on `target` finds in its type's scope; none
// otherwise.
const Value* call_type_scope_method(const Value& target, std::string_view field) {
  const Binding* found = type_scope_find(target, field);
  return found && found->value.is(ValueKind::Func) ? &found->value : nullptr;
}

}  // namespace

SourceResult<FieldCallee> resolve_field_call(EvaluatorState& state, const SyntaxNode& callee,
                                             std::string_view field, SpanBits field_span,
                                             Value target, bool in_math) {
  const Binding* found = type_scope_find(target, field);
  if (!found && target.is(ValueKind::Content)) {
    const library::ElementRecord* elem = target.as_content().elem;
    if (elem->scope) found = scope_find(elem->scope(), field);
  }
  Value value;
  bool method = false;
  if (found) {
    value = found->value;
    method = true;
  } else if (target.is(ValueKind::Symbol) || target.is(ValueKind::Func) ||
             target.is(ValueKind::Type) || target.is(ValueKind::Module)) {
    const Binding* b = scope_find(library::value_scope(target), field);
    if (!b) {
      std::string what = target.is(ValueKind::Module)
                             ? "module " + std::string(target.module_name().view())
                             : long_name(target);
      return support::err(library::error_at(
          field_span, Str(what + " does not contain field \"" + std::string(field) + "\"")));
    }
    value = b->value;
  } else {
    bool is_content = target.is(ValueKind::Content);
    std::string kind = is_content ? "element" : "type";
    std::string name = is_content ? std::string(target.as_content().elem->name) : long_name(target);
    std::optional<Value> stored = plain_field(target, field);
    if (!stored)
      return support::err(library::error_at(
          span_of(callee), Str(kind + " " + name + " has no method `" + std::string(field) + "`")));
    bool dict = target.is(ValueKind::Dict), args = target.is(ValueKind::Args);
    std::string message = dict   ? "cannot directly call dictionary keys as functions"
                          : args ? "cannot directly call named argument fields as functions"
                                 : "`" + std::string(field) + "` is not a valid method for " +
                                       kind + " `" + name + "`";
    std::string text = callee.full_text();
    HintedMessage m = library::hinted(Str(message));
    if (library::func_from_value(*stored)) {
      m.push_back(Str("to call the stored function, " +
                      std::string(in_math ? "use code mode and " : "") +
                      "wrap the field access in parentheses: `" + (in_math ? "#" : "") + "(" +
                      text + ")(..)`"));
    } else if (in_math) {
      m.push_back("try adding a space before the parentheses");
    } else {
      m.push_back(Str("to access the `" + std::string(field) + "` " +
                      (dict   ? "key"
                       : args ? "argument"
                              : "field") +
                      ", remove the function arguments: `" + text + "`"));
    }
    if (dict)
      m.push_back(
          "dictionary keys cannot be used with method syntax as keys could conflict with "
          "built-in method names");
    if (args)
      m.push_back(
          "named arguments cannot be used with method syntax as argument names could conflict "
          "with built-in method names");
    return support::err(library::hinted_error_at(span_of(callee), std::move(m)));
  }
  if (state.inspected && *state.inspected == span_of(callee)) trace_inspected_value(state, value);
  auto func = library::func_from_value(value);
  if (!func) return FieldCallee{FieldCallee::Kind::NotAFunction, value, Value(), func.error()};
  if (method)
    return FieldCallee{FieldCallee::Kind::Method, std::move(*func), std::move(target), {}};
  return FieldCallee{FieldCallee::Kind::Function, std::move(*func), Value(), {}};
}

SourceResult<void> eval_args(const SyntaxNode& node, EvaluatorState& state, Args& args) {
  library::ArgItems& items = args.items;
  // Reserved only for a longer list: one of three children or fewer (the
  // parentheses and one argument, the common call) mostly fits in the
  // list's own room, and what does not grows as usual.
  if (node.children().size() > 3) items.reserve(argument_children(node));
  for (const auto& child : node.children()) {
    if (child.kind() == SyntaxKind::Named) {
      Str name;
      for (const auto& c : child.children())
        if (c.kind() == SyntaxKind::Ident) {
          name = Str(syntax::node_text(c));
          break;
        }
      Expression e = syntax::last_child_expr(child);
      LW_TRY(Value v, eval_expression_dispatch(e, state));
      items.push_back(Arg{std::move(name), std::move(v), span_of(*e.node), span_of(child)});
    } else if (child.kind() == SyntaxKind::Spread) {
      LW_TRY(Value v, eval_child(child, state));
      SpanBits s = span_of(child);
      switch (v.kind()) {
        case ValueKind::None:
          break;
        case ValueKind::Array:
          for (const Value& x : v.as_array()) items.push_back(Arg{std::nullopt, x, s, s});
          break;
        case ValueKind::Dict:
          for (const auto& entry : v.as_dict()->map)
            items.push_back(Arg{entry.key, entry.value, s, s});
          break;
        case ValueKind::Args:
          for (const Arg& a : v.as_args()) items.push_back(a);
          break;
        default:
          return support::err(library::error_at(s, Str("cannot spread " + long_name(v))));
      }
    } else if (auto e = syntax::cast_expr(child)) {
      LW_TRY(Value v, eval_operand(*e, state));
      items.push_back(Arg{std::nullopt, std::move(v), span_of(child), span_of(child)});
    }
  }
  return {};
}

namespace {

// Before anything of the call is evaluated, so runaway recursion ends
// here rather than on the stack. Inline: every call passes here.
[[gnu::always_inline]] inline SourceResult<void> check_call_depth(const SyntaxNode& node,
                                                                  EvaluatorState& state) {
  if (state.engine.route &&
      !library::nesting_route_within_tracked(*state.engine.route, library::kMaxCallDepth))
    return support::err(library::error_at(span_of(node), "maximum function call depth exceeded"));
  return {};
}

// The steps of eval_plain_call after the depth check, then `then(function,
// arguments)`; inline, since every call of a function by name passes here.
template <class Then>
[[gnu::always_inline]] inline SourceResult<Value> with_plain_call(const SyntaxNode& node,
                                                                  Expression callee,
                                                                  EvaluatorState& state,
                                                                  Then&& then) {
  LW_TRY(Value v, eval_expression_dispatch(callee, state));
  auto func = library::func_from_value(std::move(v));
  if (!func)
    return support::err(library::hinted_error_at(span_of(*callee.node),
                                                 hint_shadowed_std(state, callee, func.error())));
  Args args;
  LW_TRY_VOID(call_args(node, state, args));
  return then(std::move(*func), std::move(args));
}

}  // namespace

SourceResult<void> eval_plain_call(const SyntaxNode& node, Expression callee,
                                   EvaluatorState& state, Value& func, Args& args) {
  LW_TRY_VOID(check_call_depth(node, state));
  LW_TRY_VOID(with_plain_call(node, callee, state, [&](Value&& f, Args&& a) {
    func = std::move(f);
    args = std::move(a);
    return SourceResult<Value>(Value());
  }));
  return {};
}

namespace {

// The call `node` of `field` on `target`, the value of `target_expr`, once
// the target is known; `args` holds the arguments when `args_evaluated`.
SourceResult<Value> call_field_of(EvaluatorState& state, const SyntaxNode& node,
                                  const SyntaxNode& cnode, Expression target_expr,
                                  std::string_view field, SpanBits field_span, Value target,
                                  Args& args, bool args_evaluated) {
  LW_TRY(FieldCallee fc,
         resolve_field_call(state, cnode, field, field_span, std::move(target), false));
  if (fc.kind == FieldCallee::Kind::NotAFunction)
    return support::err(library::hinted_error_at(span_of(cnode), std::move(fc.error)));
  if (!args_evaluated) {
    LW_TRY_VOID(call_args(node, state, args));
  }
  if (fc.kind == FieldCallee::Kind::Method)
    library::args_push_front(args, span_of(*target_expr.node), std::move(fc.receiver));
  return call_guarded(state, std::move(fc.callee), std::move(args), span_of(node));
}

// `target.push(value)` of one positional value, a loop's way to build an
// array: the value, then the place, and onto an array the value goes
// without an argument list, as the method would take that one value and
// find nothing left. Any other target takes the general way.
SourceResult<Value> push_lone_value(EvaluatorState& state, const SyntaxNode& node,
                                    const SyntaxNode& cnode, Expression target_expr,
                                    std::string_view field, SpanBits field_span,
                                    Expression lone) {
  LW_TRY(Value v, eval_operand(lone, state));
  LW_TRY(Value * place, target_expr.variant == Expr::Ident
                            ? access_variable_mut(state, *target_expr.node)
                            : access_mut(state, target_expr));
  if (place->is(ValueKind::Array)) {
    place->array_mut().push_back(std::move(v));
    return Value::none();
  }
  Args args;
  SpanBits s = span_of(*lone.node);
  args.items.push_back(Arg{std::nullopt, std::move(v), s, s});
  args.span = span_of(node);
  return call_field_of(state, node, cnode, target_expr, field, field_span, *place, args, true);
}

}  // namespace

SourceResult<Value> eval_func_call(const SyntaxNode& node, EvaluatorState& state) {
  Expression callee = syntax::first_child_expr(node);
  LW_TRY_VOID(check_call_depth(node, state));
  const SyntaxNode& cnode = *callee.node;
  if (callee.variant != Expr::FieldAccess)
    return with_plain_call(node, callee, state, [&](Value&& func, Args&& args) {
      return call_guarded(state, std::move(func), std::move(args), span_of(node));
    });
  Expression target_expr = syntax::first_child_expr(cnode);
  const SyntaxNode* ident = nullptr;
  for (const auto& c : cnode.children())
    if (c.kind() == SyntaxKind::Ident) ident = &c;
  std::string_view field = ident ? syntax::node_text(*ident) : std::string_view();
  SpanBits field_span = ident ? span_of(*ident) : span_of(cnode);
  if (field == "push")
    if (std::optional<Expression> lone = lone_positional(syntax::func_call_args(node)))
      return push_lone_value(state, node, cnode, target_expr, field, field_span, *lone);
  Args args;
  bool args_evaluated = false;
  Value target;
  if (is_mutating_method(field)) {
    // The arguments come before the target, and the target must be a
    // place, so that the method changes the variable's own value.
    LW_TRY_VOID(call_args(node, state, args));
    args_evaluated = true;
    LW_TRY(Value * place, access_mut(state, target_expr));
    if (place->is(ValueKind::Array) ||
        (place->is(ValueKind::Dict) && is_dict_mutating_method(field))) {
      auto out = call_method_mut(*place, field, std::move(args), span_of(node));
      if (out) return out;
      return support::err(
          trace_call_errors(state, std::move(out).error(), Str(field), span_of(node)));
    }
    target = *place;
  } else if (target_expr.variant == Expr::Ident && !state.inspected &&
             call_args_read_only(syntax::func_call_args(node))) {
    // A collection variable's method: the value is lent to the call where
    // it lies, since neither the arguments nor a method that reads in place
    // can change the variable meanwhile (call_method_lent copies it for the
    // others). Other kinds take the copy, which may get the target's span.
    SpanBits target_span = span_of(*target_expr.node);
    LW_TRY(const Binding* held, find_identifier(*target_expr.node, state));
    const Value* method = nullptr;
    if (held->value.is(ValueKind::Dict) || held->value.is(ValueKind::Array))
      method = call_type_scope_method(held->value, field);
    if (method) {
      Value callee = *method;
      LW_TRY_VOID(call_args(node, state, args));
      return call_guarded_method(state, std::move(callee), held->value, target_span,
                                 std::move(args), span_of(node));
    }
    target = held->value;
    finish_expression(target, target_span, state);
  } else {
    LW_TRY(Value v, eval_expression_dispatch(target_expr, state));
    target = std::move(v);
  }
  return call_field_of(state, node, cnode, target_expr, field, field_span, std::move(target),
                       args, args_evaluated);
}

namespace {

// `call(func)` on a stack with room, its errors marked with the call's
// trace point.
template <class Call>
SourceResult<Value> call_guarded_with(EvaluatorState& state, Value& func, SpanBits span,
                                      Call&& call) {
  if (func.span() == library::kDetachedSpan) func.set_span(span);
  auto result = utils::maybe_grow_stack(utils::kStackRedZone, utils::kNewStackSize,
                                        [&] { return call(func); });
  if (!result) return support::err(library::error_at(span, "evaluation ran out of stack space"));
  SourceResult<Value> out = std::move(*result);
  if (out) return out;
  auto name = library::func_name(func.as_func());
  return support::err(
      trace_call_errors(state, std::move(out).error(), name ? Str(*name) : Str(), span));
}

}  // namespace

SourceResult<Value> call_guarded(EvaluatorState& state, Value func, Args&& args, SpanBits span) {
  return call_guarded_with(state, func, span, [&](const Value& f) {
    return library::call_func(f, state.engine, *state.context, std::move(args));
  });
}

SourceResult<Value> call_guarded_method(EvaluatorState& state, Value func, const Value& receiver,
                                        SpanBits receiver_span, Args&& args, SpanBits span) {
  return call_guarded_with(state, func, span, [&](const Value& f) {
    return library::call_method_lent(f, receiver, receiver_span, state.engine, *state.context,
                                     std::move(args));
  });
}

DiagList trace_call_errors(EvaluatorState& state, DiagList errors, Str name, SpanBits span) {
  return trace_errors(state, std::move(errors), library::TraceEntry{0, std::move(name), span}, span);
}

DiagList trace_errors(EvaluatorState& state, DiagList errors, library::TraceEntry entry,
                      SpanBits span) {
  // Errors inside the expression's own source text need no trace point.
  syntax::SourceLookup lookup = [&](syntax::FileId id) -> std::optional<syntax::SourceFile> {
    if (!state.engine.world) return std::nullopt;
    return library::world_source(*state.engine.world, id);
  };
  syntax::Span call_span = syntax::Span::from_raw(span);
  auto call_range = syntax::span_byte_range(lookup, call_span);
  if (!call_range) return errors;
  for (Diagnostic& d : errors.make_mut()) {
    syntax::Span s = syntax::Span::from_raw(d.span);
    auto range = syntax::span_byte_range_with(lookup, s, syntax::SubRange{d.sub_range});
    if (range && s.id() == call_span.id() && call_range->start <= range->start &&
        range->end <= call_range->end)
      continue;
    d.trace.push_back(entry);
  }
  return errors;
}

}  // namespace orvel::eval
