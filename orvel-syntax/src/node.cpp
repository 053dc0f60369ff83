/*
 * Implements a reference-counted syntax tree whose nodes are small tagged values that hold short
 * text inline or point to a shared heap record. Building an inner node moves its children into one
 * record and caches their total length, node count and error and warning flags, which later
 * queries read without walking the tree. Edits to a record go through make_unique() first, so
 * other holders keep seeing the old content. Numbering then hands out rising span numbers from
 * parent to child, and LinkedNode::find relies on that order to skip subtrees. Diagnostics are
 * gathered in tree order, passing over subtrees whose flags are clear.
 */
#include "orvel-syntax/node.h"

#include <atomic>
#include <cstring>
#include <new>

#include "fatal.h"
#include "node_access.h"
#include "orvel-utils/debug_expect.h"
#include "record_run.h"
#include "support/expect.h"

namespace orvel::syntax {

using detail::ErrorRec;
using detail::InnerRec;
using detail::WarnedRec;

namespace {

// Relaxed order is enough because the caller already holds a reference, so the record cannot go
// away meanwhile. The limit stops short of the 32-bit maximum, so the count is caught before it
// wraps to zero.
void retain_count(std::atomic<std::uint32_t>& rc) {
  auto old = rc.fetch_add(1, std::memory_order_relaxed);
  support::expect(old < 0xFFFFFFF0u, "a reference count that does not overflow");
}

// Returns true when the caller held the last reference and must now free the record. On the
// shortcut path the count stays at 1 instead of dropping to 0. The acquire and release ordering
// makes the writes of former holders visible to the one that frees.
bool release_count(std::atomic<std::uint32_t>& rc) {
  // A sole holder needs no atomic read-modify-write to let go.
  if (rc.load(std::memory_order_acquire) == 1) return true;
  return rc.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

}  // namespace

namespace {
InnerRec* inner_of(const SyntaxNode& n) { return NodeAccess::inner(n); }
ErrorRec* error_of(const SyntaxNode& n) { return NodeAccess::error(n); }
WarnedRec* warned_of(const SyntaxNode& n) { return NodeAccess::warned(n); }
}  // namespace

// Header and child slots share one allocation. The slots are raw memory although count is already
// set, so the caller must construct all n of them before the record is read or destroyed.
InnerRec* InnerRec::make(std::size_t n) {
  void* mem = allocate_record(sizeof(InnerRec) + n * sizeof(SyntaxNode));
  auto* rec = new (mem) InnerRec();
  rec->count = n;
  return rec;
}

namespace {

// Inner children are taken here, not through their destructors, so that
// the whole tree's records reach one freer.
void destroy_inner(InnerRec* rec, detail::RecordFreer& freer) noexcept {
  for (auto& k : rec->children()) {
    if (k.form() == NodeForm::Inner) {
      InnerRec* child = inner_of(k);
      // A child that is still held elsewhere just loses one count and keeps its subtree. The
      // recursion goes as deep as the inner nodes are nested.
      if (release_count(child->rc)) destroy_inner(child, freer);
    } else {
      k.~SyntaxNode();
    }
  }
  rec->~InnerRec();
  freer.free(rec);
}

}  // namespace

void InnerRec::destroy(InnerRec* rec) noexcept {
  detail::RecordFreer freer;
  destroy_inner(rec, freer);
}

SyntaxNode SyntaxNode::heap_leaf(SyntaxKind kind, std::string_view text) {
  SyntaxNode n;
  n.kind_ = kind;
  support::expect(text.size() < 0xFFFFFFFFu, "a token shorter than 4 GiB");
  // The size runs from the start of the buffer to the end of the text, so count and characters sit
  // in one block. The length lives in the node, not in the buffer, and has 32 bits, hence the
  // check above.
  void* mem = ::operator new(offsetof(detail::TextBuf, data) + text.size());
  auto* buf = static_cast<detail::TextBuf*>(mem);
  new (&buf->rc) std::atomic<std::uint32_t>(1);
  std::memcpy(buf->data, text.data(), text.size());
  n.buf_ = buf;
  n.heap_text_ = true;
  n.heap_len_ = static_cast<std::uint32_t>(text.size());
  return n;
}

SyntaxNode SyntaxNode::inner(SyntaxKind kind, std::vector<SyntaxNode> children) {
  return inner_moved(kind, children);
}

// Empties the caller's nodes instead of copying them, so no reference count changes. The totals
// are summed in the same pass that moves the children.
SyntaxNode SyntaxNode::inner_moved(SyntaxKind kind, std::span<SyntaxNode> children) {
  auto* rec = InnerRec::make(children.size());
  // The count starts at 1 for the node itself: an inner node over three leaves has 4 descendants.
  std::uint64_t len = 0, desc = 1;
  bool err = false, warn = false;
  SyntaxNode* kids = rec->kids();
  for (std::size_t i = 0; i < children.size(); ++i) {
    const SyntaxNode& c = children[i];
    if (c.form_ == NodeForm::Leaf) {
      // The common case, without going through the general accessors.
      len += c.heap_text_ ? c.heap_len_ : c.inline_len_;
      desc += 1;
    } else if (c.form_ == NodeForm::Inner) {
      const auto* r = static_cast<const InnerRec*>(c.rec_);
      len += r->len;
      desc += r->descendants;
      err = err || r->erroneous;
      warn = warn || r->has_warnings;
    } else {
      len += c.len();
      desc += c.descendants();
      err = err || c.erroneous();
      warn = warn || c.has_warnings();
    }
    // A node is plain bits besides the count it holds: it moves over as
    // its bytes, and the source is left the empty leaf a move leaves.
    std::memcpy(static_cast<void*>(kids + i), static_cast<const void*>(&c), sizeof(SyntaxNode));
    SyntaxNode& from = children[i];
    // Without this reset both copies would claim the same reference, and the source's destructor
    // would release it a second time.
    from.form_ = NodeForm::Leaf;
    from.heap_text_ = false;
    from.inline_len_ = 0;
  }
  rec->len = len;
  rec->descendants = desc;
  rec->erroneous = err;
  rec->has_warnings = warn;
  SyntaxNode n;
  n.form_ = NodeForm::Inner;
  n.kind_ = kind;
  n.rec_ = rec;
  return n;
}

// An error keeps the source text it stands for, so lengths and offsets around it stay the same.
SyntaxNode SyntaxNode::error(std::string_view message, std::string_view text) {
  auto* rec = new ErrorRec();
  rec->text = std::string(text);
  rec->message = std::string(message);
  SyntaxNode n;
  n.form_ = NodeForm::Error;
  n.kind_ = SyntaxKind::Error;
  n.rec_ = rec;
  return n;
}

void SyntaxNode::retain() noexcept {
  if (form_ != NodeForm::Leaf) {
    retain_count(rec_->rc);
  } else if (heap_text_) {
    retain_count(buf_->rc);
  }
}

SyntaxNode& SyntaxNode::operator=(const SyntaxNode& o) noexcept {
  if (this != &o) {
    // The copy takes its own reference before the old record is let go. In `n = n.children()[0]`
    // the source lives inside the record of n, and releasing that first could destroy it before it
    // is read.
    SyntaxNode copy(o);
    *this = std::move(copy);
  }
  return *this;
}

void SyntaxNode::release() noexcept {
  switch (form_) {
    case NodeForm::Leaf:
      // The buffer came from raw operator new and its atomic count needs no destructor, so it is
      // returned the same way.
      if (heap_text_ && release_count(buf_->rc)) ::operator delete(buf_);
      break;
    case NodeForm::Inner:
      if (release_count(rec_->rc)) InnerRec::destroy(inner_of(*this));
      break;
    case NodeForm::Error:
      if (release_count(rec_->rc)) delete error_of(*this);
      break;
    case NodeForm::Warned:
      if (release_count(rec_->rc)) delete warned_of(*this);
      break;
  }
  // The node ends as an empty inline leaf, which owns nothing, so releasing it again has no
  // effect.
  form_ = NodeForm::Leaf;
  heap_text_ = false;
  inline_len_ = 0;
}

// Gives the node a record of its own if others share it; a sole holder returns at once and edits
// in place. It must run before any write through rec_.
void SyntaxNode::make_unique() {
  if (form_ == NodeForm::Leaf) return;
  if (rec_->rc.load(std::memory_order_acquire) == 1) return;
  detail::Rec* copy = nullptr;
  switch (form_) {
    case NodeForm::Inner: {
      auto* o = inner_of(*this);
      auto* c = InnerRec::make(o->count);
      // Copying a child adds a reference to its record, so one level is duplicated and the
      // subtrees below remain shared.
      for (std::size_t i = 0; i < o->count; ++i) new (c->kids() + i) SyntaxNode(o->kids()[i]);
      c->len = o->len;
      c->descendants = o->descendants;
      c->upper = o->upper;
      c->erroneous = o->erroneous;
      c->has_warnings = o->has_warnings;
      copy = c;
      break;
    }
    case NodeForm::Error:
      copy = new ErrorRec(*error_of(*this));
      break;
    case NodeForm::Warned:
      copy = new WarnedRec(*warned_of(*this));
      break;
    case NodeForm::Leaf:
      break;
  }
  // The old record is released after it has been copied, and release() turns the node into a leaf,
  // so the form is saved here and put back around the new record.
  Span span = span_;
  NodeForm form = form_;
  SyntaxKind kind = kind_;
  release();
  form_ = form;
  kind_ = kind;
  rec_ = copy;
  span_ = span;
}

// Warnings can be stacked, so this loops until it reaches a node that is not a wrapper.
const SyntaxNode& SyntaxNode::warned_target() const {
  const SyntaxNode* n = this;
  while (n->form_ == NodeForm::Warned) n = &warned_of(*n)->inner;
  return *n;
}

std::size_t SyntaxNode::record_len() const {
  switch (form_) {
    case NodeForm::Leaf:
      return heap_text_ ? heap_len_ : inline_len_;
    case NodeForm::Inner:
      return inner_of(*this)->len;
    case NodeForm::Error:
      return error_of(*this)->text.size();
    case NodeForm::Warned:
      return unwarned().len();
  }
  return 0;
}

// An inner node yields an empty view here, since its text is spread over its leaves; append_text()
// joins it.
std::string_view SyntaxNode::record_text() const {
  if (form_ == NodeForm::Error) return error_of(*this)->text;
  if (form_ == NodeForm::Warned) return unwarned().text();
  return {};
}

void SyntaxNode::append_text(std::string& out) const {
  const SyntaxNode& n = unwarned();
  if (n.form_ == NodeForm::Inner) {
    for (const auto& c : inner_of(n)->children()) c.append_text(out);
  } else {
    out.append(n.text());
  }
}

std::string SyntaxNode::full_text() const {
  std::string out;
  // The length is known up front, so the buffer need not grow while the leaves are appended.
  out.reserve(len());
  append_text(out);
  return out;
}

bool SyntaxNode::erroneous() const {
  const SyntaxNode& n = unwarned();
  if (n.form_ == NodeForm::Error) return true;
  if (n.form_ == NodeForm::Inner) return inner_of(n)->erroneous;
  return false;
}

// Unlike erroneous(), this does not look through a wrapper first, because the wrapper is itself a
// warning.
bool SyntaxNode::has_warnings() const {
  if (form_ == NodeForm::Warned) return true;
  if (form_ == NodeForm::Inner) return inner_of(*this)->has_warnings;
  return false;
}

// A warning adds nothing to the count: a wrapped leaf is still 1. Numbering depends on this, as it
// gives wrapper and content a single share of the range.
std::uint64_t SyntaxNode::descendants() const {
  const SyntaxNode& n = unwarned();
  return n.form_ == NodeForm::Inner ? inner_of(n)->descendants : 1;
}

std::uint64_t SyntaxNode::upper() const {
  const SyntaxNode& n = unwarned();
  return n.form_ == NodeForm::Inner ? inner_of(n)->upper : 0;
}

std::string_view SyntaxNode::message() const {
  if (form_ == NodeForm::Error) return error_of(*this)->message;
  if (form_ == NodeForm::Warned) return warned_of(*this)->message;
  return {};
}

std::span<const Hint> SyntaxNode::hints() const {
  if (form_ == NodeForm::Error) return error_of(*this)->hints;
  if (form_ == NodeForm::Warned) return warned_of(*this)->hints;
  return {};
}

SubRange SyntaxNode::warning_range() const {
  return form_ == NodeForm::Warned ? warned_of(*this)->range : SubRange::whole();
}

const SyntaxNode* SyntaxNode::warned_inner() const {
  return form_ == NodeForm::Warned ? &warned_of(*this)->inner : nullptr;
}

// Separates the wrapper from other holders before handing out a pointer into its record. The inner
// node may still share its own record, so callers make that unique as well.
SyntaxNode* SyntaxNode::warned_inner_mut() {
  if (form_ != NodeForm::Warned) return nullptr;
  make_unique();
  return &warned_of(*this)->inner;
}

std::span<Hint> SyntaxNode::hints_mut() {
  if (form_ == NodeForm::Error) {
    make_unique();
    return error_of(*this)->hints;
  }
  if (form_ == NodeForm::Warned) {
    make_unique();
    return warned_of(*this)->hints;
  }
  return {};
}

void SyntaxNode::set_warning_range(SubRange range) {
  if (form_ != NodeForm::Warned) return;
  make_unique();
  warned_of(*this)->range = range;
}

// Going down through warned_inner_mut() makes each wrapper on the way unique; otherwise the new
// bound would show up in other holders of a shared wrapper. Nodes that are not inner are left
// alone.
void SyntaxNode::set_upper(std::uint64_t upper) {
  SyntaxNode* n = this;
  while (n->form_ == NodeForm::Warned) n = n->warned_inner_mut();
  if (n->form_ != NodeForm::Inner) return;
  n->make_unique();
  inner_of(*n)->upper = upper;
}

// The cached length, count and flags are not recomputed after edits through this span, so it suits
// changes that leave them as they are, such as a new kind.
std::span<SyntaxNode> SyntaxNode::children_mut() {
  SyntaxNode* n = this;
  while (n->form_ == NodeForm::Warned) n = n->warned_inner_mut();
  support::expect(n->form_ == NodeForm::Inner, "an inner node");
  n->make_unique();
  return inner_of(*n)->children();
}

void SyntaxNode::convert_to_error(std::string_view message) {
  // A wrapper carries the kind of what it wraps, so an error under a warning also stops here.
  if (kind_ == SyntaxKind::Error) return;
  // The text must be gathered first, because the assignment below drops the record it comes from.
  std::string text = full_text();
  Span span = Span::detached();
  *this = SyntaxNode::error(message, text);
  span_ = span;
}

void SyntaxNode::attach_warning(std::string_view message) {
  auto* rec = new WarnedRec();
  // The wrapper shows the kind and span of its content, so callers see the same node from outside.
  // Both are saved before the move empties this node.
  SyntaxKind kind = kind_;
  Span span = span_;
  rec->inner = std::move(*this);
  rec->message = std::string(message);
  form_ = NodeForm::Warned;
  kind_ = kind;
  rec_ = rec;
  span_ = span;
}

void SyntaxNode::attach_ranged_warning(std::size_t start, std::size_t end,
                                       std::string_view message) {
  // Both bounds are checked before wrapping, so a bad range leaves the node unchanged. An empty
  // range is rejected too.
  check(end <= len(), "assertion failed: end <= self.len()");
  support::expect(start < end, "a valid sub-range");
  attach_warning(message);
  warned_of(*this)->range = SubRange::of(start, end);
}

void SyntaxNode::add_hint(std::string_view text) {
  if (form_ != NodeForm::Error && form_ != NodeForm::Warned) support::fail("an error or warning");
  make_unique();
  Hint hint{std::string(text), SubRange::whole()};
  if (form_ == NodeForm::Error)
    error_of(*this)->hints.push_back(std::move(hint));
  else
    warned_of(*this)->hints.push_back(std::move(hint));
}

void SyntaxNode::add_ranged_hint(std::size_t start, std::size_t end, std::string_view text) {
  check(end <= len(), "assertion failed: end <= self.len()");
  support::expect(start < end, "a valid sub-range");
  add_hint(text);
  // add_hint() has already made the record unique and put the new hint last, so it can be given
  // its range in place.
  auto& hints = form_ == NodeForm::Error ? error_of(*this)->hints : warned_of(*this)->hints;
  hints.back().range = SubRange::of(start, end);
}

void SyntaxNode::expected_found(std::string_view what) {
  if (kind_ == SyntaxKind::Error) return;
  // Kind and text are read before the conversion, which replaces the kind with Error; the keyword
  // hint needs both.
  SyntaxKind kind = kind_;
  std::string message = "expected ";
  message += what;
  message += ", found ";
  message += kind_display_name(kind);
  std::string word = full_text();
  convert_to_error(message);
  if (is_keyword(kind) && (what == "pattern" || what == "identifier")) {
    add_hint("keyword `" + word + "` is not allowed as an identifier; try `" + word + "_` instead");
  }
}

// Each wrapper stores its own copy of the kind, so the whole chain is updated down to the
// innermost node.
void SyntaxNode::convert_kind(SyntaxKind kind) {
  if (form_ == NodeForm::Error) fatal("cannot convert an error to a different kind");
  SyntaxNode* n = this;
  while (n->form_ == NodeForm::Warned) {
    n->kind_ = kind;
    n = n->warned_inner_mut();
  }
  // The check at the top sees just the outermost form; this one finds an error hidden beneath
  // warnings.
  check(n->form_ != NodeForm::Error, "cannot convert an error to a different kind");
  n->kind_ = kind;
}

void SyntaxNode::convert_child_kind(std::size_t index, SyntaxKind kind) {
  auto children = children_mut();
  support::expect(index < children.size(), "a child index in range");
  children[index].convert_kind(kind);
}

// Spreads the range from start up to end over this subtree. The node takes the first stride, then
// each child gets a slice as wide as its descendant count times the stride, so numbers rise in
// preorder and siblings do not overlap.
support::Result<void, Unnumberable> SyntaxNode::numberize(FileId id, std::uint64_t start,
                                                          std::uint64_t end) {
  SyntaxNode* target = this;
  while (target->form_ == NodeForm::Warned) target = target->warned_inner_mut();
  support::expect(target->form_ == NodeForm::Inner, "an inner node to number");
  target->make_unique();
  auto* rec = inner_of(*target);
  std::uint64_t d = rec->descendants;
  std::uint64_t space = end - start;
  std::uint64_t stride;
  // With twice the needed room, half of the range is used and the rest stays free at the end. Each
  // inner child applies the same rule to its slice, so a stride of 10 becomes 5, then 2, then 1.
  // It does not fall below 1, so a range that is large enough at the top suffices further down.
  if (space >= 2 * d) {
    stride = space / (2 * d);
  } else if (space >= d) {
    stride = space / d;
  } else {
    return support::err(Unnumberable{});
  }
  std::uint64_t base = (id.value == 0) ? 0 : (std::uint64_t{id.value} << Span::kNumberBits);
  // The number is the middle of the node's stride. For start 1000, end 1080 and three leaves, the
  // stride is 80 / 8 = 10, the node gets 1005 and the leaves get 1015, 1025 and 1035.
  span_ = Span::from_raw(base | ((2 * start + stride) / 2));
  rec->upper = end;
  start += stride;
  for (auto& child : rec->children()) {
    std::uint64_t c = child.descendants();
    std::uint64_t child_end = start + c * stride;
    // Count and stride are both at least 1, so this holds only if the arithmetic wrapped around.
    if (start >= child_end) return support::err(Unnumberable{});
    if (child.is_inner()) {
      LW_TRY_VOID(child.numberize(id, start, child_end));
    } else {
      child.span_ = Span::from_raw(base | ((start + child_end) / 2));
    }
    start = child_end;
  }
  return {};
}

support::Result<void, Unnumberable> SyntaxNode::numberize_root(FileId id) {
  if (is_inner()) return numberize(id, Span::kFullStart, Span::kFullEnd);
  // A root with no children has nothing to share the range with, so it takes one fixed number.
  span_ = Span::from_number(id, (std::uint64_t{1} << 46) + 1);
  return {};
}

// The results point into this node's child storage, so the tree must outlive them and stay
// unmodified.
std::vector<LinkedNode> LinkedNode::children() const {
  std::vector<LinkedNode> out;
  auto kids = node_->children();
  if (kids.empty()) return out;
  // All siblings share one copy of this node as their parent, which keeps the chain of ancestors
  // alive.
  auto self = std::make_shared<const LinkedNode>(*this);
  out.reserve(kids.size());
  std::size_t offset = offset_;
  for (std::size_t i = 0; i < kids.size(); ++i) {
    out.push_back(LinkedNode(&kids[i], self, i, offset));
    offset += kids[i].len();
  }
  return out;
}

std::optional<LinkedNode> LinkedNode::first_child() const {
  auto kids = node_->children();
  if (kids.empty()) return std::nullopt;
  return LinkedNode(&kids.front(), std::make_shared<const LinkedNode>(*this), 0, offset_);
}

std::optional<LinkedNode> LinkedNode::last_child() const {
  auto kids = node_->children();
  if (kids.empty()) return std::nullopt;
  // The last child ends where its parent ends, so its offset follows without adding up the
  // siblings: a parent at 10 with length 8 and a last child of length 3 gives 15.
  return LinkedNode(&kids.back(), std::make_shared<const LinkedNode>(*this), kids.size() - 1,
                    offset_ + node_->len() - kids.back().len());
}

std::optional<LinkedNode> LinkedNode::next() const {
  if (!parent_) return std::nullopt;
  auto kids = parent_->get().children();
  if (index_ + 1 >= kids.size()) return std::nullopt;
  return LinkedNode(&kids[index_ + 1], parent_, index_ + 1, offset_ + node_->len());
}

// The previous sibling ends where this node begins, so its own length is subtracted, not this
// node's.
std::optional<LinkedNode> LinkedNode::prev() const {
  if (!parent_ || index_ == 0) return std::nullopt;
  auto kids = parent_->get().children();
  return LinkedNode(&kids[index_ - 1], parent_, index_ - 1, offset_ - kids[index_ - 1].len());
}

std::optional<LinkedNode> LinkedNode::find(std::uint64_t number) const {
  if (node_->span().number() == number) return *this;
  // A parent's number is below those of its descendants, so a node at or past the target cannot
  // contain it.
  if (!node_->is_inner() || node_->span().number() >= number) return std::nullopt;
  auto kids = node_->children();
  std::shared_ptr<const LinkedNode> self;
  std::size_t offset = offset_;
  for (std::size_t i = 0; i < kids.size(); ++i) {
    std::size_t here = offset;
    offset += kids[i].len();
    // If the next sibling starts at or before the target, the target is not in this child. With
    // children 1015, 1025 and 1035, a search for 1025 skips the first and enters the second.
    if (i + 1 < kids.size() && kids[i + 1].span().number() <= number) continue;
    // The shared parent is created on the first descent, so skipped children cost no allocation.
    if (!self) self = std::make_shared<const LinkedNode>(*this);
    LinkedNode child(&kids[i], self, i, here);
    if (auto hit = child.find(number)) return hit;
  }
  return std::nullopt;
}

// Returns the outermost node that covers exactly this range, following the first child that
// encloses it. With children of lengths 3 and 4 at offset 0, the range 3 to 7 finds the second,
// while 2 to 5 straddles both and gives nullopt.
std::optional<LinkedNode> LinkedNode::find_range(std::size_t start, std::size_t end) const {
  if (offset_ == start && offset_ + node_->len() == end) return *this;
  auto kids = node_->children();
  std::size_t offset = offset_;
  for (std::size_t i = 0; i < kids.size(); ++i) {
    std::size_t child_end = offset + kids[i].len();
    if (offset <= start && child_end >= end) {
      auto self = std::make_shared<const LinkedNode>(*this);
      return LinkedNode(&kids[i], self, i, offset).find_range(start, end);
    }
    offset = child_end;
  }
  return std::nullopt;
}

namespace {

// A ranged hint carries the node's span because its range is relative to that node; a hint for the
// whole node stays detached.
std::vector<SyntaxErrorHint> convert_hints(const SyntaxNode& node) {
  std::vector<SyntaxErrorHint> out;
  for (const auto& h : node.hints()) {
    if (h.range.is_whole())
      out.push_back({Span::detached(), std::nullopt, h.text});
    else
      out.push_back({node.span(), h.range, h.text});
  }
  return out;
}

void collect(const SyntaxNode& node, std::vector<SyntaxError>& out) {
  switch (node.form()) {
    case NodeForm::Warned: {
      SyntaxError e;
      e.span = node.span();
      if (!node.warning_range().is_whole()) e.range = node.warning_range();
      e.hints = convert_hints(node);
      e.message = std::string(node.message());
      e.severity = Severity::Warning;
      out.push_back(std::move(e));
      // The wrapped node may hold further warnings or errors, which are listed after the warning
      // around them.
      collect(*node.warned_inner(), out);
      break;
    }
    case NodeForm::Error: {
      SyntaxError e;
      e.span = node.span();
      e.hints = convert_hints(node);
      e.message = std::string(node.message());
      out.push_back(std::move(e));
      break;
    }
    case NodeForm::Inner:
      // The cached flags let a subtree without diagnostics be skipped without visiting its
      // children.
      if (!node.erroneous() && !node.has_warnings()) return;
      for (const auto& c : node.children()) collect(c, out);
      break;
    case NodeForm::Leaf:
      break;
  }
}

}  // namespace

std::vector<SyntaxError> collect_diagnostics(const SyntaxNode& root) {
  std::vector<SyntaxError> out;
  collect(root, out);
  return out;
}

// Appends to both lists without clearing them and keeps tree order within each.
void collect_syntax_errors(const SyntaxNode& root, std::vector<SyntaxError>& errors,
                           std::vector<SyntaxError>& warnings) {
  for (auto& e : collect_diagnostics(root))
    (e.severity == Severity::Error ? errors : warnings).push_back(std::move(e));
}

}  // namespace orvel::syntax
