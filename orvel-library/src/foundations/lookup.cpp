#include "orvel-library/foundations/lookup.h"

#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/value_errors.h"

namespace orvel::library {

namespace {

// Scopes of the stack are mostly small and scanned: their entries carry
// the key hash, so the name's hash, taken once, is compared entry by entry.
// A large scope is asked through its index.
constexpr size_t kScannedScope = 8;

// Keys are compared in place once the hashes agree: a call of memcmp for a
// name of a few bytes costs more than the scan.
const Binding* probe_scope(const Scope& scope, std::string_view name, uint64_t hash) {
  const auto& entries = scope.bindings.entries();
  if (entries.size() > kScannedScope) return scope.bindings.find(name);
  for (const auto& e : entries)
    if (e.hash == hash && ordered_map_detail::same_key(e.key.view(), name)) return &e.value;
  return nullptr;
}

const Binding* search_stack(const Scopes& scopes, std::string_view name) {
  uint64_t hash = ordered_map_key_hash(name);
  if (const Binding* b = probe_scope(scopes.top, name, hash)) return b;
  for (auto it = scopes.enclosing.rbegin(); it != scopes.enclosing.rend(); ++it)
    if (const Binding* b = probe_scope(*it, name, hash)) return b;
  return nullptr;
}

}  // namespace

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
  if (const Binding* b = search_stack(scopes, name)) return b;
  return lookup_variable_past_stack(scopes, name);
}

HintedResult<const Binding*> lookup_variable_past_stack(const Scopes& scopes,
                                                        std::string_view name) {
  if (scopes.library) {
    if (const Binding* b = scope_get(scopes.library->global_scope(), name)) return b;
    if (name == "std") return &scopes.library->std_binding;
  }
  return support::err(unknown_variable_error(name));
}

HintedResult<const Binding*> lookup_variable_in_math(const Scopes& scopes, std::string_view name) {
  if (const Binding* b = search_stack(scopes, name)) return b;
  if (scopes.library) {
    if (const Binding* b = scope_get(scopes.library->math_scope(), name)) return b;
    if (name == "std") return &scopes.library->std_binding;
  }
  bool in_global = scopes.library && scope_get(scopes.library->global_scope(), name) != nullptr;
  return support::err(unknown_math_variable_error(name, in_global));
}

}  // namespace orvel::library
