// Set and show rules: a set rule becomes the style list of its element's
// set operation, a show rule a recipe of a selector and a transformation;
// the sequences apply them to the rest of their own markup or code.
#include <string>

#include "orvel-library/foundations/cast.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/show_rule.h"
#include "orvel-library/introspection/location_value.h"
#include "orvel-library/introspection/selector.h"
#include "orvel-library/introspection/selector_cast.h"
#include "orvel-library/text/raw.h"
#include "orvel-library/text/regex.h"
#include "state.h"
#include "node_search.h"

namespace orvel::eval {

using library::Recipe;
using library::Selector;
using library::SelectorKind;
using library::Styles;

namespace {

DiagList error_with_shadow_hint(EvaluatorState& state, Expression expr, SpanBits span,
                                HintedMessage message) {
  return library::hinted_error_at(span, hint_shadowed_std(state, expr, std::move(message)));
}

// The gate before conversion in eval_show_rule. Types and locations pass too and are left to
// value_to_selector; of the dynamic values only regexes, selectors and locations do.
bool accepted_selector_value(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Symbol:
    case ValueKind::Str:
    case ValueKind::Label:
    case ValueKind::Func:
    case ValueKind::Type:
      return true;
    case ValueKind::Dyn:
      return library::dyn_cast<library::RegexRecord>(v) ||
             library::dyn_cast<library::SelectorValue>(v) ||
             library::dyn_cast<library::LocationValue>(v);
    default:
      return false;
  }
}

bool is_element(const Selector& s, std::string_view name) {
  return s.kind() == SelectorKind::Elem && s.element() && s.element()->name == name;
}

// Only warns: the rule is still built and applied as written. A rule without a selector gets no
// warning.
void warn_show_rule(EvaluatorState& state, const std::optional<Selector>& selector,
                    const Value& transform, SpanBits span) {
  if (!selector) return;
  if (is_element(*selector, "page")) {
    warn_at(state, span, "`show page` is not supported and has no effect",
            {"customize pages with `set page(..)` instead"});
    return;
  }
  if (!is_element(*selector, "par") || !transform.is(ValueKind::Styles)) return;
  for (const library::Style& style : transform.as_styles()) {
    const library::Property* p = style.property();
    if (!p || !p->element || p->element->name != "block" || p->field >= p->element->fields.size())
      continue;
    std::string_view field = p->element->fields[p->field].name;
    if (field == "above" || field == "below") {
      warn_at(state, span, "`show par: set block(spacing: ..)` has no effect anymore",
              {"write `set par(spacing: ..)` instead",
               "this is specific to paragraphs as they are not considered blocks anymore"});
      // One warning per rule, even when the styles hold both `above` and `below`.
      return;
    }
  }
}

}  // namespace

HintedMessage hint_shadowed_std(EvaluatorState& state, Expression expr, HintedMessage message) {
  if (expr.variant != Expr::Ident || !state.scopes.library) return message;
  std::string_view name = syntax::node_text(*expr.node);
  // Only a name the library's global scope defines can be shadowed, so other names keep their
  // message unchanged.
  if (!state.scopes.library->global_scope().bindings.find(name)) return message;
  // If a let binds a library name such as `text`, `set text(..)` finds the local value; the name
  // is in both scopes and the hint offers `std.text`.
  bool shadowed = state.scopes.top.bindings.find(name) != nullptr;
  for (const Scope& s : state.scopes.enclosing) shadowed = shadowed || s.bindings.find(name);
  if (shadowed)
    message.push_back(Str("use `std." + std::string(name) +
                          "` to access the shadowed standard library function"));
  return message;
}

// Evaluates the condition, the target and the arguments in that order, then lets the element turn
// the arguments into styles and marks each property with the rule's span.
SourceResult<Styles> eval_set_rule(const SyntaxNode& node, EvaluatorState& state) {
  bool after_if = false;
  for (const auto& c : node.children()) {
    if (c.kind() == SyntaxKind::If) {
      after_if = true;
      continue;
    }
    // Expressions before the `if` are the target and its arguments, so the condition is the first
    // expression after it.
    if (!after_if) continue;
    auto cond = syntax::cast_expr(c);
    if (!cond) continue;
    LW_TRY(Value v, eval_expression_dispatch(*cond, state));
    if (!v.is(ValueKind::Bool))
      return support::err(library::hinted_error_at(
          span_of(c), library::cast_mismatch_error(library::CastInfo::of(ValueKind::Bool), v)));
    // A false condition returns before the target and arguments are evaluated, so errors in them
    // do not show and the rule adds no styles.
    if (!v.as_bool()) return Styles();
    break;
  }
  Expression target = syntax::first_child_expr(node);
  SpanBits target_span = span_of(*target.node);
  LW_TRY(Value callee, eval_expression_dispatch(target, state));
  auto func = library::func_from_value(std::move(callee));
  if (!func) return support::err(error_with_shadow_hint(state, target, target_span, func.error()));
  if (func->as_func().kind != library::FuncKind::Element)
    return support::err(
        library::error_at(target_span, "only element functions can be used in set rules"));
  // The test above has settled that the function stands for an element, which is what this call
  // relies on.
  const library::ElementRecord* elem = func->as_func().element();
  const SyntaxNode* args_node = last_child_of(node, SyntaxKind::Args);
  static const SyntaxNode empty_args = SyntaxNode::inner(SyntaxKind::Args, {});
  Args args;
  LW_TRY_VOID(eval_args(args_node ? *args_node : empty_args, state, args));
  // Set after eval_args, so that the whole rule's span stands in place of one it may have given
  // the list.
  args.span = span_of(node);
  LW_TRY(Styles styles, elem->set(state.engine, args));
  // Must follow the set call, which takes the arguments the element knows; what is left is
  // refused.
  LW_TRY_VOID(args.reject_unused());
  for (library::Style& s : styles.make_mut()) {
    // The writes below change the style, so a hash stored earlier must not be kept.
    s.clear_hash();
    if (library::Property* p = s.property_mut()) {
      p->span = span_of(node);
      p->from_set_rule = true;
    }
  }
  return styles;
}

SourceResult<Recipe> eval_show_rule(const SyntaxNode& node, EvaluatorState& state) {
  auto children = node.children();
  std::optional<Expression> selector_expr;
  // Goes back from the last colon to the nearest expression before it. In `show heading: it => it`
  // that is `heading`; in `show: it => it` nothing precedes the colon and the recipe has no
  // selector.
  for (std::size_t i = children.size(); i-- > 0;) {
    if (children[i].kind() != SyntaxKind::Colon) continue;
    for (std::size_t j = i; j-- > 0;)
      if (auto e = syntax::cast_expr(children[j])) {
        selector_expr = e;
        break;
      }
    break;
  }
  std::optional<Selector> selector;
  if (selector_expr) {
    SpanBits span = span_of(*selector_expr->node);
    LW_TRY(Value v, eval_expression_dispatch(*selector_expr, state));
    // The lambda gathers every way the conversion can fail into one result without a position, so
    // the span and the shadowing hint are added in a single place.
    auto made = [&]() -> HintedResult<Selector> {
      if (!accepted_selector_value(v)) {
        library::CastInfo accepted = library::CastInfo::of(ValueKind::Symbol);
        for (ValueKind k : {ValueKind::Str, ValueKind::Label, ValueKind::Func})
          accepted = accepted + library::CastInfo::of(k);
        accepted = accepted +
                   library::CastInfo::type(library::Type{&library::regex_type_record()}) +
                   library::CastInfo::type(library::Type{&library::selector_type_record()});
        return support::err(library::cast_mismatch_error(accepted, v));
      }
      LW_TRY(Selector s, library::value_to_selector(std::move(v)));
      LW_TRY_VOID(library::check_show_selector(s));
      return s;
    }();
    if (!made)
      return support::err(error_with_shadow_hint(state, *selector_expr, span, made.error()));
    selector = std::move(*made);
  }

  Expression transform_expr = syntax::last_child_expr(node);
  SpanBits transform_span = span_of(*transform_expr.node);
  Value transform;
  // A set rule is evaluated directly to keep its styles as the value. When its own condition is
  // false the list is empty, yet the recipe is still made.
  if (transform_expr.variant == Expr::SetRule) {
    LW_TRY(Styles styles, eval_set_rule(*transform_expr.node, state));
    transform = Value::styles(std::move(styles));
  } else {
    LW_TRY(Value v, eval_expression_dispatch(transform_expr, state));
    switch (v.kind()) {
      // These become content now, so apply_show_to_rest is left with three kinds of
      // transformation: styles, a function or content.
      case ValueKind::None:
      case ValueKind::Symbol:
      case ValueKind::Str:
      case ValueKind::Content: {
        auto content = library::value_to_content(std::move(v));
        if (!content)
          return support::err(library::hinted_error_at(transform_span, content.error()));
        transform = std::move(*content);
        break;
      }
      case ValueKind::Func:
      case ValueKind::Type: {
        auto f = library::func_from_value(std::move(v));
        if (!f) return support::err(library::hinted_error_at(transform_span, f.error()));
        transform = std::move(*f);
        break;
      }
      default:
        return support::err(library::hinted_error_at(
            transform_span, library::cast_mismatch_error(library::CastInfo::of(ValueKind::Content) +
                                                             library::CastInfo::of(ValueKind::Func),
                                                         v)));
    }
  }
  // Must come before the moves below, which empty the selector and the transformation it reads.
  warn_show_rule(state, selector, transform, span_of(node));
  Recipe recipe;
  if (selector) recipe.selector = library::selector_value(std::move(*selector));
  recipe.transform = std::move(transform);
  recipe.span = span_of(node);
  return recipe;
}

SourceResult<Value> apply_show_to_rest(Value content, EvaluatorState& state, Recipe recipe) {
  // With a selector nothing runs here: the recipe goes along with the content as a style.
  if (recipe.selector) {
    Styles styles;
    styles.push_back(library::Style(std::move(recipe)));
    return library::style_content(std::move(content), std::move(styles));
  }
  Value out;
  if (recipe.transform.is(ValueKind::Styles)) {
    out = library::style_content(std::move(content), recipe.transform.as_styles());
  } else if (recipe.transform.is(ValueKind::Func)) {
    // The function gets the rest of the markup or code as its one argument, and its result is made
    // content.
    Args args;
    args.span = recipe.span;
    args.push_positional(std::move(content), recipe.span);
    LW_TRY(Value v, call_guarded(state, recipe.transform, std::move(args), recipe.span));
    out = library::value_display(std::move(v));
  } else {
    // Fixed content replaces the rest, which is dropped: after `show: [x]` only x remains.
    out = recipe.transform;
  }
  if (out.span() == library::kDetachedSpan) out.set_span(recipe.span);
  return out;
}

}  // namespace orvel::eval
