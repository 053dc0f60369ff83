// Bindings: `let`, definitions in the innermost scope, destructuring into
// patterns (written once over its binding step) and name lookup.
#include <string>
#include <unordered_set>

#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/repr.h"
#include "state.h"
#include "node_search.h"

namespace orvel::eval {

using syntax::DestructuringItemKind;
using syntax::Pattern;
using syntax::PatternKind;

namespace {

// Gives callers a pattern for every node: one that is no pattern becomes a Normal pattern over the
// none expression, which define_step then refuses because its target is not an identifier.
Pattern pattern_of(const SyntaxNode& node) {
  if (auto p = syntax::cast_pattern(node)) return *p;
  return Pattern{PatternKind::Normal, syntax::none_expr().node};
}

// The inner pattern of a parenthesized one, or of a named item.
Pattern inner_pattern(const SyntaxNode& node, bool last) {
  // With `last` unset the scan stops at the first pattern child; with it set, later ones overwrite
  // earlier ones. A named item such as `a: b` needs the last, because its key `a` can itself be
  // read as a pattern.
  std::optional<Pattern> found;
  for (const auto& c : node.children()) {
    if (auto p = syntax::cast_pattern(c)) {
      found = p;
      if (!last) break;
    }
  }
  if (found) return *found;
  return Pattern{PatternKind::Normal, syntax::none_expr().node};
}

// Holds a pointer into the syntax tree, so an item can be used only while that tree lives.
struct Item {
  DestructuringItemKind kind;
  const SyntaxNode* node;
};

std::vector<Item> items_of(const SyntaxNode& destructuring) {
  std::vector<Item> items;
  for (const auto& c : destructuring.children())
    if (auto it = syntax::cast_destructuring_item(c)) items.push_back({it->kind, it->node});
  return items;
}

DiagList wrong_number_of_elements(const SyntaxNode& destructuring, std::size_t len) {
  // Only plain pattern items count; a spread turns the number into a minimum. For `(a, ..b, c)`
  // and one element, count is 2, so the error says "not enough" and "at least 2 elements".
  std::size_t count = 0;
  bool spread = false;
  for (const Item& it : items_of(destructuring)) {
    if (it.kind == DestructuringItemKind::Pattern) ++count;
    if (it.kind == DestructuringItemKind::Spread) spread = true;
  }
  std::string quantifier = len > count ? "too many" : "not enough";
  std::string expected;
  if (spread)
    expected =
        count == 1 ? "at least 1 element" : "at least " + std::to_string(count) + " elements";
  else if (count == 0)
    expected = "an empty array";
  else if (count == 1)
    expected = "a single element";
  else
    expected = std::to_string(count) + " elements";
  return library::hinted_error_at(
      span_of(destructuring),
      library::hinted(Str(quantifier + " elements to destructure"),
                      Str("the provided array has a length of " + std::to_string(len) +
                          ", but the pattern expects " + expected)));
}

// The sink of a spread item: its expression, when it has one.
std::optional<Expression> spread_sink(const SyntaxNode& spread) {
  for (const auto& c : spread.children())
    if (auto e = syntax::cast_expr(c)) return e;
  return std::nullopt;
}

SourceResult<void> destructure_array(EvaluatorState& state, const SyntaxNode& node,
                                     const EcoVec<Value>& array, BindStep step) {
  std::vector<Item> items = items_of(node);
  // `i` is the next element not yet taken. Elements go to `step` as they are reached, so when a
  // later item fails, the earlier ones have already been bound.
  std::size_t len = array.size(), i = 0;
  for (const Item& it : items) {
    switch (it.kind) {
      case DestructuringItemKind::Pattern: {
        if (i >= len) return support::err(wrong_number_of_elements(node, len));
        LW_TRY_VOID(destructure_with(state, pattern_of(*it.node), array[i], step));
        ++i;
        break;
      }
      case DestructuringItemKind::Named:
        return support::err(
            library::error_at(span_of(*it.node), "cannot destructure named pattern from an array"));
      case DestructuringItemKind::Spread: {
        // The sizes are unsigned, so this test must come before the subtraction: with 1 element
        // and 3 items, 1 + 1 - 3 would wrap round to a huge sink.
        if (len + 1 < items.size()) return support::err(wrong_number_of_elements(node, len));
        // The spread takes what the other items leave, one element being kept for each of them.
        // For `(a, ..b, c)` over 5 elements the sink is 5 + 1 - 3 = 3: b gets indices 1 to 3 and c
        // gets index 4.
        std::size_t sink = len + 1 - items.size();
        // Catches a second spread, which computes the same size again: `(..a, ..b)` over 3
        // elements gives 2 each, and 2 + 2 > 3 stops here before the copy loop would read past the
        // end.
        if (i + sink > len) return support::err(wrong_number_of_elements(node, len));
        if (auto target = spread_sink(*it.node)) {
          EcoVec<Value> part;
          part.reserve(sink);
          for (std::size_t k = i; k < i + sink; ++k) part.push_back(array[k]);
          LW_TRY_VOID(step(state, *target, Value::array(std::move(part))));
        }
        // Advances even when the spread has no sink, so a bare `..` skips its elements.
        i += sink;
        break;
      }
    }
  }
  // Elements left over are an error, so without a spread the lengths must match exactly and an
  // empty pattern takes only an empty array.
  if (i < len) return support::err(wrong_number_of_elements(node, len));
  return {};
}

DiagList missing_key(SpanBits span, std::string_view key) {
  return library::error_at(
      span, Str("dictionary does not contain key " + library::repr_string(Value::str(Str(key)))));
}

SourceResult<void> destructure_dict(EvaluatorState& state, const SyntaxNode& node,
                                    const Value& dict, BindStep step) {
  // Dereferenced without a test, so the caller must already know that the value is a dictionary,
  // as destructure_with does.
  const auto& map = dict.as_dict()->map;
  std::unordered_set<std::string> used;
  std::optional<Expression> sink;
  bool has_sink = false;
  for (const Item& it : items_of(node)) {
    switch (it.kind) {
      case DestructuringItemKind::Pattern: {
        Pattern p = pattern_of(*it.node);
        // A bare item serves both as the key and as the new name, so it must be a single
        // identifier: in `(a, (b, c))` the second item fails here.
        if (p.kind != PatternKind::Normal || p.node->kind() != SyntaxKind::Ident)
          return support::err(library::error_at(
              span_of(*it.node), "cannot destructure unnamed pattern from dictionary"));
        std::string_view key = syntax::node_text(*p.node);
        const Value* v = map.find(key);
        if (!v) return support::err(missing_key(span_of(*p.node), key));
        LW_TRY_VOID(step(state, Expression{Expr::Ident, p.node}, *v));
        used.insert(std::string(key));
        break;
      }
      case DestructuringItemKind::Named: {
        const SyntaxNode* name = first_ident(*it.node);
        std::string_view key = name ? syntax::node_text(*name) : std::string_view();
        const Value* v = map.find(key);
        if (!v) return support::err(missing_key(span_of(name ? *name : *it.node), key));
        // The key only selects the value, and what follows the colon may be any pattern: `(a: (x,
        // y))` with a = (1, 2) gives x = 1 and y = 2.
        LW_TRY_VOID(destructure_with(state, inner_pattern(*it.node, true), *v, step));
        used.insert(std::string(key));
        break;
      }
      case DestructuringItemKind::Spread:
        // Only remembered here and filled after the loop, when `used` is complete, so keys named
        // after the spread are kept out of it too.
        sink = spread_sink(*it.node);
        has_sink = sink.has_value();
        break;
    }
  }
  // Without a sink, keys that no item asked for are ignored, unlike surplus array elements. For
  // `(a, ..r)` over the keys a, b and c, r receives b and c.
  if (has_sink) {
    library::OrderedMap<Value> rest;
    for (const auto& entry : map)
      if (!used.contains(std::string(entry.key.view()))) rest.insert(entry.key, entry.value);
    LW_TRY_VOID(step(state, *sink, library::make_dict(std::move(rest))));
  }
  return {};
}

// The step that makes destructuring define new names. Since the pattern walk hands over any
// expression it finds, the check for an identifier has to be made here.
SourceResult<void> define_step(EvaluatorState& state, Expression target, Value value) {
  if (target.variant != Expr::Ident)
    return support::err(
        library::error_at(span_of(*target.node), "cannot assign to this expression"));
  define_variable(
      state, *target.node,
      Binding{std::move(value), std::nullopt, span_of(*target.node), std::nullopt, nullptr});
  return {};
}

}  // namespace

void define_variable(EvaluatorState& state, const SyntaxNode& ident, Binding&& binding) {
  if (state.inspected && *state.inspected == span_of(ident))
    trace_inspected_value(state, binding.value);
  std::string_view name = syntax::node_text(ident);
  if (name == "is")
    warn_at(state, span_of(ident),
            "`is` will likely become a keyword in future versions and will not be allowed as an "
            "identifier",
            {"rename this variable to avoid future errors", "try `is_` instead"});
  // What `scope_define` does, with the binding moved once on its way into
  // the scope instead of passed on by value twice: every let, parameter
  // and loop variable comes through here.
  Scope& top = state.scopes.top;
  // Replaces whatever category the caller's binding carried, and must be set before the binding is
  // moved into the scope.
  binding.category = top.category;
  top.bindings.insert(Str(name), std::move(binding));
}

SourceResult<void> destructure_with(EvaluatorState& state, Pattern pattern, Value value,
                                    BindStep step) {
  switch (pattern.kind) {
    case PatternKind::Normal: {
      auto e = syntax::cast_expr(*pattern.node);
      Expression target = e ? *e : syntax::none_expr();
      return step(state, target, std::move(value));
    }
    // The value is dropped without calling `step`, so a placeholder still uses up its array
    // element or dictionary key but defines nothing.
    case PatternKind::Placeholder:
      return {};
    case PatternKind::Parenthesized:
      return destructure_with(state, inner_pattern(*pattern.node, false), std::move(value), step);
    case PatternKind::Destructuring:
      // Both helpers work on references into the local `value`, which stays alive until they
      // return.
      if (value.is(ValueKind::Array))
        return destructure_array(state, *pattern.node, value.as_array(), step);
      if (value.is(ValueKind::Dict)) return destructure_dict(state, *pattern.node, value, step);
      return support::err(
          library::error_at(span_of(*pattern.node), Str("cannot destructure " + long_name(value))));
  }
  return {};
}

SourceResult<void> destructure(EvaluatorState& state, Pattern pattern, Value value) {
  return destructure_with(state, pattern, std::move(value), define_step);
}

SourceResult<Value> eval_let_binding(const SyntaxNode& node, EvaluatorState& state) {
  Value value;
  if (auto init = syntax::let_binding_init(node)) {
    LW_TRY(Value v, eval_expression_dispatch(*init, state));
    value = std::move(v);
  }
  // When `flow` is set once the initializer has run, the let ends before defining any name.
  if (state.flow) return Value::none();
  std::optional<Pattern> pattern;
  for (const auto& c : node.children())
    if ((pattern = syntax::cast_pattern(c))) break;
  if (!pattern) pattern = pattern_of(SyntaxNode());
  // A function definition has a closure where the pattern would be; its value is bound directly to
  // the closure's name instead of being destructured.
  if (pattern->kind == PatternKind::Normal && pattern->node->kind() == SyntaxKind::Closure) {
    // The identifier found counts as the function's name only if it is the closure's very first
    // child, which the pointer comparison below checks.
    const SyntaxNode* name = first_ident(*pattern->node);
    if (name && &pattern->node->children().front() == name)
      define_variable(
          state, *name,
          Binding{std::move(value), std::nullopt, span_of(*name), std::nullopt, nullptr});
    return Value::none();
  }
  LW_TRY_VOID(destructure(state, *pattern, std::move(value)));
  return Value::none();
}

}  // namespace orvel::eval
