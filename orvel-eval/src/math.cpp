// Math evaluation: identifiers over the math scope, text, field accesses,
// delimited groups, attachments, primes, fractions and roots. The math
// elements are built directly with the fields the syntax determines; their
// constructors' argument parsing is for calls written by the user.
#include <unicode/uchar.h>

#include <string>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/lookup.h"
#include "orvel-library/math/attach.h"
#include "orvel-library/math/frac.h"
#include "orvel-library/math/lr.h"
#include "orvel-library/math/root.h"
#include "orvel-syntax/chars.h"
#include "state.h"
#include "text_leaves.h"
#include "node_search.h"

namespace orvel::eval {

using library::ContentValue;
using library::OptionalContent;
using library::make_content;

namespace {

// Gives the position rather than the node, so that script_after can begin its search just past the
// marker. The first match wins, and nullopt means no such child.
std::optional<std::size_t> index_of_kind(const SyntaxNode& node, SyntaxKind kind) {
  auto kids = node.children();
  for (std::size_t i = 0; i < kids.size(); ++i)
    if (kids[i].kind() == kind) return i;
  return std::nullopt;
}

// The first expression child at or after `from`.
std::optional<Expression> expr_from(const SyntaxNode& node, std::size_t from) {
  // Children that are no expression are passed over. A `from` at or past the end skips the loop
  // and gives nullopt, so callers may pass the index after the last child.
  auto kids = node.children();
  for (std::size_t i = from; i < kids.size(); ++i)
    if (auto e = syntax::cast_expr(kids[i])) return e;
  return std::nullopt;
}

// The script after the first `marker` child, when one is written.
SourceResult<std::optional<OptionalContent>> script_after(const SyntaxNode& node, SyntaxKind marker,
                                                          EvaluatorState& state) {
  // Reads a script by its marker, whatever order the scripts are written in. With the children of
  // `a_1^2` as `a`, `_`, `1`, `^`, `2`, the hat is at 3 and the search from 4 finds `2`; the
  // underscore is at 1 and the search from 2 finds `1`. A missing marker, or one with no
  // expression after it, leaves the outer optional empty.
  std::optional<std::size_t> at = index_of_kind(node, marker);
  if (!at) return std::optional<OptionalContent>();
  std::optional<Expression> script = expr_from(node, *at + 1);
  if (!script) return std::optional<OptionalContent>();
  LW_TRY(Value c, show_expression(*script, state));
  return std::optional<OptionalContent>(OptionalContent{ContentValue{std::move(c)}});
}

// Gives an index instead of the expression because eval_math_attach must also look at the child
// directly after the base.
std::optional<std::size_t> first_expr_index(const SyntaxNode& node) {
  auto kids = node.children();
  for (std::size_t i = 0; i < kids.size(); ++i)
    if (syntax::cast_expr(kids[i])) return i;
  return std::nullopt;
}

// A digit, or any character with a Unicode numeric type (U+00B2 is the
// first above ASCII).
bool starts_numeric(std::string_view text) {
  // Only the first character decides, so "12" and "1.5" are numeric as a whole. Empty text is not
  // numeric, and the check must come before text[0] is read.
  if (text.empty()) return false;
  auto first = static_cast<unsigned char>(text[0]);
  if (first < 0x80) return first >= '0' && first <= '9';
  std::size_t len = 0;
  // Past ASCII the first byte is only part of a character, so the whole code point is decoded
  // before its property is asked for. "½" has a numeric type and passes; a Greek letter has none.
  char32_t c = syntax::decode_char(text, 0, len);
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// Whether a fraction part was written in parentheses, which the parser
// keeps as the ends of a plain math sequence.
bool deparenthesized(Expression part) {
  // Needs at least two children, so that a lone parenthesis cannot count as both ends. Other
  // brackets, as in `[a]`, do not match.
  if (part.variant != Expr::Math) return false;
  auto kids = part.node->children();
  return kids.size() >= 2 && kids.front().kind() == SyntaxKind::LeftParen &&
         kids.back().kind() == SyntaxKind::RightParen;
}

SourceResult<ContentValue> shown_content(Expression expr, EvaluatorState& state) {
  LW_TRY(Value c, show_expression(expr, state));
  return ContentValue{std::move(c)};
}

}  // namespace

// The common way to turn a part of a formula into content: evaluate it, then display the value
// with the expression's own node at hand. Delimiters, scripts, fraction parts and the arguments of
// a call to a non-function all pass through here.
SourceResult<Value> show_expression(Expression expr, EvaluatorState& state) {
  LW_TRY(Value v, eval_expression_dispatch(expr, state));
  return displayed_at(std::move(v), *expr.node);
}

// Searches the stack first, then the names already resolved past it, then the full lookup, whose
// result is noted for next time. The stack must come first, or a noted name would hide a local
// variable of the same name. A failed lookup notes nothing.
SourceResult<const Binding*> find_identifier(const SyntaxNode& node, EvaluatorState& state) {
  std::string_view name = syntax::node_text(node);
  const Binding* b = find_on_stack_at(state, node, name);
  if (!b) b = state.library_names.find(name);
  if (!b) {
    auto found = library::lookup_variable_past_stack(state.scopes, name);
    if (!found) return support::err(library::hinted_error_at(span_of(node), found.error()));
    b = *found;
    state.library_names.note(name, b);
  }
  // Reached from all three lookups, so a deprecated name warns when it comes from the noted names
  // too.
  warn_deprecated(state, span_of(node), b->deprecation);
  return b;
}

SourceResult<Value> eval_identifier(const SyntaxNode& node, EvaluatorState& state) {
  LW_TRY(const Binding* b, find_identifier(node, state));
  return b->value;
}

// Resolves through the math lookup alone and does not touch library_names, whose entries come from
// the ordinary lookup and could stand for another binding of the same name.
SourceResult<Value> eval_math_ident(const SyntaxNode& node, EvaluatorState& state) {
  auto found = library::lookup_variable_in_math(state.scopes, syntax::node_text(node));
  if (!found) return support::err(library::hinted_error_at(span_of(node), found.error()));
  warn_deprecated(state, span_of(node), (*found)->deprecation);
  return (*found)->value;
}

namespace {

// Text such as "12" becomes a text element, while "+" or "a" becomes a symbol. Empty text also
// takes the symbol path.
Value make_math_text(std::string_view text) {
  if (starts_numeric(text)) return library::text_element_content(Str(text));
  library::SymbolElem symbol;
  symbol.text = Str(text);
  return make_content(std::move(symbol));
}

}  // namespace

Value eval_math_text(const SyntaxNode& node) {
  std::string_view text = syntax::node_text(node);
  // Longer texts are built anew and never reach the table. Both paths use make_math_text, so
  // length does not change which kind of element comes out.
  if (text.size() > ShortTextLeaves::kLongest) return make_math_text(text);
  // A formula's leaves repeat ("a", "+", "2").
  thread_local ShortTextLeaves leaves(&make_math_text);
  return leaves.leaf(text);
}

SourceResult<Value> eval_math_field_access(const SyntaxNode& node, EvaluatorState& state) {
  const SyntaxNode* target_node = nullptr;
  const SyntaxNode* field_node = nullptr;
  // The target is the first identifier or nested access, the field the last identifier. In `a.b.c`
  // the target is the access `a.b` and the field is `c`.
  for (const auto& c : node.children()) {
    if (!target_node && (c.kind() == SyntaxKind::MathIdent || c.kind() == SyntaxKind::MathFieldAccess))
      target_node = &c;
    if (c.kind() == SyntaxKind::MathIdent) field_node = &c;
  }
  support::expect(target_node && field_node, "a math field access with a target and a field");
  LW_TRY(Value target, eval_math_target(*target_node, state));
  // The target does not go through show_expression here, so an inspected target is traced at this
  // point, before access_field takes the value over.
  if (state.inspected && *state.inspected == span_of(*target_node))
    trace_inspected_value(state, target);
  return access_field(std::move(target), syntax::node_text(*field_node), state,
                      span_of(*field_node));
}

// Recurses with eval_math_field_access, so a chain is evaluated from its innermost name outwards:
// `a.b.c` reads `a`, then `b` of it, then `c` of that.
SourceResult<Value> eval_math_target(const SyntaxNode& node, EvaluatorState& state) {
  if (node.kind() == SyntaxKind::MathFieldAccess) return eval_math_field_access(node, state);
  return eval_math_ident(node, state);
}

SourceResult<Value> eval_math_delimited(const SyntaxNode& node, EvaluatorState& state) {
  // Stands in for the body when the node has no Math child, so that empty delimiters still go
  // through eval_math_sequence.
  static const SyntaxNode empty_math = SyntaxNode::inner(SyntaxKind::Math, {});
  // The first and last expressions are the delimiters. The three parts are evaluated in written
  // order, and the first error ends the work.
  LW_TRY(Value open, show_expression(syntax::first_child_expr(node), state));
  const SyntaxNode* body_node = first_child_of(node, SyntaxKind::Math);
  LW_TRY(Value body, eval_math_sequence(body_node ? *body_node : empty_math, state));
  LW_TRY(Value close, show_expression(syntax::last_child_expr(node), state));
  library::math::LrElem lr;
  // The inner join puts the body after the opening delimiter, and the outer one adds the closing
  // delimiter, so the `lr` body keeps the written order.
  lr.body = ContentValue{library::join_content(
      library::join_content(std::move(open), std::move(body)), std::move(close))};
  return make_content(std::move(lr));
}

SourceResult<Value> eval_math_attach(const SyntaxNode& node, EvaluatorState& state) {
  library::math::AttachElem attach;
  std::optional<std::size_t> base_at = first_expr_index(node);
  Expression base = base_at ? *syntax::cast_expr(node.children()[*base_at])
                            : syntax::first_child_expr(node);
  LW_TRY(attach.base, shown_content(base, state));
  // The top script is evaluated before the bottom one even in `a_1^2`, so if both fail, the top
  // script's error is the one reported.
  LW_TRY(attach.t, script_after(node, SyntaxKind::Hat, state));
  // Only primes written directly after the base are its top-right
  // attachment.
  auto kids = node.children();
  if (base_at && *base_at + 1 < kids.size() && kids[*base_at + 1].kind() == SyntaxKind::MathPrimes) {
    library::math::PrimesElem primes;
    // The count is the length of the primes' text in bytes, one for each ASCII prime: `f''` gives
    // 2.
    primes.count = static_cast<int64_t>(syntax::node_text(kids[*base_at + 1]).size());
    attach.tr = OptionalContent{ContentValue{make_content(std::move(primes))}};
  }
  LW_TRY(attach.b, script_after(node, SyntaxKind::Underscore, state));
  return make_content(std::move(attach));
}

Value eval_math_primes(const SyntaxNode& node) {
  library::math::PrimesElem primes;
  // An inner node has no text of its own to measure and counts as 0 primes; a leaf counts the
  // bytes of its text.
  primes.count = node.is_inner() ? 0 : static_cast<int64_t>(node.text().size());
  return make_content(std::move(primes));
}

SourceResult<Value> eval_math_frac(const SyntaxNode& node, EvaluatorState& state) {
  Expression num = syntax::first_child_expr(node);
  Expression denom = syntax::last_child_expr(node);
  library::math::FracElem frac;
  LW_TRY(frac.num, shown_content(num, state));
  LW_TRY(frac.denom, shown_content(denom, state));
  // The flags come from the syntax of each part, not from its evaluated content. In `(a + b)/c`
  // only the numerator's flag is set.
  frac.num_deparenthesized = deparenthesized(num);
  frac.denom_deparenthesized = deparenthesized(denom);
  return make_content(std::move(frac));
}

SourceResult<Value> eval_math_root(const SyntaxNode& node, EvaluatorState& state) {
  // The root sign itself carries the index: U+221C sets "4", U+221B sets "3", and another sign, or
  // a node without children, leaves the index empty.
  std::string_view sign =
      node.children().empty() ? std::string_view() : syntax::node_text(node.children().front());
  library::math::RootElem root;
  if (sign == "\u221C")
    root.index = OptionalContent{ContentValue{library::text_element_content(Str("4"))}};
  else if (sign == "\u221B")
    root.index = OptionalContent{ContentValue{library::text_element_content(Str("3"))}};
  else
    root.index = OptionalContent{};
  LW_TRY(root.radicand, shown_content(syntax::first_child_expr(node), state));
  return make_content(std::move(root));
}

}  // namespace orvel::eval
