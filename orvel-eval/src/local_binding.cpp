#include "local_binding.h"

#include <cstdint>

#include "orvel-library/foundations/ordered_map.h"

namespace orvel::eval {

namespace {

using library::Binding;
using library::Scope;
using library::ordered_map_detail::same_key;

// Up to this many entries a scope is compared key by key: a short name's
// hash costs more than a few key comparisons, and most local scopes (a
// loop's variable, a function's parameters) are this small.
constexpr std::size_t kComparedScope = 4;
// Up to this many, entries are scanned by their hash; a larger scope is
// asked through its index.
constexpr std::size_t kScannedScope = 8;

// Out of line, so that the scans keep a small frame.
[[gnu::noinline]] Binding* find_indexed(Scope& scope, std::string_view name) {
  return scope.bindings.find_mut(name);
}

// The name's hash, taken once and only when a scope needs it.
struct LazyHash {
  std::string_view name;
  uint64_t hash = 0;
  bool taken = false;
  uint64_t get() {
    if (!taken) {
      hash = library::ordered_map_key_hash(name);
      taken = true;
    }
    return hash;
  }
};

// The entries belong to the state's own scope, which is not const.
[[gnu::always_inline]] inline Binding* probe(Scope& scope, LazyHash& key) {
  std::string_view name = key.name;
  auto entries = scope.bindings.entries();
  if (entries.size() > kScannedScope) return find_indexed(scope, name);
  if (entries.size() <= kComparedScope) {
    for (const auto& e : entries)
      if (same_key(e.key.view(), name)) return const_cast<Binding*>(&e.value);
    return nullptr;
  }
  uint64_t hash = key.get();
  for (const auto& e : entries)
    if (e.hash == hash && same_key(e.key.view(), name)) return const_cast<Binding*>(&e.value);
  return nullptr;
}

}  // namespace

Binding* find_local_binding(library::Scopes& scopes, std::string_view name) {
  LazyHash key{name};
  if (Binding* b = probe(scopes.top, key)) return b;
  for (auto it = scopes.enclosing.rbegin(); it != scopes.enclosing.rend(); ++it)
    if (Binding* b = probe(*it, key)) return b;
  return nullptr;
}

}  // namespace orvel::eval
