// The lossless syntax tree. A node is a small shared value (32 bytes): a leaf
// holds its token text, inner, error and warned nodes point to a shared
// record that is copied on write. The span lives in the node value itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvel-syntax/kind.h"
#include "orvel-syntax/span.h"
#include "support/result.h"

namespace orvel::syntax {

enum class NodeForm : std::uint8_t { Leaf, Inner, Error, Warned };

struct Hint {
  std::string text;
  SubRange range;  // whole node unless set
};

// Numbering failed: the interval was too small for the subtree.
struct Unnumberable {};

namespace detail {
struct Rec;
struct TextBuf;
}  // namespace detail

class SyntaxNode {
 public:
  // An empty `End` leaf.
  SyntaxNode() noexcept : form_(NodeForm::Leaf), kind_(SyntaxKind::End), heap_text_(false) {}
  static SyntaxNode leaf(SyntaxKind kind, std::string_view text) {
    if (text.size() > sizeof(inline_)) return heap_leaf(kind, text);
    SyntaxNode n;
    n.kind_ = kind;
    std::memcpy(n.inline_, text.data(), text.size());
    n.inline_len_ = static_cast<std::uint8_t>(text.size());
    return n;
  }
  static SyntaxNode inner(SyntaxKind kind, std::vector<SyntaxNode> children);
  // The same, moving the children out of `children` (left as empty leaves).
  static SyntaxNode inner_moved(SyntaxKind kind, std::span<SyntaxNode> children);
  // An error node over `text`.
  static SyntaxNode error(std::string_view message, std::string_view text);

  SyntaxNode(const SyntaxNode& other) noexcept : SyntaxNode(other, SameFields{}) {
    if (form_ != NodeForm::Leaf || heap_text_) retain();
  }
  SyntaxNode(SyntaxNode&& other) noexcept : SyntaxNode(other, SameFields{}) {
    other.form_ = NodeForm::Leaf;
    other.heap_text_ = false;
    other.inline_len_ = 0;
  }
  SyntaxNode& operator=(const SyntaxNode& other) noexcept;
  // Inline: the parser moves nodes through its list on every token.
  SyntaxNode& operator=(SyntaxNode&& other) noexcept {
    if (this != &other) {
      // Emptied leaves, which the parser moves over all the time, hold nothing.
      if (form_ != NodeForm::Leaf || heap_text_) release();
      form_ = other.form_;
      kind_ = other.kind_;
      heap_text_ = other.heap_text_;
      inline_len_ = other.inline_len_;
      heap_len_ = other.heap_len_;
      span_ = other.span_;
      std::memcpy(inline_, other.inline_, sizeof(inline_));
      other.form_ = NodeForm::Leaf;
      other.heap_text_ = false;
      other.inline_len_ = 0;
    }
    return *this;
  }
  ~SyntaxNode() {
    if (form_ != NodeForm::Leaf || heap_text_) release();
  }

  NodeForm form() const { return form_; }
  SyntaxKind kind() const { return kind_; }
  Span span() const { return span_; }
  void set_span(Span span) { span_ = span; }

  bool is_leaf() const { return unwarned().form_ == NodeForm::Leaf; }
  bool is_inner() const { return unwarned().form_ == NodeForm::Inner; }
  bool is_error() const { return form_ == NodeForm::Error; }
  bool is_warned() const { return form_ == NodeForm::Warned; }
  // The node a warned node wraps (through nested warnings); itself otherwise.
  const SyntaxNode& unwarned() const { return form_ == NodeForm::Warned ? warned_target() : *this; }

  std::size_t len() const;
  // A leaf's or an error node's text; empty for an inner node.
  std::string_view text() const;
  // The text of the whole subtree.
  std::string full_text() const;
  void append_text(std::string& out) const;
  bool erroneous() const;
  bool has_warnings() const;
  std::uint64_t descendants() const;
  std::span<const SyntaxNode> children() const;
  // Exclusive end of the number interval given by numbering; 0 before.
  std::uint64_t upper() const;

  // Error nodes: the message and hints. Warned nodes: the outermost
  // warning's message, range and hints.
  std::string_view message() const;
  std::span<const Hint> hints() const;
  SubRange warning_range() const;
  // The directly wrapped node of a warned node.
  const SyntaxNode* warned_inner() const;

  // Replaces the node by an error over its whole text; an error node stays
  // as it is, so the first message given for a spot wins.
  void convert_to_error(std::string_view message);
  void attach_warning(std::string_view message);
  // A warning about bytes [start, end) of this node's text.
  void attach_ranged_warning(std::size_t start, std::size_t end, std::string_view message);
  void add_hint(std::string_view text);
  void add_ranged_hint(std::size_t start, std::size_t end, std::string_view text);
  // "expected <what>, found <display name>", with the keyword hint.
  void expected_found(std::string_view what);
  // Sets the kind of a leaf or inner node, through warned wrappers.
  void convert_kind(SyntaxKind kind);
  // Changes the kind of child `index` (its length stays the same).
  void convert_child_kind(std::size_t index, SyntaxKind kind);

  // Gives this inner node and its subtree span numbers from [start, end),
  // in document order and spread over the interval; fails when the
  // interval has fewer numbers than the subtree has nodes.
  support::Result<void, Unnumberable> numberize(FileId id, std::uint64_t start, std::uint64_t end);
  // Root numbering over [2, 2^47).
  support::Result<void, Unnumberable> numberize_root(FileId id);

  // Makes the record unique and gives access to an inner node's children.
  // Callers may change spans and kinds, never lengths.
  std::span<SyntaxNode> children_mut();
  // The directly wrapped node of a warned node, made unique.
  SyntaxNode* warned_inner_mut();
  // Hints of an error or (outermost) warned node, made unique; empty otherwise.
  std::span<Hint> hints_mut();
  // Sets the sub-range of a warned node's (outermost) warning.
  void set_warning_range(SubRange range);
  // Sets the numbering upper bound of an inner node.
  void set_upper(std::uint64_t upper);

 private:
  // A copy and a move take every field as it is; they differ only in the
  // count and in what is left of the source.
  struct SameFields {};
  SyntaxNode(const SyntaxNode& other, SameFields) noexcept
      : form_(other.form_),
        kind_(other.kind_),
        heap_text_(other.heap_text_),
        inline_len_(other.inline_len_),
        heap_len_(other.heap_len_),
        span_(other.span_) {
    std::memcpy(inline_, other.inline_, sizeof(inline_));
  }
  void retain() noexcept;
  void release() noexcept;
  const SyntaxNode& warned_target() const;
  static SyntaxNode heap_leaf(SyntaxKind kind, std::string_view text);
  std::size_t record_len() const;
  std::string_view record_text() const;
  void make_unique();
  detail::Rec* rec() const { return rec_; }

  NodeForm form_;
  SyntaxKind kind_;
  bool heap_text_;  // leaf text lives in a shared buffer
  std::uint8_t inline_len_ = 0;
  std::uint32_t heap_len_ = 0;
  union {
    char inline_[16] = {};
    detail::TextBuf* buf_;
    detail::Rec* rec_;
  };
  Span span_;

  friend struct NodeAccess;
};

// The records are here so that the two reads the evaluator makes of every
// node, its text and its children, are inline.
namespace detail {

struct TextBuf {
  std::atomic<std::uint32_t> rc;
  char data[1];
};

struct Rec {
  Rec() = default;
  // A copy is a new record with its own single holder.
  Rec(const Rec&) : rc(1) {}
  Rec& operator=(const Rec&) = delete;
  std::atomic<std::uint32_t> rc{1};
};

// The children follow the record in the same allocation.
struct InnerRec : Rec {
  std::uint64_t count = 0;
  std::uint64_t len = 0;
  std::uint64_t descendants = 1;
  std::uint64_t upper = 0;
  bool erroneous = false;
  bool has_warnings = false;

  SyntaxNode* kids() { return reinterpret_cast<SyntaxNode*>(this + 1); }
  std::span<SyntaxNode> children() { return {kids(), static_cast<std::size_t>(count)}; }

  // A record for `n` children, which the caller then builds in place.
  static InnerRec* make(std::size_t n);
  // Destroys the children and frees the record.
  static void destroy(InnerRec* rec) noexcept;
};
static_assert(sizeof(InnerRec) % alignof(SyntaxNode) == 0);

}  // namespace detail

inline std::size_t SyntaxNode::len() const {
  if (form_ == NodeForm::Leaf) return heap_text_ ? heap_len_ : inline_len_;
  if (form_ == NodeForm::Inner) return static_cast<detail::InnerRec*>(rec_)->len;
  return record_len();
}

inline std::string_view SyntaxNode::text() const {
  if (form_ == NodeForm::Leaf)
    return heap_text_ ? std::string_view(buf_->data, heap_len_)
                      : std::string_view(inline_, inline_len_);
  return record_text();
}

inline std::span<const SyntaxNode> SyntaxNode::children() const {
  if (form_ == NodeForm::Inner) return static_cast<detail::InnerRec*>(rec_)->children();
  if (form_ == NodeForm::Warned) return unwarned().children();
  return {};
}

// A node seen in its tree: its parent chain, index and byte offset. Borrows
// the tree, which must outlive it.
class LinkedNode {
 public:
  explicit LinkedNode(const SyntaxNode& root) : node_(&root) {}

  const SyntaxNode& get() const { return *node_; }
  const LinkedNode* parent() const { return parent_.get(); }
  std::size_t index() const { return index_; }
  std::size_t offset() const { return offset_; }
  ByteRange range() const { return {offset_, offset_ + node_->len()}; }

  std::vector<LinkedNode> children() const;
  // Single steps through the tree, trivia included. They link only the node
  // they return, so walking a row of siblings costs one step each instead of
  // re-linking the parent's whole row per neighbour asked for.
  std::optional<LinkedNode> first_child() const;
  std::optional<LinkedNode> last_child() const;
  std::optional<LinkedNode> next() const;
  std::optional<LinkedNode> prev() const;
  // The node whose span number is `number`.
  std::optional<LinkedNode> find(std::uint64_t number) const;
  // A node covering exactly the bytes [start, end).
  std::optional<LinkedNode> find_range(std::size_t start, std::size_t end) const;

 private:
  LinkedNode(const SyntaxNode* node, std::shared_ptr<const LinkedNode> parent, std::size_t index,
             std::size_t offset)
      : node_(node), parent_(std::move(parent)), index_(index), offset_(offset) {}
  const SyntaxNode* node_;
  std::shared_ptr<const LinkedNode> parent_;
  std::size_t index_ = 0;
  std::size_t offset_ = 0;
};

enum class Severity : std::uint8_t { Error, Warning };

struct SyntaxErrorHint {
  Span span;  // the node's span for a ranged hint, detached otherwise
  std::optional<SubRange> range;
  std::string message;
};

// One error or warning stored in a tree.
struct SyntaxError {
  Span span;
  std::optional<SubRange> range;
  std::vector<SyntaxErrorHint> hints;
  std::string message;
  Severity severity = Severity::Error;
};

// Errors and warnings of a tree, in document order (both kinds mixed).
std::vector<SyntaxError> collect_diagnostics(const SyntaxNode& root);
// The same, split into errors and warnings.
void collect_syntax_errors(const SyntaxNode& root, std::vector<SyntaxError>& errors,
                           std::vector<SyntaxError>& warnings);

}  // namespace orvel::syntax
