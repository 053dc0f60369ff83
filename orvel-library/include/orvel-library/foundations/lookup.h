// Variable lookup: the evaluator's scope stack, then the standard library.
//
// Code and markup search the stack innermost first, then the library's
// global scope; math searches the stack, then the library's math scope. In
// both, the name `std` falls back to the library's `std` binding, so a local
// `std` hides it. A failed lookup is the unknown-variable error with the
// hints of its mode. Nothing here changes a scope.
#pragma once

#include <string_view>
#include <vector>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/records.h"
#include "orvel-utils/hash_cell.h"

namespace orvel::library {

class NativeShowRules;  // native_show_rules.h
struct Routines;        // func.h

// The standard library as lookups read it: the global module, the math
// module, and `std` (the global module with a detached span, no category).
struct Library {
  Value global;
  Value math;
  Binding std_binding;
  // What realization shows elements with when no user rule applies; none
  // until the compile pipeline registers the built-in rules.
  const NativeShowRules* show_rules = nullptr;
  // The engine routines evaluations under this library run with, so that
  // library code called while a file is evaluated (a tiling's body layout)
  // reaches the whole engine; none for a library without a layout engine.
  // Not part of the hash: one process fills one table.
  const Routines* routines = nullptr;
  const Scope& global_scope() const { return global.as_module()->scope; }
  const Scope& math_scope() const { return math.as_module()->scope; }
  // Over the two modules, computed on first use: part of every memo key of
  // an evaluation.
  utils::Hash128 hash() const;
  mutable utils::HashCell hash_cell;
};
Library make_library(Value global, Value math);

// The evaluator's scopes: the innermost `top`, the enclosing ones outermost
// first, and the library (absent for an evaluation without one).
struct Scopes {
  Scope top;
  std::vector<Scope> enclosing;
  const Library* library = nullptr;
  // The variables a called closure captured, read in the closure's own
  // record instead of copied for each call: searched after the stack and
  // before the library by the rest of the lookup, never by the stack
  // lookup, so no writable binding is handed out of it.
  const Scope* captured = nullptr;

  // A new innermost scope; `exit` drops it and makes the next one top,
  // giving back the scope left, and `leave` does the same without it.
  // Blocks and loop bodies enter and leave once per step, so neither builds
  // a scope it does not keep: a scope moved from holds no bindings, only
  // its marks are reset.
  void enter() {
    enclosing.push_back(std::move(top));
    top.flag = 0;
    top.category.reset();
  }
  void leave() {
    top = std::move(enclosing.back());
    enclosing.pop_back();
  }
  Scope exit() {
    Scope left = std::move(top);
    top = std::move(enclosing.back());
    enclosing.pop_back();
    return left;
  }
};

HintedResult<const Binding*> lookup_variable(const Scopes& scopes, std::string_view name);
// The binding `name` has in the stack, innermost first; null when no scope
// of the stack holds it. The evaluator reads local names through it, and
// assigns to them through the second form, before it asks for the rest of
// the lookup.
const Binding* find_on_stack(const Scopes& scopes, std::string_view name);
// The scopes are the caller's own, not const.
inline Binding* find_on_stack_mut(Scopes& scopes, std::string_view name) {
  return const_cast<Binding*>(find_on_stack(scopes, name));
}
// The rest of lookup_variable after the stack, for a caller that searched
// the stack itself and found nothing there.
HintedResult<const Binding*> lookup_variable_past_stack(const Scopes& scopes,
                                                        std::string_view name);
HintedResult<const Binding*> lookup_variable_in_math(const Scopes& scopes, std::string_view name);

}  // namespace orvel::library
