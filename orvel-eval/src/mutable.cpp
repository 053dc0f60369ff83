// Mutable places: variables, dictionary fields and the elements the
// accessor methods reach, resolved for assignments, destructuring
// assignments and mutating method calls. A place points into the
// evaluator's scopes and stays valid only until the state is used again.
#include <string>

#include "orvel-library/foundations/access.h"
#include "orvel-library/foundations/array.h"
#include "orvel-library/foundations/cast.h"
#include "orvel-library/foundations/value_errors.h"
#include "state.h"
#include "node_search.h"

namespace orvel::eval {

namespace {

// The field's name is the last identifier, because the target can be one too: in `x.y` both are,
// and the last is `y`.
const SyntaxNode* last_ident(const SyntaxNode& node) {
  const SyntaxNode* found = nullptr;
  for (const auto& c : node.children())
    if (c.kind() == SyntaxKind::Ident) found = &c;
  return found;
}

// The counterpart of last_ident: for a field access it gives the target, and for parentheses the
// expression inside.
std::optional<Expression> first_expr(const SyntaxNode& node) {
  for (const auto& c : node.children())
    if (auto e = syntax::cast_expr(c)) return e;
  return std::nullopt;
}

// Never gives a place. The expression is still evaluated, so an error inside it is reported in
// preference to the one about temporaries.
SourceResult<Value*> temporary(EvaluatorState& state, Expression expr) {
  LW_TRY(Value dropped, eval_expression_dispatch(expr, state));
  (void)dropped;
  return support::err(library::error_at(span_of(*expr.node), "cannot mutate a temporary value"));
}

// Tells a method that exists but gives no place from one the type lacks, so access_accessor can
// word its error. A type without a scope has no methods.
bool type_has_method(const Value& v, std::string_view name) {
  const library::TypeRecord* t = library::type_of_value(v).record;
  const library::Scope* scope = t->scope ? t->scope() : nullptr;
  return scope && scope->bindings.find(name);
}

// `target.first()`, `.last()` or `.at(i)` as a place.
SourceResult<Value*> access_accessor(EvaluatorState& state, const SyntaxNode& call,
                                     const SyntaxNode& callee, std::string_view name) {
  // The arguments are evaluated before the target is resolved. The other way round, evaluating
  // them would use the state again while the target's pointer is held, and that pointer would no
  // longer be valid.
  Args args;
  LW_TRY_VOID(eval_args(syntax::func_call_args(call), state, args));
  if (args.span == library::kDetachedSpan) args.span = span_of(call);
  Expression target_expr = first_expr(callee).value_or(syntax::none_expr());
  LW_TRY(Value * target, access_mut(state, target_expr));
  SpanBits span = span_of(call);
  // Wrapped in a lambda so that its failures come out in one place and pass through
  // trace_call_errors below. A failure to reach the target itself has already returned by then,
  // without that trace.
  auto place = [&]() -> SourceResult<Value*> {
    if (target->is(ValueKind::Array) && (name == "first" || name == "last")) {
      auto items = target->array_mut().make_mut();
      if (items.empty()) return support::err(library::error_at(span, "array is empty"));
      return name == "first" ? &items.front() : &items.back();
    }
    if (target->is(ValueKind::Array) && name == "at") {
      LW_TRY(int64_t index, take_index_argument(args));
      std::size_t len = target->as_array().size();
      // The index is resolved against the current length first, so at_mut gets only a position
      // that was found. Otherwise the error names both the index and the length.
      auto at = library::resolve_array_index(index, len, false);
      if (!at)
        return support::err(
            library::error_at(span, library::array_index_no_default_error(index, len)));
      return &target->array_mut().at_mut(*at);
    }
    if (target->is(ValueKind::Dict) && name == "at") {
      LW_TRY(Str key, take_key_argument(args));
      auto entry = library::dict_at_mut(*target, key.view());
      if (!entry) return support::err(library::hinted_error_at(span, std::move(entry).error()));
      return *entry;
    }
    // Reached when the method gives no place on this kind of value. If the type does have the
    // method, its result would be a temporary value; if not, the method is reported as missing.
    if (type_has_method(*target, name))
      return support::err(library::error_at(span, "cannot mutate a temporary value"));
    return support::err(library::error_at(span, missing_method_error(*target, name)));
  }();
  // Leftover arguments are looked at only once a place was found, so this check cannot replace an
  // earlier error. `first` and `last` take nothing from the arguments, so whatever is passed to
  // them is left over here.
  if (place) {
    auto unused = args.reject_unused();
    if (!unused) place = support::err(std::move(unused).error());
  }
  if (place) return place;
  return support::err(trace_call_errors(state, std::move(place).error(), Str(name), span));
}

// The step eval_destruct_assignment hands to destructure_with for each target. The value is stored
// as soon as the place is known, before the state can be used again.
SourceResult<void> assign_step(EvaluatorState& state, Expression target, Value value) {
  LW_TRY(Value * place, target.variant == Expr::Ident ? access_variable_mut(state, *target.node)
                                                      : access_mut(state, target));
  *place = std::move(value);
  return {};
}

// `+=` of an integer to an integer or of a string to a string, a loop's
// counter or accumulator, done where the variable's value lies: the sum
// the addition gives, without moving the value out and back. A string
// held by its variable alone grows in its own buffer. An overflow goes the
// general way, which gives its error.
bool add_in_place(Value& place, const Value& right) {
  // True means the sum is stored. False means the place is untouched and the caller must run the
  // operation itself, as it does for mixed types such as an integer and a float.
  if (place.is(ValueKind::Int) && right.is(ValueKind::Int)) {
    int64_t sum;
    // The sum goes into a local first, so an overflow leaves the old value in place for the
    // general way to work on.
    if (__builtin_add_overflow(place.as_int(), right.as_int(), &sum)) return false;
    overwrite_integer(place, sum);
    return true;
  }
  if (place.is(ValueKind::Str) && right.is(ValueKind::Str)) {
    place.str_mut().append(right.as_str().view());
    return true;
  }
  return false;
}

}  // namespace

Str missing_method_error(const Value& v, std::string_view method) {
  return Str("type " + long_name(v) + " has no method `" + std::string(method) + "`");
}

SourceResult<Value*> search_variable_mut(EvaluatorState& state, const SyntaxNode& ident) {
  std::string_view name = syntax::node_text(ident);
  SpanBits span = span_of(ident);
  // Traces the value as it is before the change, and before a failed search could return. A name
  // that is not found is skipped here and gets its error further down.
  if (state.inspected && *state.inspected == span)
    if (auto found = library::lookup_variable(state.scopes, name))
      trace_inspected_value(state, (*found)->value);
  Binding* b = find_on_stack_at(state, ident, name);
  // A called closure's captures are shared by all its calls and only read:
  // no place is ever given into them.
  const Binding* captured =
      !b && state.scopes.captured ? state.scopes.captured->bindings.find(name) : nullptr;
  // A name found in neither place is a library constant or unknown, and each has its own error.
  // `std` is tested by name, apart from the global scope's bindings.
  if (!b && !captured) {
    const library::Library* lib = state.scopes.library;
    if (name == "std" || (lib && lib->global_scope().bindings.find(name)))
      return support::err(library::error_at(span, library::constant_mutation_error(name)));
    return support::err(library::hinted_error_at(span, library::unknown_variable_error(name)));
  }
  const Binding& found = b ? *b : *captured;
  // Refuses a binding on the stack that is marked with a capturer, and one found only among the
  // closure's captures. A capture without a mark is worded as coming from outside the function.
  // Past this check `b` is set, which the return below relies on.
  if (found.capturer || !b)
    return support::err(library::error_at(
        span, found.capturer.value_or(kCapturerFunction) == kCapturerFunction
                  ? "variables from outside the function are read-only and cannot be modified"
                  : "variables from outside the context expression are read-only and cannot be "
                    "modified"));
  return &b->value;
}

// Gives the dictionary that holds the field, not the field's entry. The caller then chooses:
// access_mut looks up an existing key, while apply_assignment inserts and so may create one.
SourceResult<Value*> access_dict_mut(EvaluatorState& state, const SyntaxNode& field_access) {
  Expression target = first_expr(field_access).value_or(syntax::none_expr());
  LW_TRY(Value * place, access_mut(state, target));
  if (place->is(ValueKind::Dict)) return place;
  // The errors point at the target, not at the whole field access, because it is the target's type
  // that does not fit.
  SpanBits span = span_of(*target.node);
  std::string type = long_name(*place);
  switch (place->kind()) {
    case ValueKind::Symbol:
    case ValueKind::Content:
    case ValueKind::Func:
    case ValueKind::Args:
    case ValueKind::Module:
      return support::err(library::error_at(span, Str("cannot mutate fields on " + type)));
    default:
      break;
  }
  // Alignment and stroke are told by their type name, the others by their kind. These get a hint
  // to build a new value; types outside both groups are reported as having no accessible fields.
  bool readable = place->is(ValueKind::Length) || place->is(ValueKind::Relative) ||
                  place->is(ValueKind::Version) || type == "alignment" || type == "stroke";
  if (readable)
    return support::err(library::hinted_error_at(
        span, library::hinted(
                  Str("fields on " + type + " are not yet mutable"),
                  Str("try creating a new " + type + " with the updated field value instead"))));
  return support::err(library::error_at(span, Str(type + " does not have accessible fields")));
}

SourceResult<Value*> access_mut(EvaluatorState& state, Expression expr) {
  if (expr.variant == Expr::Ident) return access_variable_mut(state, *expr.node);
  // Peels off nested parentheses, so `((x)) = 1` reaches the identifier case of the switch.
  // Parentheses without an expression end the loop and fall to the temporary case.
  while (expr.variant == Expr::Parenthesized) {
    auto inner = first_expr(*expr.node);
    if (!inner) break;
    expr = *inner;
  }
  const SyntaxNode& node = *expr.node;
  switch (expr.variant) {
    case Expr::Ident:
      return access_variable_mut(state, node);
    case Expr::FieldAccess: {
      // Recurses through the target: for `d.a.b` it first resolves `d`, then `a` in it, then `b`.
      // Each key looked up on this path must already exist, so in `d.a.b = 1` only `b` may be new.
      LW_TRY(Value * dict, access_dict_mut(state, node));
      const SyntaxNode* ident = last_ident(node);
      auto entry =
          library::dict_at_mut(*dict, ident ? syntax::node_text(*ident) : std::string_view());
      if (!entry)
        return support::err(library::hinted_error_at(span_of(node), std::move(entry).error()));
      return *entry;
    }
    case Expr::FuncCall: {
      Expression callee = syntax::first_child_expr(node);
      if (callee.variant == Expr::FieldAccess) {
        const SyntaxNode* ident = last_ident(*callee.node);
        std::string_view name = ident ? syntax::node_text(*ident) : std::string_view();
        // Only these three accessors can lead to an element's place. Other calls, whether of
        // methods or plain functions, are evaluated and refused as temporary values.
        if (name == "first" || name == "last" || name == "at")
          return access_accessor(state, node, *callee.node, name);
      }
      return temporary(state, expr);
    }
    default:
      return temporary(state, expr);
  }
}

// This and take_key_argument are shared by the `at` accessor and the mutating methods, so both
// name a missing argument alike.
SourceResult<int64_t> take_index_argument(Args& args) { return args.expect<int64_t>("index"); }

SourceResult<Str> take_key_argument(Args& args) { return args.expect<Str>("key"); }

SourceResult<Value> eval_destruct_assignment(const SyntaxNode& node, EvaluatorState& state) {
  // The value is evaluated before a target is resolved, so targets see the state after it ran.
  // assign_step then writes to places that already exist rather than defining new variables.
  LW_TRY(Value value, eval_expression_dispatch(syntax::last_child_expr(node), state));
  std::optional<syntax::Pattern> pattern;
  for (const auto& c : node.children())
    if ((pattern = syntax::cast_pattern(c))) break;
  if (!pattern) return Value::none();
  LW_TRY_VOID(destructure_with(state, *pattern, std::move(value), assign_step));
  return Value::none();
}

SourceResult<Value> apply_assignment(const SyntaxNode& node, EvaluatorState& state,
                                     library::OperatorFn operation, bool adds) {
  // The right side comes first because evaluating it uses the state, which would invalidate a
  // place resolved earlier. In `x = f()` the call has finished before the place of `x` is looked
  // up.
  LW_TRY(Value right, eval_operand(syntax::last_child_expr(node), state));
  Expression left = syntax::first_child_expr(node);
  // Only the plain form `d.key = v` creates a missing key.
  if (!operation && left.variant == Expr::FieldAccess) {
    // Resolves only the dictionary, so the last key need not exist. With an operation, as in
    // `d.key += 1`, the entry is looked up through access_mut instead and a missing key is an
    // error.
    LW_TRY(Value * dict, access_dict_mut(state, *left.node));
    const SyntaxNode* ident = last_ident(*left.node);
    dict->dict_mut().make_mut().map.insert(
        Str(ident ? syntax::node_text(*ident) : std::string_view()), std::move(right));
    return Value::none();
  }
  // A plain name skips access_mut's frame, which costs as much as the
  // variable's own lookup.
  LW_TRY(Value * place, left.variant == Expr::Ident ? access_variable_mut(state, *left.node)
                                                    : access_mut(state, left));
  // A null operation means plain `=`: the old value is simply replaced.
  if (!operation) {
    *place = std::move(right);
    return Value::none();
  }
  // `adds` is the caller's word that the operation is addition; without it the shortcut would add
  // for any other operator too. When it declines, the place still holds its old value for the
  // steps below.
  if (adds && add_in_place(*place, right)) return Value::none();
  // Moved out, so a uniquely held string or array grows in place.
  Value old = std::move(*place);
  auto out = operation(std::move(old), std::move(right));
  // An error of the operation points at the whole assignment, since both sides take part in it.
  if (!out) return support::err(library::hinted_error_at(span_of(node), std::move(out).error()));
  *place = std::move(*out);
  return Value::none();
}

}  // namespace orvel::eval
