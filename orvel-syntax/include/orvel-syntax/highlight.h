// Highlighting classes of syntax nodes, for raw blocks written in the
// engine's own language. The class of some nodes depends on their parent,
// their neighbours and the leaves around them, so it is asked of a node seen
// in its tree: a linked node, or a node of the walk below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orvel-syntax/node.h"

namespace orvel::syntax {

enum class HighlightTag : std::uint8_t {
  Comment,
  Punctuation,
  Escape,
  Strong,
  Emph,
  Link,
  Raw,
  Label,
  Ref,
  Heading,
  ListMarker,
  ListTerm,
  MathDelimiter,
  MathOperator,
  MathPunctuation,
  Keyword,
  Operator,
  Number,
  String,
  Function,
  Interpolated,
  Error,
};

// The tag's name as written here (`MathOperator`).
std::string_view highlight_tag_name(HighlightTag tag);

std::optional<HighlightTag> highlight_tag_of_node(const LinkedNode& node);
std::optional<HighlightTag> highlight_ident(const LinkedNode& node);
std::optional<HighlightTag> highlight_hash(const LinkedNode& node);

// Navigation over linked nodes (trivia are skipped; error nodes are not leaves).
std::optional<LinkedNode> next_sibling(const LinkedNode& node);
std::optional<LinkedNode> prev_sibling(const LinkedNode& node);
std::optional<LinkedNode> leftmost_leaf(const LinkedNode& node);
std::optional<LinkedNode> rightmost_leaf(const LinkedNode& node);
std::optional<LinkedNode> next_leaf(const LinkedNode& node);
std::optional<LinkedNode> prev_leaf(const LinkedNode& node);

// Receives a walk's leaves and tagged nodes in document order.
class HighlightVisitor {
 public:
  virtual ~HighlightVisitor() = default;
  // A tagged node begins: the leaves up to the matching leave() are inside it.
  virtual void enter(HighlightTag tag) = 0;
  virtual void leave() = 0;
  // A node without children (a leaf, an error node, an empty inner node)
  // at byte `offset` of the tree's text.
  virtual void leaf(const SyntaxNode& node, std::size_t offset) = 0;
};

// Walks the tree below `root` giving each node the tag highlight_tag_of_node
// would give its linked form (the root itself gets none; a root without
// children is the walk's one leaf). It keeps the parent chain on its own
// stack, so it costs no linked node per step.
void walk_highlighted(const SyntaxNode& root, HighlightVisitor& visitor);

// Every leaf and error node of the tree as one line: its byte range, the
// tags of the node and of its tagged ancestors (innermost first, joined by
// '/', or '-' for none), and its text.
std::string dump_highlighted(const SyntaxNode& root);

}  // namespace orvel::syntax
