// Modules and scopes: defining names in insertion order, looking them up,
// making modules, and the debug form of a scope.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "orvel-library/foundations/records.h"

namespace orvel::library {

// Defines a name; a name already bound keeps its place and takes the new
// binding. The binding receives the scope's category.
void scope_define(Scope& scope, Str name, Binding binding);
// Defines a plain value with a detached span.
void scope_define_value(Scope& scope, Str name, Value value);
const Binding* scope_get(const Scope& scope, std::string_view name);

// A named module over the scope, with the shared empty content and no file.
Value new_module(std::string_view name, Scope scope);

// "Scope {"name": value, ...}"; the pretty form puts each entry on its own
// line.
std::string scope_debug(const Scope& scope, bool pretty = false);

// The text an assignment through a captured name fails with.
std::string_view captured_write_message(uint8_t capturer);

}  // namespace orvel::library
