// walk_highlighted as a template over its visitor: a caller that walks whole
// documents has its enter, leave and leaf calls made directly (and inlined)
// instead of through three virtual calls a node. Only the tags that depend
// on where a node stands are asked out of line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "orvel-syntax/highlight.h"
#include "orvel-syntax/kind.h"
#include "orvel-syntax/node.h"

namespace orvel::syntax {

namespace highlight_walk {

// A node of the walk: its parent chain is a row of plain links on the
// walk's own call stack.
struct Link {
  const SyntaxNode* node;
  const Link* parent;
  std::size_t index;
  std::size_t offset;
};

// Per kind: the tag a node of it always gets, kNoTag, or kAskTree when the
// tag depends on the node's place in the tree.
inline constexpr std::uint8_t kNoTag = 0xFE, kAskTree = 0xFF;
struct FixedTags {
  std::uint8_t of[kSyntaxKindCount];
  // Whether a plain leaf of the kind is one prev_leaf would stop at.
  bool before[kSyntaxKindCount];
};
extern const FixedTags kFixedTags;

// The tag of a node of kind `k` when it asks nothing of the tree but its
// parent's kind (`parent`, empty at the root): true, with `tag` set. False
// for the other kinds, and for markup inside a term item, whose tag also
// asks for the sibling after it.
inline bool tag_by_parent(SyntaxKind k, std::optional<SyntaxKind> parent,
                          std::optional<HighlightTag>& tag) {
  using K = SyntaxKind;
  using T = HighlightTag;
  switch (k) {
    case K::Markup:
      if (parent == K::TermItem) return false;
      tag = std::nullopt;
      return true;
    case K::LeftParen:
    case K::RightParen:
      tag = parent == K::Math ? T::MathPunctuation : T::Punctuation;
      return true;
    case K::Star:
      tag = parent == K::Strong ? std::nullopt : std::optional(T::Operator);
      return true;
    case K::Underscore:
      tag = parent == K::MathAttach ? std::optional(T::MathOperator) : std::nullopt;
      return true;
    case K::Slash:
      tag = parent == K::MathFrac ? T::MathOperator : T::Operator;
      return true;
    case K::Eq:
      tag = parent == K::Heading ? std::nullopt : std::optional(T::Operator);
      return true;
    default:
      return false;
  }
}

// Whether a node of another form than a plain leaf is one prev_leaf would
// stop at (a walk meets such nodes rarely).
bool is_highlight_leaf_of_other_form(const SyntaxNode& node);

// Answers the tags of the kAskTree kinds for one walk; the links its
// queries step down into live in its pool.
class TagAsker {
 public:
  TagAsker();
  ~TagAsker();
  TagAsker(const TagAsker&) = delete;
  TagAsker& operator=(const TagAsker&) = delete;

  // The tag of child `index` of the node `self` links, the child at byte
  // `offset`; `last_leaf` is the kind of the last leaf before it that
  // prev_leaf would stop at.
  std::optional<HighlightTag> ask(const Link& self, std::size_t index, std::size_t offset,
                                  std::optional<SyntaxKind> last_leaf);

 private:
  struct Pool;
  std::unique_ptr<Pool> pool_;  // made on the first query that links a node
};

template <class Visitor>
class Walker {
 public:
  explicit Walker(Visitor& visitor) : visitor_(visitor) {}

  // The children of the node `self` links, each under its tag.
  void visit(const Link& self) {
    auto kids = self.node->children();
    std::size_t offset = self.offset;
    for (std::size_t i = 0; i < kids.size(); ++i) {
      const SyntaxNode& kid = kids[i];
      const SyntaxKind k = kid.kind();
      const std::uint8_t fixed = kFixedTags.of[static_cast<int>(k)];
      std::optional<HighlightTag> tag;
      if (fixed == kAskTree) {
        // Only identifiers, hashes and markup in term items query the tree.
        if (!tag_by_parent(k, self.node->kind(), tag))
          tag = asker_.ask(self, i, offset, last_leaf_);
      } else if (fixed != kNoTag) {
        tag = static_cast<HighlightTag>(fixed);
      }
      if (tag) visitor_.enter(*tag);
      // A plain leaf, the common node, is one by its form and, for
      // prev_leaf, by its kind; other childless forms take the whole test.
      if (kid.form() == NodeForm::Leaf) {
        visitor_.leaf(kid, offset);
        if (kFixedTags.before[static_cast<int>(k)]) last_leaf_ = k;
      } else if (kid.children().empty()) {
        visitor_.leaf(kid, offset);
        if (is_highlight_leaf_of_other_form(kid)) last_leaf_ = k;
      } else {
        visit(Link{&kid, &self, i, offset});
      }
      if (tag) visitor_.leave();
      offset += kid.len();
    }
  }

 private:
  Visitor& visitor_;
  TagAsker asker_;
  // The kind of the last leaf seen that prev_leaf would stop at.
  std::optional<SyntaxKind> last_leaf_;
};

}  // namespace highlight_walk

// What walk_highlighted does, with `visitor`'s own enter(HighlightTag),
// leave() and leaf(const SyntaxNode&, std::size_t) called directly.
template <class Visitor>
void walk_highlighted_with(const SyntaxNode& root, Visitor& visitor) {
  if (root.children().empty()) {
    visitor.leaf(root, 0);
    return;
  }
  highlight_walk::Walker<Visitor>(visitor).visit(highlight_walk::Link{&root, nullptr, 0, 0});
}

}  // namespace orvel::syntax
