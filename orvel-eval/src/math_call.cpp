// Math calls: `name(a, b; c, d)` calls the function the name stands for,
// with semicolons cutting the positional arguments into rows that arrive as
// arrays; a name that is no function makes the same text into content.
#include <string>

#include "orvel-library/foundations/access.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/value_display.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/math/lr.h"
#include "orvel-library/text/space.h"
#include "state.h"
#include "node_search.h"

namespace orvel::eval {

using library::Arg;
using library::ContentValue;
using library::make_content;

namespace {

// One item of a math argument list, as the written call reads it.
struct MathArgItem {
  // Positional, Named and Spread carry values; the rest is punctuation. call_as_content shows the
  // punctuation, while eval_math_args uses it only through row_ends_here.
  enum class Kind : uint8_t { Positional, Named, Spread, Space, Comma, Semicolon, OpenParen, CloseParen };
  Kind kind;
  // Points into the syntax tree and owns nothing, so the tree must outlive the item.
  const SyntaxNode* node;
  std::optional<Expression> expr;  // of a positional item
};

// Whether the parser glued a value across the semicolon that ends embedded
// code: `f(#x; y)` comes as one sequence of `#`, `x`, `;` and `y`.
bool holds_embedded_code_end(const SyntaxNode& math) {
  // Looks for a hash, exactly one child, then a semicolon. With the children `#`, `x`, `;`, `y`,
  // index 2 is the semicolon and index 0 the hash, so it matches. Fewer than three children cannot
  // match.
  auto kids = math.children();
  for (std::size_t i = 2; i < kids.size(); ++i)
    if (kids[i].kind() == SyntaxKind::Semicolon && kids[i - 2].kind() == SyntaxKind::Hash)
      return true;
  return false;
}

// A cursor over a MathArgs node's children. A semicolon that ends embedded
// code (`#x;`) is neither a row separator nor text: the hash is remembered
// across the arguments that follow it, and every other child forgets it.
class MathArgCursor {
 public:
  // The cursor keeps only spans over the children, so the MathArgs node must outlive it and its
  // copies.
  explicit MathArgCursor(const SyntaxNode& args) : outer_(args.children()) {}

  // Gives the next item, or nullopt at the end. Children without meaning for the argument list are
  // consumed silently, so one call may step over several of them.
  std::optional<MathArgItem> next() {
    using K = MathArgItem::Kind;
    while (const SyntaxNode* next_child = advance()) {
      const SyntaxNode& child = *next_child;
      SyntaxKind kind = child.kind();
      if (kind == SyntaxKind::Hash) {
        // The flag outlives the argument that follows: in `#x;` the hash sets it, `x` is returned
        // without clearing it, and the semicolon then finds it set and is skipped.
        after_hash_ = true;
        continue;
      }
      if (kind == SyntaxKind::Named) return MathArgItem{K::Named, &child, std::nullopt};
      if (kind == SyntaxKind::Spread) return MathArgItem{K::Spread, &child, std::nullopt};
      if (auto e = syntax::cast_expr(child)) {
        // The parser's stand-in for a missing value (`f(;)`) is no argument.
        if (e->variant == Expr::Math && child.children().empty()) {
          after_hash_ = false;
          continue;
        }
        // Opens a glued value in place, so its children are read as if they stood directly in the
        // argument list: `#`, `x`, `;`, `y` give `x` and `y` as separate items, and the semicolon
        // is dropped. The check on inner_ keeps this to one level, since there is room to remember
        // only one inner position.
        if (e->variant == Expr::Math && inner_.empty() && holds_embedded_code_end(child)) {
          inner_ = child.children();
          inner_pos_ = 0;
          continue;
        }
        return MathArgItem{K::Positional, &child, e};
      }
      // The flag is read before it is cleared, because the semicolon case below still needs it. A
      // space between the embedded code and the semicolon clears the flag first, so that semicolon
      // does separate rows.
      bool hash = after_hash_;
      after_hash_ = false;
      switch (kind) {
        case SyntaxKind::Space:
          return MathArgItem{K::Space, &child, std::nullopt};
        case SyntaxKind::Comma:
          return MathArgItem{K::Comma, &child, std::nullopt};
        case SyntaxKind::Semicolon:
          if (hash) continue;
          return MathArgItem{K::Semicolon, &child, std::nullopt};
        case SyntaxKind::LeftParen:
          return MathArgItem{K::OpenParen, &child, std::nullopt};
        case SyntaxKind::RightParen:
          return MathArgItem{K::CloseParen, &child, std::nullopt};
        default:
          continue;
      }
    }
    return std::nullopt;
  }

  // Whether a semicolon comes before the next argument or the end.
  bool row_ends_here() const {
    // Works on a copy, so looking ahead leaves the real cursor where it was. The copy carries the
    // hash flag and the place inside a glued value along, without which the semicolon of `#x;`
    // would be taken for the end of a row. Spaces, commas and parentheses do not stop the search.
    MathArgCursor ahead = *this;
    while (auto item = ahead.next()) {
      switch (item->kind) {
        case MathArgItem::Kind::Semicolon:
          return true;
        case MathArgItem::Kind::Positional:
        case MathArgItem::Kind::Named:
        case MathArgItem::Kind::Spread:
          return false;
        default:
          break;
      }
    }
    return false;
  }

 private:
  // The next child, from inside a glued value first.
  const SyntaxNode* advance() {
    // An empty inner_ means that no glued value is open. When one is used up it is reset, so that
    // next() may open another, and reading goes on in the outer list just after the glued node.
    if (!inner_.empty()) {
      if (inner_pos_ < inner_.size()) return &inner_[inner_pos_++];
      inner_ = {};
    }
    return pos_ < outer_.size() ? &outer_[pos_++] : nullptr;
  }

  std::span<const SyntaxNode> outer_;
  std::size_t pos_ = 0;
  std::span<const SyntaxNode> inner_;
  std::size_t inner_pos_ = 0;
  bool after_hash_ = false;
};

// Finds the callee of a call and also, one level down, the target of a callee that is a field
// access. Null when there is neither kind of child.
const SyntaxNode* first_target_child(const SyntaxNode& node) {
  for (const auto& c : node.children())
    if (c.kind() == SyntaxKind::MathIdent || c.kind() == SyntaxKind::MathFieldAccess) return &c;
  return nullptr;
}

// Stops at the first identifier, so one written as the value after the colon is not taken for the
// name. Without an identifier the name is empty.
Str named_arg_name(const SyntaxNode& named) {
  for (const auto& c : named.children())
    if (c.kind() == SyntaxKind::Ident) return Str(syntax::node_text(c));
  return Str();
}

// `text` with the first `from` written as `to`.
std::string replace_first(std::string text, std::string_view from, std::string_view to) {
  // Used for the hints: `x: 1` with ":" written as "\:" becomes `x\: 1`, and later colons stay as
  // they are. Text without a match comes back unchanged.
  if (auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Fills in a span only where the content has none, so content that already knows its source
// position keeps it.
Value with_span(Value content, SpanBits span) {
  if (content.span() == library::kDetachedSpan) content.set_span(span);
  return content;
}

Value punctuation(std::string_view text, const SyntaxNode& node) {
  library::SymbolElem symbol;
  symbol.text = Str(text);
  Value v = make_content(std::move(symbol));
  v.set_span(span_of(node));
  return v;
}

// The error points at the argument and the first hint at the callee, which shows why the syntax
// was refused. The second hint has no position and says what to write instead.
Diagnostic syntax_only_for_functions(const SyntaxNode& arg, const SyntaxNode& callee,
                                     std::string_view message, std::string hint) {
  Diagnostic d;
  d.span = span_of(arg);
  d.message = Str(message);
  d.hints.push_back(library::DiagnosticHint{
      span_of(callee), 0, Str("`" + callee.full_text() + "` is not a function")});
  d.hints.push_back(library::DiagnosticHint{library::kDetachedSpan, 0, Str(std::move(hint))});
  return d;
}

// The written call as content: the callee's content, then the argument
// list shown piece by piece inside an `lr`.
SourceResult<Value> call_as_content(Value callee_value, const SyntaxNode& callee,
                                    const SyntaxNode& args, EvaluatorState& state) {
  using K = MathArgItem::Kind;
  EcoVec<Value> pieces;
  // Named and spread arguments are collected as errors, so one pass reports all of them. A
  // positional argument that fails to evaluate returns at once with its own error instead.
  DiagList errors;
  MathArgCursor cursor(args);
  while (auto item = cursor.next()) {
    switch (item->kind) {
      case K::OpenParen:
        pieces.push_back(punctuation("(", *item->node));
        break;
      case K::CloseParen:
        pieces.push_back(punctuation(")", *item->node));
        break;
      case K::Comma:
        pieces.push_back(punctuation(",", *item->node));
        break;
      case K::Semicolon:
        pieces.push_back(punctuation(";", *item->node));
        break;
      case K::Space:
        pieces.push_back(with_span(library::shared_space_content(), span_of(*item->node)));
        break;
      case K::Positional: {
        LW_TRY(Value c, show_expression(*item->expr, state));
        pieces.push_back(std::move(c));
        break;
      }
      case K::Named:
        errors.push_back(syntax_only_for_functions(
            *item->node, callee, "named-argument syntax can only be used with functions",
            "to render the colon as text, escape it: `" +
                replace_first(item->node->full_text(), ":", "\\:") + "`"));
        break;
      case K::Spread:
        errors.push_back(syntax_only_for_functions(
            *item->node, callee, "spread-argument syntax can only be used with functions",
            "to render the dots as text, add a space: `" +
                replace_first(item->node->full_text(), "..", ".. ") + "`"));
        break;
    }
  }
  // Checked after the whole list was read and before any element is built, so pieces gathered
  // beside a refused argument are dropped.
  if (!errors.empty()) return support::err(std::move(errors));
  library::SequenceElem sequence;
  sequence.children.items = std::move(pieces);
  library::math::LrElem lr;
  lr.body = ContentValue{make_content(std::move(sequence))};
  Value lr_content = make_content(std::move(lr));
  // The group takes the span of the argument list and the head that of the callee, unless the
  // callee's content already has one, so each half of the result points at its own source text.
  lr_content.set_span(span_of(args));
  Value head = with_span(library::value_display(std::move(callee_value)), span_of(callee));
  return library::join_content(std::move(head), std::move(lr_content));
}

// Stages the values of one spread; named items go to `named`.
SourceResult<void> spread_math_arg(const SyntaxNode& spread, EvaluatorState& state,
                                   EcoVec<Arg>& named, EcoVec<Arg>& staged) {
  // None adds nothing, an array adds positional values and a dictionary named ones, all with the
  // span of the spread. Items of an arguments value are sorted by whether they have a name and
  // keep their own spans. Positional values join the row being gathered: `f(..(1, 2), 3; 4)` has
  // the rows (1, 2, 3) and (4).
  LW_TRY(Value v, eval_child(spread, state));
  SpanBits s = span_of(spread);
  switch (v.kind()) {
    case ValueKind::None:
      break;
    case ValueKind::Array:
      for (const Value& x : v.as_array()) staged.push_back(Arg{std::nullopt, x, s, s});
      break;
    case ValueKind::Dict:
      for (const auto& entry : v.as_dict()->map) named.push_back(Arg{entry.key, entry.value, s, s});
      break;
    case ValueKind::Args:
      for (const Arg& a : v.as_args()) (a.name ? named : staged).push_back(a);
      break;
    default:
      return support::err(library::error_at(s, Str("cannot spread " + long_name(v))));
  }
  return {};
}

}  // namespace

// Replaces the staged values from row_start on with one array. With 1, 2, 3 staged and row_start
// 1, the result is 1 and (2, 3). row_start must not exceed the staged size, since the subtraction
// for the reserve is unsigned. The array carries the given span; those of its values are not kept.
void gather_math_row(EcoVec<Arg>& staged, std::size_t row_start, SpanBits span) {
  std::vector<Value> row;
  row.reserve(staged.size() - row_start);
  for (std::size_t i = row_start; i < staged.size(); ++i) row.push_back(staged[i].value);
  staged.truncate(row_start);
  staged.push_back(Arg{std::nullopt, library::make_array(std::move(row)), span, span});
}

// Named arguments are kept apart from staged ones, so only positional values fall into rows. For
// `f(a, b; c, d)`, `a` and `b` are staged and the semicolon after `b` makes them one array, moving
// row_start to 1; `c` and `d` follow and are gathered after the loop, which gives (a, b) and (c,
// d).
SourceResult<Args> eval_math_args(const SyntaxNode& node, EvaluatorState& state) {
  using K = MathArgItem::Kind;
  EcoVec<Arg> named;
  EcoVec<Arg> staged;
  std::size_t row_start = 0;
  bool rows = false;
  SpanBits span = span_of(node);
  MathArgCursor cursor(node);
  while (auto item = cursor.next()) {
    switch (item->kind) {
      case K::Positional: {
        LW_TRY(Value v, eval_expression_dispatch(*item->expr, state));
        SpanBits s = span_of(*item->node);
        staged.push_back(Arg{std::nullopt, std::move(v), s, s});
        break;
      }
      case K::Named: {
        Expression e = syntax::last_child_expr(*item->node);
        LW_TRY(Value v, eval_expression_dispatch(e, state));
        // The first span is that of the value alone, the second that of the whole `name: value`
        // pair.
        named.push_back(
            Arg{named_arg_name(*item->node), std::move(v), span_of(*e.node), span_of(*item->node)});
        break;
      }
      case K::Spread: {
        LW_TRY_VOID(spread_math_arg(*item->node, state, named, staged));
        break;
      }
      default:
        continue;  // punctuation only decides where rows end
    }
    // Asked after each argument, since punctuation continues past it. An argument may stage no
    // value, as a spread of none does, and a semicolon after it then makes an empty row.
    if (cursor.row_ends_here()) {
      gather_math_row(staged, row_start, span);
      row_start = staged.size();
      rows = true;
    }
  }
  // The last row has no semicolon after it and is closed here, but only if an earlier one made
  // rows: `f(a, b)` keeps two plain arguments. The size check keeps `f(a;)` from gaining an empty
  // second row.
  if (rows && staged.size() > row_start) gather_math_row(staged, row_start, span);
  // Named arguments come first in the result, then the positional ones in order. The span is left
  // detached for eval_math_call to fill in.
  for (Arg& a : staged.make_mut()) named.push_back(std::move(a));
  return Args(library::kDetachedSpan, std::move(named));
}

SourceResult<Value> eval_math_call(const SyntaxNode& node, EvaluatorState& state) {
  const SyntaxNode* callee = first_target_child(node);
  const SyntaxNode* args_node = last_child_of(node, SyntaxKind::MathArgs);
  support::expect(callee && args_node, "a math call with a callee and arguments");
  // Checked before the callee or an argument is evaluated, so too deep a nesting ends here without
  // further work. Without a route there is no check.
  if (state.engine.route &&
      !library::nesting_route_within_tracked(*state.engine.route, library::kMaxCallDepth))
    return support::err(library::error_at(span_of(node), "maximum function call depth exceeded"));

  std::optional<Value> func;
  Value not_func;
  std::optional<Value> receiver;
  SpanBits receiver_span = library::kDetachedSpan;
  if (callee->kind() == SyntaxKind::MathIdent) {
    LW_TRY(Value v, eval_math_ident(*callee, state));
    if (state.inspected && *state.inspected == span_of(*callee)) trace_inspected_value(state, v);
    // A value that does not cast to a function is no error here: it is kept for call_as_content,
    // which shows it in front of its arguments.
    auto cast = library::func_from_value(v);
    if (cast)
      func = std::move(*cast);
    else
      not_func = std::move(v);
  } else {
    const SyntaxNode* target_node = first_target_child(*callee);
    const SyntaxNode* field_node = last_child_of(*callee, SyntaxKind::MathIdent);
    support::expect(target_node && field_node, "a math field access with a target and a field");
    // The target is evaluated here rather than through eval_math_field_access, because a method
    // call needs the target's value as its receiver as well as the field's.
    LW_TRY(Value target, eval_math_target(*target_node, state));
    if (state.inspected && *state.inspected == span_of(*target_node))
      trace_inspected_value(state, target);
    std::string_view field = syntax::node_text(*field_node);
    // Math has no places to change: refused before any argument is read.
    if (is_mutating_method(field) &&
        (target.is(ValueKind::Array) || target.is(ValueKind::Dict)))
      return support::err(library::hinted_error_at(
          span_of(node),
          library::hinted("cannot call mutating methods in math",
                          Str("try using code mode to call the method: `#" + node.full_text() +
                              "`"))));
    // Takes the target over. For a method it comes back as the receiver; in the other two cases
    // only the callee is used.
    LW_TRY(FieldCallee fc, resolve_field_call(state, *callee, field, span_of(*field_node),
                                              std::move(target), true));
    switch (fc.kind) {
      case FieldCallee::Kind::Method:
        receiver = std::move(fc.receiver);
        receiver_span = span_of(*target_node);
        func = std::move(fc.callee);
        break;
      case FieldCallee::Kind::Function:
        func = std::move(fc.callee);
        break;
      case FieldCallee::Kind::NotAFunction:
        not_func = std::move(fc.callee);
        break;
    }
  }
  // The arguments are read on one path only, here as content or below as values, so they are not
  // evaluated twice.
  if (!func) return call_as_content(std::move(not_func), *callee, *args_node, state);
  LW_TRY(Args args, eval_math_args(*args_node, state));
  if (args.span == library::kDetachedSpan) args.span = span_of(node);
  // The receiver goes in front after the rows are cut, so it is never gathered into the first row:
  // `v.f(a; b)` passes v, (a) and (b).
  if (receiver) library::args_push_front(args, receiver_span, std::move(*receiver));
  return call_guarded(state, std::move(*func), std::move(args), span_of(node));
}

}  // namespace orvel::eval
