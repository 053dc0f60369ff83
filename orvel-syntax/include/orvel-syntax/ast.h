// The typed view of the syntax tree through which the evaluator reads it:
// expression variants, patterns, child accessors, literal values and the
// span walks. Accessors look through warned nodes and never fail: where
// nothing is found they return a static placeholder leaf.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvel-syntax/file_id.h"
#include "orvel-syntax/node.h"

namespace orvel::syntax {

// The expression variants: the kinds of kind.def marked as expressions,
// numbered as the evaluator dispatches on them (not in the kinds' order).
// Four bytes wide, not one: an Expression travels in two registers, and a
// compiler that keeps one on the stack reloads its first word with a
// four-byte load, which stalls on a one-byte store just before it.
enum class Expr : std::uint32_t {
#define ORVEL_SYNTAX_EXPR(name, display, keyword, expr) name = expr,
#include "orvel-syntax/kind.def"
};

inline constexpr int kExprCount = 0
#define ORVEL_SYNTAX_EXPR(name, display, keyword, expr) +1
#include "orvel-syntax/kind.def"
    ;

struct Expression {
  Expr variant;
  const SyntaxNode* node;
};

namespace detail {
// Each kind's expression number, or kNotAnExpr. `Space` is an expression
// kind the casts skip like a non-expression; the one walk that wants it
// (markup evaluation) tests for `Space` itself.
inline constexpr std::uint8_t kNotAnExpr = 0xFF;
inline constexpr std::uint8_t kExprOfKind[] = {
#define ORVEL_SYNTAX_KIND(name, display, keyword) kNotAnExpr,
#define ORVEL_SYNTAX_EXPR(name, display, keyword, expr) \
  SyntaxKind::name == SyntaxKind::Space ? kNotAnExpr : std::uint8_t{expr},
#include "orvel-syntax/kind.def"
};
static_assert(kExprCount < kNotAnExpr);
}  // namespace detail

// By kind alone; `Space` and every non-expression kind give nothing.
// Inline: the walks call it on every child, and an answer kept in
// registers is not stored and read back.
inline std::optional<Expression> cast_expr(const SyntaxNode& node) {
  std::uint8_t e = detail::kExprOfKind[static_cast<std::size_t>(node.kind())];
  if (e == detail::kNotAnExpr) return std::nullopt;
  return Expression{static_cast<Expr>(e), &node};
}
// The `None` placeholder expression, which the searches below give when
// they find nothing.
Expression none_expr();

// The first / last child that is an expression, else the `None` placeholder.
// Inline: the evaluator takes the operands of every operation this way.
inline Expression first_child_expr(const SyntaxNode& node) {
  for (const SyntaxNode& c : node.children())
    if (auto e = cast_expr(c)) return *e;
  return none_expr();
}
inline Expression last_child_expr(const SyntaxNode& node) {
  auto kids = node.children();
  for (std::size_t i = kids.size(); i-- > 0;)
    if (auto e = cast_expr(kids[i])) return *e;
  return none_expr();
}
// The last `Args` child of a call, else the `Args` placeholder.
const SyntaxNode& func_call_args(const SyntaxNode& node);
// The last `Ident` child of a renamed import item, else the `Ident` placeholder.
const SyntaxNode& renamed_item_new_name(const SyntaxNode& node);
// The initial value of a `LetBinding`, if it has one.
std::optional<Expression> let_binding_init(const SyntaxNode& node);

enum class PatternKind : std::uint8_t { Normal, Placeholder, Parenthesized, Destructuring };
struct Pattern {
  PatternKind kind;
  const SyntaxNode* node;
};
// Inline: a call walks its closure's parameters through it.
inline std::optional<Pattern> cast_pattern(const SyntaxNode& node) {
  switch (node.kind()) {
    case SyntaxKind::Underscore:
      return Pattern{PatternKind::Placeholder, &node};
    case SyntaxKind::Parenthesized:
      return Pattern{PatternKind::Parenthesized, &node};
    case SyntaxKind::Destructuring:
      return Pattern{PatternKind::Destructuring, &node};
    default:
      if (cast_expr(node)) return Pattern{PatternKind::Normal, &node};
      return std::nullopt;
  }
}

enum class DestructuringItemKind : std::uint8_t { Pattern, Named, Spread };
struct DestructuringItem {
  DestructuringItemKind kind;
  const SyntaxNode* node;
};
std::optional<DestructuringItem> cast_destructuring_item(const SyntaxNode& node);
// The `Ident` nodes a pattern binds, in source order.
std::vector<const SyntaxNode*> pattern_bindings(const Pattern& pattern);

enum class BinaryOperator : std::uint8_t {
  Add,
  Sub,
  Mul,
  Div,
  And,
  Or,
  Eq,
  Neq,
  Lt,
  Leq,
  Gt,
  Geq,
  Assign,
  In,
  NotIn,
  AddAssign,
  SubAssign,
  MulAssign,
  DivAssign,
};

namespace detail {
// Each kind's operator: kNoOperator for the kinds that are none, kNotOfNotIn
// for the `not` of `not in`.
inline constexpr std::uint8_t kNoOperator = 0xFF;
inline constexpr std::uint8_t kNotOfNotIn = 0xFE;
constexpr std::array<std::uint8_t, kSyntaxKindCount> binary_operators_of_kinds() {
  std::array<std::uint8_t, kSyntaxKindCount> table{};
  for (auto& op : table) op = kNoOperator;
  auto set = [&](SyntaxKind kind, BinaryOperator op) {
    table[static_cast<std::size_t>(kind)] = static_cast<std::uint8_t>(op);
  };
  set(SyntaxKind::Plus, BinaryOperator::Add);
  set(SyntaxKind::Minus, BinaryOperator::Sub);
  set(SyntaxKind::Star, BinaryOperator::Mul);
  set(SyntaxKind::Slash, BinaryOperator::Div);
  set(SyntaxKind::And, BinaryOperator::And);
  set(SyntaxKind::Or, BinaryOperator::Or);
  set(SyntaxKind::EqEq, BinaryOperator::Eq);
  set(SyntaxKind::ExclEq, BinaryOperator::Neq);
  set(SyntaxKind::Lt, BinaryOperator::Lt);
  set(SyntaxKind::LtEq, BinaryOperator::Leq);
  set(SyntaxKind::Gt, BinaryOperator::Gt);
  set(SyntaxKind::GtEq, BinaryOperator::Geq);
  set(SyntaxKind::Eq, BinaryOperator::Assign);
  set(SyntaxKind::In, BinaryOperator::In);
  set(SyntaxKind::PlusEq, BinaryOperator::AddAssign);
  set(SyntaxKind::HyphEq, BinaryOperator::SubAssign);
  set(SyntaxKind::StarEq, BinaryOperator::MulAssign);
  set(SyntaxKind::SlashEq, BinaryOperator::DivAssign);
  table[static_cast<std::size_t>(SyntaxKind::Not)] = kNotOfNotIn;
  return table;
}
inline constexpr auto kBinaryOperatorOfKind = binary_operators_of_kinds();
}  // namespace detail

// The operator of a `Binary` node: its first operator child (`not in` for
// `not` followed by `in`), else `Add`. By table and inline, as every
// operation the evaluator runs asks for it.
inline BinaryOperator binary_operator(const SyntaxNode& node) {
  bool saw_not = false;
  for (const SyntaxNode& c : node.children()) {
    const std::uint8_t op = detail::kBinaryOperatorOfKind[static_cast<std::size_t>(c.kind())];
    if (op == detail::kNoOperator) continue;
    if (op == detail::kNotOfNotIn) {
      saw_not = true;
      continue;
    }
    if (saw_not && op == static_cast<std::uint8_t>(BinaryOperator::In))
      return BinaryOperator::NotIn;
    return static_cast<BinaryOperator>(op);
  }
  return BinaryOperator::Add;
}

// A leaf's or error node's text; empty for an inner node.
inline std::string_view node_text(const SyntaxNode& node) { return node.text(); }

bool bool_literal_value(const SyntaxNode& node);
namespace detail {
// An integer literal's value by the general conversion (prefixed bases,
// long numbers); 0 for a literal that is none.
std::int64_t int_literal_text_value(std::string_view text);
}  // namespace detail
// Inline for the common short decimal literal, which cannot overflow in
// 18 digits; every other text takes the general conversion.
inline std::int64_t int_literal_value(const SyntaxNode& node) {
  const std::string_view t = node.text();
  if (!t.empty() && t.size() <= 18) {
    std::int64_t value = 0;
    std::size_t i = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) value = value * 10 + (t[i] - '0');
    if (i == t.size()) return value;
  }
  return detail::int_literal_text_value(t);
}
double float_literal_value(const SyntaxNode& node);
std::string string_literal_value(const SyntaxNode& node);
// The text between a string literal's quotes when it holds no escape, and
// so is its own value; nothing when it does.
inline std::optional<std::string_view> plain_string_literal(const SyntaxNode& node) {
  const std::string_view t = node.text();
  if (t.size() < 2) return std::nullopt;
  const std::string_view inside = t.substr(1, t.size() - 2);
  for (char c : inside)
    if (c == '\\') return std::nullopt;
  return inside;
}
// The character of a markup `Escape`; U+0000 when invalid.
char32_t escape_value(const SyntaxNode& node);
char32_t shorthand_value(const SyntaxNode& node);
char32_t math_shorthand_value(const SyntaxNode& node);

// The number and unit of a `Numeric` literal (`12pt` is 12 and "pt").
struct NumericParts {
  double value = 0;
  std::string_view unit;
};
NumericParts numeric_parts(const SyntaxNode& node);
// The number of `=` of a heading (at least 1).
std::size_t heading_depth(const SyntaxNode& node);
// The number of an enum item's marker (`3.`); nothing for `+` or past 64 bits.
std::optional<std::uint64_t> enum_item_number(const SyntaxNode& node);
// The `Text` children of a raw node, one per line.
std::vector<const SyntaxNode*> raw_lines(const SyntaxNode& node);
// Three or more backticks and a line break inside.
bool raw_is_block(const SyntaxNode& node);
// The language tag of a block raw.
std::optional<std::string_view> raw_lang(const SyntaxNode& node);
// `$ x $` (spaces inside both dollars) is a block equation.
bool equation_is_block(const SyntaxNode& node);

// Gives every node of the tree `span` and drops all sub-ranges.
void synthesize_spans(SyntaxNode& node, Span span);

// One pair of an offset table: positions from `source` on map to `target`.
struct OffsetPair {
  std::size_t source;
  std::size_t target;
};
// Gives every node a raw-range span in `file` mapped through `table`; the
// node starts at byte `offset` of the evaluated text.
void assign_mapped_spans(SyntaxNode& node, std::size_t offset, FileId file,
                         std::span<const OffsetPair> table);

// The key of a file id and its printed form (the package specification
// directly followed by the path, or the path alone).
const FileKey& file_id_path(FileId id);
std::string file_key_text(const FileKey& key);

}  // namespace orvel::syntax
