// The records of error and warned nodes and the one way into a node's
// fields from outside its class: node.cpp builds on it, and the lexer makes
// its leaves and errors in place with it.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "orvel-syntax/node.h"
#include "orvel-utils/debug_expect.h"

namespace orvel::syntax {

namespace detail {

struct ErrorRec : Rec {
  std::vector<Hint> hints;
  std::string text;
  std::string message;
};

struct WarnedRec : Rec {
  SyntaxNode inner;  // its span is unused
  std::vector<Hint> hints;
  SubRange range;
  std::string message;
};

}  // namespace detail

// The record behind a node, by its form. A caller that gets the form wrong
// reads one record as another; debug builds stop it here.
struct NodeAccess {
  // The bytes of the two inline words that a text of each length keeps
  // (little-endian: the first bytes are the low ones).
  struct KeptBytes {
    std::uint64_t lo, hi;
  };
  static constexpr std::array<KeptBytes, 17> kKeep = [] {
    std::array<KeptBytes, 17> keep{};
    for (std::size_t len = 0; len <= 16; ++len) {
      auto ones = [](std::size_t bytes) {
        return bytes >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (bytes * 8)) - 1;
      };
      keep[len] = {ones(len), ones(len > 8 ? len - 8 : 0)};
    }
    return keep;
  }();

  static detail::InnerRec* inner(const SyntaxNode& n) {
    ORVEL_DEBUG_EXPECT(n.form_ == NodeForm::Inner, "an inner node");
    return static_cast<detail::InnerRec*>(n.rec_);
  }
  static detail::ErrorRec* error(const SyntaxNode& n) {
    ORVEL_DEBUG_EXPECT(n.form_ == NodeForm::Error, "an error node");
    return static_cast<detail::ErrorRec*>(n.rec_);
  }
  static detail::WarnedRec* warned(const SyntaxNode& n) {
    ORVEL_DEBUG_EXPECT(n.form_ == NodeForm::Warned, "a warned node");
    return static_cast<detail::WarnedRec*>(n.rec_);
  }
  static void make_unique(SyntaxNode& n) { n.make_unique(); }

  // Turns `n` into what SyntaxNode::leaf(kind, text) makes, without the
  // temporary and its move. `readable` is how many bytes may be read from
  // text.data() on: with sixteen of them a short text is copied as two
  // words, its unused bytes cleared as a new leaf's are.
  static void set_leaf(SyntaxNode& n, SyntaxKind kind, std::string_view text,
                       std::size_t readable) {
    if (text.size() > sizeof(n.inline_)) {
      n = SyntaxNode::heap_leaf(kind, text);
      return;
    }
    if (n.form_ != NodeForm::Leaf || n.heap_text_) n.release();
    n.kind_ = kind;
    n.inline_len_ = static_cast<std::uint8_t>(text.size());
    n.heap_len_ = 0;
    n.span_ = Span();
    if (std::endian::native == std::endian::little && readable >= sizeof(n.inline_)) {
      std::size_t len = text.size();
      std::uint64_t lo = 0, hi = 0;
      std::memcpy(&lo, text.data(), 8);
      std::memcpy(&hi, text.data() + 8, 8);
      lo &= kKeep[len].lo;
      hi &= kKeep[len].hi;
      std::memcpy(n.inline_, &lo, 8);
      std::memcpy(n.inline_ + 8, &hi, 8);
    } else {
      std::memset(n.inline_, 0, sizeof(n.inline_));
      std::memcpy(n.inline_, text.data(), text.size());
    }
  }

  // Wraps list[start, end) (start < end) into one inner node of `kind` at
  // list[start] and moves the nodes of [end, size) down behind it, all by
  // their bytes: the wrapped nodes are left empty leaves, which hold
  // nothing, so no node is assigned or destroyed on the way. Returns the
  // list's new size; the places from there to `size` are empty leaves.
  static std::size_t wrap_in_place(SyntaxNode* list, std::size_t start, std::size_t end,
                                   std::size_t size, SyntaxKind kind) {
    SyntaxNode node = SyntaxNode::inner_moved(kind, {list + start, end - start});
    relocate(list[start], node);
    const std::size_t gap = end - start - 1;
    if (gap == 0) return size;  // the nodes after stay where they are
    for (std::size_t i = end; i < size; ++i) relocate(list[i - gap], list[i]);
    return size - gap;
  }
  // Moves `from`'s bytes over `to`, an empty leaf, and leaves `from` one.
  static void relocate(SyntaxNode& to, SyntaxNode& from) {
    std::memcpy(static_cast<void*>(&to), static_cast<const void*>(&from), sizeof(SyntaxNode));
    from.form_ = NodeForm::Leaf;
    from.heap_text_ = false;
    from.inline_len_ = 0;
  }

  // An error node with its hints (whole-node ones), made in one go.
  static SyntaxNode error_with_hints(std::string message, std::string_view text,
                                     std::vector<std::string>& hints) {
    auto* rec = new detail::ErrorRec();
    rec->text = std::string(text);
    rec->message = std::move(message);
    rec->hints.reserve(hints.size());
    for (std::string& h : hints) rec->hints.push_back(Hint{std::move(h), SubRange::whole()});
    SyntaxNode n;
    n.form_ = NodeForm::Error;
    n.kind_ = SyntaxKind::Error;
    n.rec_ = rec;
    return n;
  }
};

}  // namespace orvel::syntax
