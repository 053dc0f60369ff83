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
      if (fixed == kAskTree)
        tag = asker_.ask(self, i, offset, last_leaf_);
      else if (fixed != kNoTag)
        tag = static_cast<HighlightTag>(fixed);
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
