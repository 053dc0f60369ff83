// The binding a name has in the evaluator's own scopes, innermost first,
// found without the library: reads and assignments of local variables, the
// bulk of a loop's lookups, take it inline and ask the full lookup (the
// library, `std`, the errors) only when it finds nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/ordered_map.h"

namespace orvel::eval {

namespace local_binding_detail {

// Small scopes are scanned with the name's hash taken once and the keys
// compared in place; a large one is asked through its index.
inline library::Binding* probe(library::Scope& scope, std::string_view name, uint64_t hash) {
  if (scope.bindings.size() > 8) return scope.bindings.find_mut(name);
  for (const auto& e : scope.bindings.entries())
    // The entry belongs to the state's own scope, which is not const.
    if (e.hash == hash && library::ordered_map_detail::same_key(e.key.view(), name))
      return const_cast<library::Binding*>(&e.value);
  return nullptr;
}

}  // namespace local_binding_detail

inline library::Binding* find_local_binding(library::Scopes& scopes, std::string_view name) {
  uint64_t hash = library::ordered_map_key_hash(name);
  if (library::Binding* b = local_binding_detail::probe(scopes.top, name, hash)) return b;
  for (auto it = scopes.enclosing.rbegin(); it != scopes.enclosing.rend(); ++it)
    if (library::Binding* b = local_binding_detail::probe(*it, name, hash)) return b;
  return nullptr;
}

}  // namespace orvel::eval
