#include "orvel-library/foundations/lookup.h"

#include <string>

#include "orvel-library/foundations/module.h"

namespace orvel::library {

namespace {

HintedMessage unknown_variable_error(std::string_view name) {
  HintedMessage m = hinted(Str("unknown variable: " + std::string(name)));
  if (name.find('-') == std::string_view::npos) return m;
  std::string spaced;
  for (char c : name) {
    if (c == '-') {
      spaced += " - ";
    } else {
      spaced += c;
    }
  }
  m.push_back(Str("if you meant to use subtraction, try adding spaces around the minus sign: `" +
                  spaced + "`"));
  return m;
}

// The letters of a name one blank apart, each letter a whole UTF-8 scalar.
std::string spaced_letters(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    auto byte = static_cast<unsigned char>(name[i]);
    if (i > 0 && (byte & 0xC0) != 0x80) out += ' ';
    out += name[i];
  }
  return out;
}

HintedMessage unknown_math_variable_error(std::string_view name, bool in_global) {
  std::string n(name);
  HintedMessage m = hinted(Str("unknown variable: " + n));
  if (name == "none" || name == "auto" || name == "true" || name == "false") {
    m.push_back(Str("if you meant to use a literal, try adding a hash before it: `#" + n + "`"));
  } else if (in_global) {
    m.push_back(Str("`" + n + "` is not available directly in math, but is in the standard library"));
    m.push_back(Str("to access `" + n + "` in code mode you can add a hash: `#" + n + "`"));
    m.push_back(Str("or access `" + n + "` in math mode by using the `std` module: `std." + n + "`"));
  } else {
    m.push_back(Str("if you meant to display multiple letters as is, try adding spaces between "
                    "each letter: `" +
                    spaced_letters(name) + "`"));
    m.push_back(Str("or if you meant to display this as text, try placing it in quotes: `\"" + n +
                    "\"`"));
  }
  return m;
}

const Binding* search_stack(const Scopes& scopes, std::string_view name) {
  if (const Binding* b = scope_get(scopes.top, name)) return b;
  for (auto it = scopes.enclosing.rbegin(); it != scopes.enclosing.rend(); ++it)
    if (const Binding* b = scope_get(*it, name)) return b;
  return nullptr;
}

}  // namespace

Library make_library(Value global, Value math) {
  Library lib{std::move(global), std::move(math), {}};
  lib.std_binding.value = lib.global;
  return lib;
}

HintedResult<const Binding*> lookup_variable(const Scopes& scopes, std::string_view name) {
  if (const Binding* b = search_stack(scopes, name)) return b;
  if (scopes.library) {
    if (const Binding* b = scope_get(scopes.library->global_scope(), name)) return b;
    if (name == "std") return &scopes.library->std_binding;
  }
  return support::err(unknown_variable_error(name));
}

HintedResult<const Binding*> lookup_variable_in_math(const Scopes& scopes,
                                                     std::string_view name) {
  if (const Binding* b = search_stack(scopes, name)) return b;
  if (scopes.library) {
    if (const Binding* b = scope_get(scopes.library->math_scope(), name)) return b;
    if (name == "std") return &scopes.library->std_binding;
  }
  bool in_global = scopes.library && scope_get(scopes.library->global_scope(), name) != nullptr;
  return support::err(unknown_math_variable_error(name, in_global));
}

}  // namespace orvel::library
