#include "orvel-library/foundations/lookup.h"

#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/value_errors.h"

namespace orvel::library {

namespace {

const Binding* search_stack(const Scopes& scopes, std::string_view name) {
  if (const Binding* b = scope_get(scopes.top, name)) return b;
  for (auto it = scopes.enclosing.rbegin(); it != scopes.enclosing.rend(); ++it)
    if (const Binding* b = scope_get(*it, name)) return b;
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
