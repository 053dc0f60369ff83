#include "closure_syntax.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace orvel::eval {

namespace {

// Enough for every closure of a large template and the documents beside it;
// past it the table starts again, letting the trees it held go.
constexpr std::size_t kMaxKept = 4096;

struct Key {
  const syntax::SyntaxNode* children;  // inside the record: one address per record
  syntax::NodeForm form;
  syntax::SyntaxKind kind;
  friend bool operator==(const Key&, const Key&) = default;
};

struct KeyHash {
  std::size_t operator()(const Key& k) const noexcept {
    return std::hash<const void*>()(k.children) ^ (static_cast<std::size_t>(k.kind) << 3) ^
           static_cast<std::size_t>(k.form);
  }
};

struct Kept {
  syntax::SyntaxNode node;  // holds the record, and with it the key's address
  std::shared_ptr<const ClosureSyntax> facts;
};

class Table {
 public:
  std::shared_ptr<const ClosureSyntax> find(const Key& key) const {
    std::shared_lock lock(mutex_);
    auto it = kept_.find(key);
    return it == kept_.end() ? nullptr : it->second.facts;
  }
  // A racing thread may have stored the same facts first; either is right.
  std::shared_ptr<const ClosureSyntax> keep(const Key& key, const syntax::SyntaxNode& node,
                                            std::shared_ptr<const ClosureSyntax> facts) {
    std::unique_lock lock(mutex_);
    if (kept_.size() >= kMaxKept) kept_.clear();
    return kept_.try_emplace(key, Kept{node, std::move(facts)}).first->second.facts;
  }

 private:
  mutable std::shared_mutex mutex_;
  std::unordered_map<Key, Kept, KeyHash> kept_;
};

Table& table() {
  static Table* t = new Table();  // never destroyed: closures may be made at exit
  return *t;
}

}  // namespace

std::shared_ptr<const ClosureSyntax> closure_syntax(const syntax::SyntaxNode& node) {
  const auto children = node.children();
  // A leaf or an empty node is short: analysing it is as cheap as finding it.
  if (children.empty()) return std::make_shared<const ClosureSyntax>(analyse_closure_syntax(node));
  const Key key{children.data(), node.form(), node.kind()};
  if (auto found = table().find(key)) return found;
  return table().keep(key, node,
                      std::make_shared<const ClosureSyntax>(analyse_closure_syntax(node)));
}

}  // namespace orvel::eval
