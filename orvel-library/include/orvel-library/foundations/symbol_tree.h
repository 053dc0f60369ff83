// The static symbol tables as bindings: the global scope's `emoji` and `sym`
// modules, and every member of `sym` directly in the math scope.
//
// Contract: the symbol values refer to the static tables (nothing is
// copied), so a tree is cheap to bind again for every scope that needs it.
// Entries are defined in table order with detached spans and the target
// scope's current category; a nested module gets a new scope of category
// none. An entry's own deprecation becomes the binding's, with no
// until-version; variant deprecations stay with the symbol value.
#pragma once

#include <cstddef>

#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/scalars.h"

namespace orvel::library {

void define_symbol_tree(Scope& scope, const SymbolModuleEntry* entries, size_t count);

}  // namespace orvel::library
