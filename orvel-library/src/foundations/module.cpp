/*
 * Defines and looks up names in scopes, wraps a scope into a module value and renders a scope as
 * debug text. Definitions of plain values go through scope_define, so they get the scope's
 * category as well.
 */
#include "orvel-library/foundations/module.h"

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/repr.h"

namespace orvel::library {

void scope_define(Scope& scope, Str name, Binding binding) {
  // Overwrites whatever category the caller's binding had. The scope's category must therefore be
  // set before names are defined, as later changes to it do not reach bindings already stored.
  binding.category = scope.category;
  scope.bindings.insert(std::move(name), std::move(binding));
}

void scope_define_value(Scope& scope, Str name, Value value) {
  Binding b;
  b.value = std::move(value);
  scope_define(scope, std::move(name), std::move(b));
}

const Binding* scope_get(const Scope& scope, std::string_view name) {
  return scope.bindings.find(name);
}

Value new_module(std::string_view name, Scope scope) {
  auto rec = make_rc<ModuleRecord>();
  rec->scope = std::move(scope);
  rec->content = empty_content();
  return Value::module(Str(name), std::move(rec));
}

namespace {

std::string debug_string(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    // Only quotes and backslashes are escaped; a newline in a name stays as it is.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string scope_debug(const Scope& scope, bool pretty) {
  std::string out = "Scope {";
  bool first = true;
  for (const auto& e : scope.bindings) {
    std::string entry = debug_string(e.key) + ": " + repr_string(e.value.value);
    if (pretty) {
      out += "\n    " + entry + ",";
    } else {
      if (!first) out += ", ";
      out += entry;
    }
    first = false;
  }
  // Skipped for an empty scope, which prints as "Scope {}" in both modes.
  if (pretty && !scope.bindings.empty()) out += "\n";
  return out + "}";
}

std::string_view captured_write_message(uint8_t capturer) {
  return capturer == 0 ? "variables from outside the function are read-only and cannot be modified"
                       : "variables from outside the context expression are read-only and cannot "
                         "be modified";
}

}  // namespace orvel::library
