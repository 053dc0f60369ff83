#include "orvel-syntax/highlight.h"

#include <cstdio>
#include <deque>
#include <vector>

#include "orvel-syntax/ast.h"
#include "orvel-syntax/dump.h"
#include "orvel-syntax/highlight_walk.h"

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

// The tree seen from a walk: like a linked node, but its parent chain is a
// row of plain links that the walk keeps on its own call stack, so a step
// costs no shared count and no heap link of its own. Links of nodes that a
// query steps down into come from the query's pool and die with it.
using Link = highlight_walk::Link;

class WalkNode {
 public:
  WalkNode(const SyntaxNode* node, const Link* parent, std::size_t index, std::size_t offset,
           std::deque<Link>* pool)
      : node_(node), parent_(parent), index_(index), offset_(offset), pool_(pool) {}

  const SyntaxNode& get() const { return *node_; }
  std::size_t offset() const { return offset_; }

  std::optional<WalkNode> parent() const {
    if (!parent_) return std::nullopt;
    return WalkNode(parent_->node, parent_->parent, parent_->index, parent_->offset, pool_);
  }
  std::optional<WalkNode> first_child() const {
    auto kids = node_->children();
    if (kids.empty()) return std::nullopt;
    return WalkNode(&kids.front(), self(), 0, offset_, pool_);
  }
  std::optional<WalkNode> last_child() const {
    auto kids = node_->children();
    if (kids.empty()) return std::nullopt;
    return WalkNode(&kids.back(), self(), kids.size() - 1,
                    offset_ + node_->len() - kids.back().len(), pool_);
  }
  std::optional<WalkNode> next() const {
    if (!parent_) return std::nullopt;
    auto kids = parent_->node->children();
    if (index_ + 1 >= kids.size()) return std::nullopt;
    return WalkNode(&kids[index_ + 1], parent_, index_ + 1, offset_ + node_->len(), pool_);
  }
  std::optional<WalkNode> prev() const {
    if (!parent_ || index_ == 0) return std::nullopt;
    auto kids = parent_->node->children();
    return WalkNode(&kids[index_ - 1], parent_, index_ - 1, offset_ - kids[index_ - 1].len(),
                    pool_);
  }

 private:
  const Link* self() const { return &pool_->emplace_back(Link{node_, parent_, index_, offset_}); }

  const SyntaxNode* node_;
  const Link* parent_;
  std::size_t index_;
  std::size_t offset_;
  std::deque<Link>* pool_;
};

// The parent, as each node type hands it out (a linked node lends its own).
const LinkedNode* up(const LinkedNode& n) { return n.parent(); }
std::optional<WalkNode> up(const WalkNode& n) { return n.parent(); }

template <class N>
std::optional<SyntaxKind> parent_kind(const N& n) {
  auto p = up(n);
  if (!p) return std::nullopt;
  return p->get().kind();
}

template <class N>
bool is_leaf_for_highlight(const N& n) {
  const SyntaxNode& node = n.get();
  return node.is_leaf() && !node.is_error() && !is_trivia(node.kind()) && node.kind() != K::Error;
}

// The nearest non-trivia node from `from` on, stepping with `step`.
template <class N, typename Step>
std::optional<N> skip_trivia(std::optional<N> from, Step step) {
  while (from && is_trivia(from->get().kind())) from = step(*from);
  return from;
}

template <class N>
std::optional<N> step_next(const N& n) {
  return n.next();
}
template <class N>
std::optional<N> step_prev(const N& n) {
  return n.prev();
}

template <class N>
std::optional<N> next_sibling_of(const N& node) {
  return skip_trivia(node.next(), step_next<N>);
}

template <class N>
std::optional<N> prev_sibling_of(const N& node) {
  return skip_trivia(node.prev(), step_prev<N>);
}

template <class N>
std::optional<N> leftmost_leaf_of(const N& node) {
  if (is_leaf_for_highlight(node)) return node;
  for (auto c = node.first_child(); c; c = c->next())
    if (auto leaf = leftmost_leaf_of(*c)) return leaf;
  return std::nullopt;
}

template <class N>
std::optional<N> rightmost_leaf_of(const N& node) {
  if (is_leaf_for_highlight(node)) return node;
  for (auto c = skip_trivia(node.last_child(), step_prev<N>); c; c = prev_sibling_of(*c))
    if (auto leaf = rightmost_leaf_of(*c)) return leaf;
  return std::nullopt;
}

template <class N>
std::optional<N> next_leaf_of(const N& node) {
  for (auto s = next_sibling_of(node); s; s = next_sibling_of(*s))
    if (auto leaf = leftmost_leaf_of(*s)) return leaf;
  if (auto p = up(node)) return next_leaf_of(*p);
  return std::nullopt;
}

template <class N>
std::optional<N> prev_leaf_of(const N& node) {
  for (auto s = prev_sibling_of(node); s; s = prev_sibling_of(*s))
    if (auto leaf = rightmost_leaf_of(*s)) return leaf;
  if (auto p = up(node)) return prev_leaf_of(*p);
  return std::nullopt;
}

template <class N>
std::optional<HighlightTag> tag_of(const N& node);

// What an identifier's tag asks of the leaf next_leaf_of finds after it.
struct IdentNextLeaf {
  SyntaxKind kind;
  std::optional<SyntaxKind> parent_kind;
  std::size_t offset;
};

template <class N>
std::optional<IdentNextLeaf> ident_next_leaf_facts(const N& n) {
  auto l = next_leaf_of(n);
  if (!l) return std::nullopt;
  return IdentNextLeaf{l->get().kind(), parent_kind(*l), l->offset()};
}

// The kind of the leaf prev_leaf_of would find before a node, when a walk
// in text order already knows it; `kind` is empty when there is none. The
// walk may know the leaf after the node too.
struct KnownPrev {
  bool known = false;
  std::optional<SyntaxKind> kind;
  bool next_known = false;
  std::optional<IdentNextLeaf> next;
};

template <class N>
std::optional<HighlightTag> ident_tag(const N& n, KnownPrev known = {}) {
  std::optional<IdentNextLeaf> l = known.next_known ? known.next : ident_next_leaf_facts(n);
  if (l && l->offset == n.offset() + n.get().len()) {
    auto pk = l->parent_kind;
    if (l->kind == K::LeftBracket && pk == K::ContentBlock) return T::Function;
    if (l->kind == K::LeftParen && (pk == K::Args || pk == K::Params || pk == K::MathArgs))
      return T::Function;
  }
  if (n.get().kind() == K::MathIdent) return T::Interpolated;
  N a = n;
  bool lifted = false;  // `a` is a field access around the identifier
  for (auto p = up(a); p && p->get().kind() == K::FieldAccess; p = up(a)) {
    a = N(*p);
    lifted = true;
  }
  std::optional<N> prev;  // asked of the tree only when the walk does not know it
  std::optional<SyntaxKind> prev_kind = known.kind;
  if (!known.known) {
    prev = prev_leaf_of(n);
    if (prev) prev_kind = prev->get().kind();
  }
  if (parent_kind(a) == K::ShowRule) {
    if ((l && l->kind == K::Colon) || prev_kind == K::Colon) return T::Function;
  }
  // Tested as a flag: gcc at -O1 takes an optional kind assigned in a
  // branch for one that may be read uninitialized.
  bool hash_before = prev_kind == K::Hash;
  if (lifted) {
    auto before = prev_leaf_of(a);
    hash_before = before && before->get().kind() == K::Hash;
  }
  if (hash_before) return T::Interpolated;
  if (prev_kind == K::Dot) {
    if (!prev) prev = prev_leaf_of(n);
    auto target = prev_leaf_of(*prev);
    if (target && (target->get().kind() == K::Ident || target->get().kind() == K::MathIdent))
      return ident_tag(*target);
  }
  return std::nullopt;
}

// Whether a hash before an expression of this variant takes the tag of
// the expression's first leaf.
bool hash_takes_leaf_tag(Expr variant) {
  switch (variant) {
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
      return true;
    default:
      return false;
  }
}

template <class N>
std::optional<HighlightTag> hash_tag(const N& n) {
  auto next = next_sibling_of(n);
  if (!next) return std::nullopt;
  auto e = cast_expr(next->get());
  if (!e || !hash_takes_leaf_tag(e->variant)) return std::nullopt;
  auto leaf = leftmost_leaf_of(*next);
  if (!leaf) return std::nullopt;
  return tag_of(*leaf);
}

// The tag of a kind whose tag never depends on where the node stands, so that
// the walk asks tag_of (and steps through the tree) only for the others.
constexpr std::uint8_t kNoTag = highlight_walk::kNoTag, kAskTree = highlight_walk::kAskTree;

constexpr std::uint8_t fixed_tag(SyntaxKind k) {
  auto tag = [](HighlightTag t) { return static_cast<std::uint8_t>(t); };
  switch (k) {
    case K::Markup:
    case K::Ident:
    case K::MathIdent:
    case K::Hash:
    case K::LeftParen:
    case K::RightParen:
    case K::Star:
    case K::Underscore:
    case K::Slash:
    case K::Eq:
      return kAskTree;
    case K::Error:
      return tag(T::Error);
    case K::Shebang:
    case K::LineComment:
    case K::BlockComment:
      return tag(T::Comment);
    case K::Linebreak:
    case K::Escape:
    case K::Shorthand:
    case K::MathShorthand:
      return tag(T::Escape);
    case K::Strong:
      return tag(T::Strong);
    case K::Emph:
      return tag(T::Emph);
    case K::Raw:
      return tag(T::Raw);
    case K::Link:
      return tag(T::Link);
    case K::Label:
      return tag(T::Label);
    case K::Ref:
      return tag(T::Ref);
    case K::Heading:
      return tag(T::Heading);
    case K::ListMarker:
    case K::EnumMarker:
    case K::TermMarker:
      return tag(T::ListMarker);
    case K::MathAlignPoint:
    case K::MathPrimes:
    case K::Hat:
    case K::Root:
      return tag(T::MathOperator);
    case K::LeftBrace:
    case K::RightBrace:
    case K::LeftBracket:
    case K::RightBracket:
    case K::Comma:
    case K::Semicolon:
    case K::Colon:
    case K::Dot:
      return tag(T::Punctuation);
    case K::Dollar:
      return tag(T::MathDelimiter);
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
      return tag(T::Operator);
    case K::Int:
    case K::Float:
    case K::Numeric:
      return tag(T::Number);
    case K::Str:
      return tag(T::String);
    case K::Bool:
      return tag(T::Keyword);
    default:
      return is_keyword(k) ? tag(T::Keyword) : kNoTag;
  }
}

constexpr highlight_walk::FixedTags make_highlight_fixed_tags() {
  highlight_walk::FixedTags t{};
  for (int k = 0; k < kSyntaxKindCount; ++k) {
    t.of[k] = fixed_tag(static_cast<SyntaxKind>(k));
    t.before[k] = !is_trivia(static_cast<SyntaxKind>(k)) && static_cast<SyntaxKind>(k) != K::Error;
  }
  return t;
}

}  // namespace

constexpr highlight_walk::FixedTags highlight_walk::kFixedTags = make_highlight_fixed_tags();

namespace {

template <class N>
std::optional<HighlightTag> tag_of(const N& node) {
  SyntaxKind k = node.get().kind();
  // Most kinds never look at their parent, so it is asked only by those that do.
  auto pk = [&] { return parent_kind(node); };
  switch (k) {
    case K::Markup:
    case K::LeftParen:
    case K::RightParen:
    case K::Star:
    case K::Underscore:
    case K::Slash:
    case K::Eq: {
      std::optional<HighlightTag> tag;
      if (highlight_walk::tag_by_parent(k, pk(), tag)) return tag;
      // Markup in a term item: the term when a colon follows.
      auto next = next_sibling_of(node);
      if (next && next->get().kind() == K::Colon) return T::ListTerm;
      return std::nullopt;
    }
    case K::Ident:
    case K::MathIdent:
      return ident_tag(node);
    case K::Hash:
      return hash_tag(node);
    default: {
      const std::uint8_t fixed = highlight_walk::kFixedTags.of[static_cast<int>(k)];
      if (fixed == kNoTag) return std::nullopt;
      return static_cast<HighlightTag>(fixed);
    }
  }
}

// leftmost_leaf_of a node at `offset` among the children of `parent`,
// stepping over the tree's own nodes: what a walk asks after every
// identifier, without a walk node or a link per step.
std::optional<IdentNextLeaf> walk_leftmost_leaf_below(const SyntaxNode& node,
                                                      const SyntaxNode& parent,
                                                      std::size_t offset) {
  if (node.form() == NodeForm::Leaf
          ? highlight_walk::kFixedTags.before[static_cast<int>(node.kind())]
          : highlight_walk::is_highlight_leaf_of_other_form(node))
    return IdentNextLeaf{node.kind(), parent.kind(), offset};
  for (const SyntaxNode& c : node.children()) {
    if (auto leaf = walk_leftmost_leaf_below(c, node, offset)) return leaf;
    offset += c.len();
  }
  return std::nullopt;
}

// next_leaf_of child `index` of the node `self` links, the child ending at
// byte `end`: the siblings after it, then those after each ancestor.
[[gnu::noinline]] std::optional<IdentNextLeaf> next_leaf_in_walk(const Link& self,
                                                                 std::size_t index,
                                                                 std::size_t end) {
  for (const Link* at = &self;;) {
    auto kids = at->node->children();
    for (std::size_t j = index + 1; j < kids.size(); ++j) {
      if (auto leaf = walk_leftmost_leaf_below(kids[j], *at->node, end)) return leaf;
      end += kids[j].len();
    }
    if (!at->parent) return std::nullopt;
    end = at->offset + at->node->len();
    index = at->index;
    at = at->parent;
  }
}

// The first leaf below `node` that leftmost_leaf_of would find, by the
// tree's own nodes; null when there is none.
const SyntaxNode* walk_leftmost_leaf_node(const SyntaxNode& node) {
  if (node.form() == NodeForm::Leaf
          ? highlight_walk::kFixedTags.before[static_cast<int>(node.kind())]
          : highlight_walk::is_highlight_leaf_of_other_form(node))
    return &node;
  for (const SyntaxNode& c : node.children())
    if (const SyntaxNode* leaf = walk_leftmost_leaf_node(c)) return leaf;
  return nullptr;
}

// hash_tag of child `index` (a hash) of the node `self` links, answered
// without linking a node when the expression after the hash begins with a
// leaf whose tag is its kind's alone (a keyword, a literal): true, with
// `tag` set. False when that leaf's tag asks the tree.
bool hash_tag_in_walk(const Link& self, std::size_t index, std::optional<HighlightTag>& tag) {
  auto kids = self.node->children();
  std::size_t j = index + 1;
  while (j < kids.size() && is_trivia(kids[j].kind())) ++j;
  std::optional<Expression> e;
  if (j < kids.size()) e = cast_expr(kids[j]);
  if (!e || !hash_takes_leaf_tag(e->variant)) {
    tag = std::nullopt;
    return true;
  }
  const SyntaxNode* leaf = walk_leftmost_leaf_node(kids[j]);
  if (!leaf) {
    tag = std::nullopt;
    return true;
  }
  const std::uint8_t fixed = highlight_walk::kFixedTags.of[static_cast<int>(leaf->kind())];
  if (fixed == kAskTree) return false;
  if (fixed == kNoTag)
    tag = std::nullopt;
  else
    tag = static_cast<HighlightTag>(fixed);
  return true;
}

// next_leaf_in_walk, answered in place when the next sibling is itself a
// leaf prev_leaf would stop at, as it mostly is after an identifier.
std::optional<IdentNextLeaf> next_leaf_after(const Link& self, std::size_t index,
                                             std::size_t end) {
  auto kids = self.node->children();
  if (index + 1 < kids.size()) {
    const SyntaxNode& next = kids[index + 1];
    if (next.form() == NodeForm::Leaf &&
        highlight_walk::kFixedTags.before[static_cast<int>(next.kind())])
      return IdentNextLeaf{next.kind(), self.node->kind(), end};
  }
  return next_leaf_in_walk(self, index, end);
}

}  // namespace

namespace highlight_walk {

// Out of the walk's loop: it meets such nodes rarely.
bool is_highlight_leaf_of_other_form(const SyntaxNode& node) {
  return node.is_leaf() && !node.is_error() && !is_trivia(node.kind()) && node.kind() != K::Error;
}

struct TagAsker::Pool {
  std::deque<Link> links;
};

TagAsker::TagAsker() : pool_(std::make_unique<Pool>()) {}
TagAsker::~TagAsker() = default;

std::optional<HighlightTag> TagAsker::ask(const Link& self, std::size_t index, std::size_t offset,
                                          std::optional<SyntaxKind> last_leaf) {
  const SyntaxNode& kid = self.node->children()[index];
  const SyntaxKind k = kid.kind();
  if (k == K::Hash) {
    if (std::optional<HighlightTag> tag; hash_tag_in_walk(self, index, tag)) return tag;
  }
  std::deque<Link>& links = pool_->links;
  WalkNode node(&kid, &self, index, offset, &links);
  // The walk knows the leaf before an identifier: the last one it saw.
  std::optional<HighlightTag> tag =
      k == K::Ident || k == K::MathIdent
          ? ident_tag(node, KnownPrev{true, last_leaf, true,
                                      next_leaf_after(self, index, offset + kid.len())})
          : tag_of(node);
  // Most queries step only to siblings and parents and link nothing.
  if (!links.empty()) links.clear();
  return tag;
}

}  // namespace highlight_walk

std::string_view highlight_tag_name(HighlightTag tag) { return kTagNames[static_cast<int>(tag)]; }

std::optional<LinkedNode> next_sibling(const LinkedNode& node) { return next_sibling_of(node); }
std::optional<LinkedNode> prev_sibling(const LinkedNode& node) { return prev_sibling_of(node); }
std::optional<LinkedNode> leftmost_leaf(const LinkedNode& node) { return leftmost_leaf_of(node); }
std::optional<LinkedNode> rightmost_leaf(const LinkedNode& node) { return rightmost_leaf_of(node); }
std::optional<LinkedNode> next_leaf(const LinkedNode& node) { return next_leaf_of(node); }
std::optional<LinkedNode> prev_leaf(const LinkedNode& node) { return prev_leaf_of(node); }

std::optional<HighlightTag> highlight_ident(const LinkedNode& node) { return ident_tag(node); }
std::optional<HighlightTag> highlight_hash(const LinkedNode& node) { return hash_tag(node); }
std::optional<HighlightTag> highlight_tag_of_node(const LinkedNode& node) { return tag_of(node); }

void walk_highlighted(const SyntaxNode& root, HighlightVisitor& visitor) {
  walk_highlighted_with(root, visitor);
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
