// AnswerTable: values filed under 128-bit keys, each filed once and never
// replaced or removed, read without a lock.
//
// Contract: find() and insert() may run on any number of threads at once.
// A value found or filed stays at its address until the table is destroyed.
// Of two threads filing one key, the first to link its node wins; the other
// gets the winner's value and drops its own.
//
// The workers laying out a document's page runs check the runs' recorded
// questions against one introspector at once, asking the same few selectors
// thousands of times: a reader-writer lock, shared or not, is a count in
// one cache line that every reader writes, and the workers queued on it.
// Here a reader only loads the bucket's head and follows the nodes.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>

#include "orvel-utils/hash.h"

namespace orvel::library {

template <class V>
class AnswerTable {
 public:
  AnswerTable() = default;
  AnswerTable(const AnswerTable&) = delete;
  AnswerTable& operator=(const AnswerTable&) = delete;
  ~AnswerTable() {
    for (std::atomic<Node*>& head : heads_) {
      Node* n = head.load(std::memory_order_relaxed);
      while (n) delete std::exchange(n, n->next);
    }
  }

  const V* find(utils::Hash128 key) const {
    return find_from(heads_[slot(key)].load(std::memory_order_acquire), key);
  }

  const V& insert(utils::Hash128 key, V value) {
    auto node = std::make_unique<Node>(key, std::move(value));
    std::atomic<Node*>& head = heads_[slot(key)];
    Node* seen = head.load(std::memory_order_acquire);
    for (;;) {
      if (const V* there = find_from(seen, key)) return *there;
      node->next = seen;
      // On failure `seen` is the new head: the nodes linked meanwhile are
      // looked through again.
      if (head.compare_exchange_weak(seen, node.get(), std::memory_order_release,
                                     std::memory_order_acquire))
        return node.release()->value;
    }
  }

 private:
  struct Node {
    Node(utils::Hash128 k, V v) : key(k), value(std::move(v)) {}
    utils::Hash128 key;
    V value;
    Node* next = nullptr;
  };
  // A document is asked about tens of selectors, rarely a few hundred.
  static constexpr std::size_t kBuckets = 256;

  static std::size_t slot(utils::Hash128 key) { return static_cast<std::size_t>(key.lo % kBuckets); }
  static const V* find_from(const Node* n, utils::Hash128 key) {
    for (; n; n = n->next)
      if (n->key == key) return &n->value;
    return nullptr;
  }

  std::array<std::atomic<Node*>, kBuckets> heads_{};
};

}  // namespace orvel::library
