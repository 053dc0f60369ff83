#include "orvel-syntax/highlight.h"

#include <cstdio>
#include <vector>

#include "orvel-syntax/ast.h"
#include "orvel-syntax/dump.h"

namespace orvel::syntax {

namespace {

using K = SyntaxKind;
using T = HighlightTag;

constexpr std::string_view kTagNames[] = {
    "Comment",      "Punctuation", "Escape",        "Strong",       "Emph",
    "Link",         "Raw",         "Label",         "Ref",          "Heading",
    "ListMarker",   "ListTerm",    "MathDelimiter", "MathOperator", "MathPunctuation",
    "Keyword",      "Operator",    "Number",        "String",       "Function",
    "Interpolated", "Error"};

std::optional<SyntaxKind> parent_kind(const LinkedNode& n) {
  if (!n.parent()) return std::nullopt;
  return n.parent()->get().kind();
}

bool is_leaf_for_highlight(const LinkedNode& n) {
  const SyntaxNode& node = n.get();
  return node.is_leaf() && !node.is_error() && !is_trivia(node.kind()) && node.kind() != K::Error;
}

// The nearest non-trivia node from `from` on, stepping with `step`.
template <typename Step>
std::optional<LinkedNode> skip_trivia(std::optional<LinkedNode> from, Step step) {
  while (from && is_trivia(from->get().kind())) from = step(*from);
  return from;
}

std::optional<LinkedNode> step_next(const LinkedNode& n) { return n.next(); }
std::optional<LinkedNode> step_prev(const LinkedNode& n) { return n.prev(); }

}  // namespace

std::string_view highlight_tag_name(HighlightTag tag) { return kTagNames[static_cast<int>(tag)]; }

std::optional<LinkedNode> next_sibling(const LinkedNode& node) {
  return skip_trivia(node.next(), step_next);
}

std::optional<LinkedNode> prev_sibling(const LinkedNode& node) {
  return skip_trivia(node.prev(), step_prev);
}

std::optional<LinkedNode> leftmost_leaf(const LinkedNode& node) {
  if (is_leaf_for_highlight(node)) return node;
  for (auto c = node.first_child(); c; c = c->next())
    if (auto leaf = leftmost_leaf(*c)) return leaf;
  return std::nullopt;
}

std::optional<LinkedNode> rightmost_leaf(const LinkedNode& node) {
  if (is_leaf_for_highlight(node)) return node;
  for (auto c = skip_trivia(node.last_child(), step_prev); c; c = prev_sibling(*c))
    if (auto leaf = rightmost_leaf(*c)) return leaf;
  return std::nullopt;
}

std::optional<LinkedNode> next_leaf(const LinkedNode& node) {
  for (auto s = next_sibling(node); s; s = next_sibling(*s))
    if (auto leaf = leftmost_leaf(*s)) return leaf;
  if (node.parent()) return next_leaf(*node.parent());
  return std::nullopt;
}

std::optional<LinkedNode> prev_leaf(const LinkedNode& node) {
  for (auto s = prev_sibling(node); s; s = prev_sibling(*s))
    if (auto leaf = rightmost_leaf(*s)) return leaf;
  if (node.parent()) return prev_leaf(*node.parent());
  return std::nullopt;
}

std::optional<HighlightTag> highlight_ident(const LinkedNode& n) {
  auto l = next_leaf(n);
  if (l && l->offset() == n.offset() + n.get().len()) {
    auto pk = parent_kind(*l);
    if (l->get().kind() == K::LeftBracket && pk == K::ContentBlock) return T::Function;
    if (l->get().kind() == K::LeftParen && (pk == K::Args || pk == K::Params || pk == K::MathArgs))
      return T::Function;
  }
  if (n.get().kind() == K::MathIdent) return T::Interpolated;
  LinkedNode a = n;
  while (a.parent() && a.parent()->get().kind() == K::FieldAccess) a = *a.parent();
  auto prev = prev_leaf(n);
  if (parent_kind(a) == K::ShowRule) {
    if ((l && l->get().kind() == K::Colon) || (prev && prev->get().kind() == K::Colon))
      return T::Function;
  }
  if (auto before = prev_leaf(a); before && before->get().kind() == K::Hash) return T::Interpolated;
  if (prev && prev->get().kind() == K::Dot) {
    auto target = prev_leaf(*prev);
    if (target && (target->get().kind() == K::Ident || target->get().kind() == K::MathIdent))
      return highlight_ident(*target);
  }
  return std::nullopt;
}

std::optional<HighlightTag> highlight_hash(const LinkedNode& n) {
  auto next = next_sibling(n);
  if (!next) return std::nullopt;
  auto e = cast_expr(next->get());
  if (!e) return std::nullopt;
  switch (e->variant) {
    case Expr::Ident:
    case Expr::None:
    case Expr::Auto:
    case Expr::Bool:
    case Expr::Int:
    case Expr::Float:
    case Expr::Numeric:
    case Expr::Str:
    case Expr::CodeBlock:
    case Expr::ContentBlock:
    case Expr::Parenthesized:
    case Expr::Array:
    case Expr::Dict:
    case Expr::FieldAccess:
    case Expr::FuncCall:
    case Expr::LetBinding:
    case Expr::SetRule:
    case Expr::ShowRule:
    case Expr::Contextual:
    case Expr::Conditional:
    case Expr::WhileLoop:
    case Expr::ForLoop:
    case Expr::ModuleImport:
    case Expr::ModuleInclude:
    case Expr::LoopBreak:
    case Expr::LoopContinue:
    case Expr::FuncReturn:
      break;
    default:
      return std::nullopt;
  }
  auto leaf = leftmost_leaf(*next);
  if (!leaf) return std::nullopt;
  return highlight_tag_of_node(*leaf);
}

std::optional<HighlightTag> highlight_tag_of_node(const LinkedNode& node) {
  SyntaxKind k = node.get().kind();
  auto pk = parent_kind(node);
  switch (k) {
    case K::Error:
      return T::Error;
    case K::Shebang:
    case K::LineComment:
    case K::BlockComment:
      return T::Comment;
    case K::Markup: {
      if (pk != K::TermItem) return std::nullopt;
      auto next = next_sibling(node);
      if (next && next->get().kind() == K::Colon) return T::ListTerm;
      return std::nullopt;
    }
    case K::Linebreak:
    case K::Escape:
    case K::Shorthand:
    case K::MathShorthand:
      return T::Escape;
    case K::Strong:
      return T::Strong;
    case K::Emph:
      return T::Emph;
    case K::Raw:
      return T::Raw;
    case K::Link:
      return T::Link;
    case K::Label:
      return T::Label;
    case K::Ref:
      return T::Ref;
    case K::Heading:
      return T::Heading;
    case K::ListMarker:
    case K::EnumMarker:
    case K::TermMarker:
      return T::ListMarker;
    case K::Ident:
    case K::MathIdent:
      return highlight_ident(node);
    case K::MathAlignPoint:
    case K::MathPrimes:
    case K::Hat:
    case K::Root:
      return T::MathOperator;
    case K::Hash:
      return highlight_hash(node);
    case K::LeftParen:
    case K::RightParen:
      return pk == K::Math ? T::MathPunctuation : T::Punctuation;
    case K::LeftBrace:
    case K::RightBrace:
    case K::LeftBracket:
    case K::RightBracket:
    case K::Comma:
    case K::Semicolon:
    case K::Colon:
    case K::Dot:
      return T::Punctuation;
    case K::Star:
      if (pk == K::Strong) return std::nullopt;
      return T::Operator;
    case K::Underscore:
      if (pk == K::MathAttach) return T::MathOperator;
      return std::nullopt;
    case K::Dollar:
      return T::MathDelimiter;
    case K::Slash:
      return pk == K::MathFrac ? T::MathOperator : T::Operator;
    case K::Plus:
    case K::Minus:
    case K::EqEq:
    case K::ExclEq:
    case K::Lt:
    case K::LtEq:
    case K::Gt:
    case K::GtEq:
    case K::PlusEq:
    case K::HyphEq:
    case K::StarEq:
    case K::SlashEq:
    case K::Dots:
    case K::Arrow:
      return T::Operator;
    case K::Eq:
      if (pk == K::Heading) return std::nullopt;
      return T::Operator;
    case K::Int:
    case K::Float:
    case K::Numeric:
      return T::Number;
    case K::Str:
      return T::String;
    case K::Bool:
      return T::Keyword;
    default:
      if (is_keyword(k)) return T::Keyword;
      return std::nullopt;
  }
}

namespace {

void dump_leaves(const LinkedNode& n, std::string& out) {
  const SyntaxNode& node = n.get();
  if (node.is_inner()) {
    for (const auto& c : n.children()) dump_leaves(c, out);
    return;
  }
  std::string tags;
  for (const LinkedNode* a = &n; a; a = a->parent()) {
    if (auto tag = highlight_tag_of_node(*a)) {
      if (!tags.empty()) tags += '/';
      tags += highlight_tag_name(*tag);
    }
  }
  if (tags.empty()) tags.push_back('-');
  char range[48];
  std::snprintf(range, sizeof range, "%zu..%zu ", n.offset(), n.offset() + node.len());
  out += range;
  out += tags;
  out += ' ';
  out += quote_text(node.text());
  out += '\n';
}

}  // namespace

std::string dump_highlighted(const SyntaxNode& root) {
  std::string out;
  dump_leaves(LinkedNode(root), out);
  return out;
}

}  // namespace orvel::syntax
