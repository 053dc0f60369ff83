#include "orvel-library/foundations/lookup.h"

#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/value_errors.h"

namespace orvel::library {

namespace {

// Scopes of the stack are mostly small: up to this many entries a scope is
// compared key by key, as a short name's hash costs more than a few key
// comparisons and most local scopes (a loop's variable, a function's
// parameters) are this small.
constexpr size_t kComparedScope = 4;
// Up to this many, entries are scanned by the key hash they carry; a larger
// scope is asked through its index.
constexpr size_t kScannedScope = 8;

// Out of line, so that the scans keep a small frame.
[[gnu::noinline]] const Binding* find_indexed(const Scope& scope, std::string_view name) {
  return scope.bindings.find(name);
}

// The name's hash, taken once and only when a scope needs it.
struct LazyHash {
  std::string_view name;
  uint64_t hash = 0;
  bool taken = false;
  uint64_t get() {
    if (!taken) {
      hash = ordered_map_key_hash(name);
      taken = true;
    }
    return hash;
  }
};

// Keys are compared in place: a call of memcmp for a name of a few bytes
// costs more than the scan.
[[gnu::always_inline]] inline const Binding* probe_scope(const Scope& scope, LazyHash& key) {
  std::string_view name = key.name;
  const auto& entries = scope.bindings.entries();
  if (entries.size() > kScannedScope) return find_indexed(scope, name);
  if (entries.size() <= kComparedScope) {
    for (const auto& e : entries)
      if (ordered_map_detail::same_key(e.key.view(), name)) return &e.value;
    return nullptr;
  }
  uint64_t hash = key.get();
  for (const auto& e : entries)
    if (e.hash == hash && ordered_map_detail::same_key(e.key.view(), name)) return &e.value;
  return nullptr;
}

// The captured variables of a called closure, searched after the stack: a
// test kept out of the stack's own loop, which every lookup runs.
const Binding* lookup_captured(const Scopes& scopes, std::string_view name) {
  if (!scopes.captured) return nullptr;
  LazyHash key{name};
  return probe_scope(*scopes.captured, key);
}

}  // namespace

const Binding* find_on_stack(const Scopes& scopes, std::string_view name) {
  LazyHash key{name};
  if (const Binding* b = probe_scope(scopes.top, key)) return b;
  for (auto it = scopes.enclosing.rbegin(); it != scopes.enclosing.rend(); ++it)
    if (const Binding* b = probe_scope(*it, key)) return b;
  return nullptr;
}

Library make_library(Value global, Value math) {
  Library lib;
  lib.global = std::move(global);
  lib.math = std::move(math);
  lib.std_binding.value = lib.global;
  return lib;
}

utils::Hash128 Library::hash() const {
  return hash_cell.get_or_compute([&] {
    utils::Hasher h;
    hash_value(h, global);
    hash_value(h, math);
    return h.finish();
  });
}

HintedResult<const Binding*> lookup_variable(const Scopes& scopes, std::string_view name) {
  if (const Binding* b = find_on_stack(scopes, name)) return b;
  return lookup_variable_past_stack(scopes, name);
}

HintedResult<const Binding*> lookup_variable_past_stack(const Scopes& scopes,
                                                        std::string_view name) {
  if (const Binding* b = lookup_captured(scopes, name)) return b;
  if (scopes.library) {
    if (const Binding* b = scope_get(scopes.library->global_scope(), name)) return b;
    if (name == "std") return &scopes.library->std_binding;
  }
  return support::err(unknown_variable_error(name));
}

HintedResult<const Binding*> lookup_variable_in_math(const Scopes& scopes, std::string_view name) {
  if (const Binding* b = find_on_stack(scopes, name)) return b;
  if (const Binding* b = lookup_captured(scopes, name)) return b;
  if (scopes.library) {
    if (const Binding* b = scope_get(scopes.library->math_scope(), name)) return b;
    if (name == "std") return &scopes.library->std_binding;
  }
  bool in_global = scopes.library && scope_get(scopes.library->global_scope(), name) != nullptr;
  return support::err(unknown_math_variable_error(name, in_global));
}

}  // namespace orvel::library
