/*
 * Pins down the contents of the standard library: the math scope entry by entry, the global scope
 * without optional features, and the number of show rules. The tests read the shared library
 * returned by standard_library and look names up through scope_get. The last check builds a second
 * library to compare hashes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/native_show_rules.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-symbols/tables.h"
#include "orvel/standard_library.h"

namespace lib = orvel::library;

namespace {

// Follows the order of the bindings, so comparing the result checks the order of definition as
// well as the names.
std::vector<std::string> names(const lib::Scope& scope) {
  std::vector<std::string> out;
  for (const auto& entry : scope.bindings) out.push_back(entry.key.str());
  return out;
}

// The name must be bound to a module in the given scope. The result refers into that module and is
// valid as long as the module is.
const lib::Scope& module_scope(const lib::Scope& scope, std::string_view name) {
  const lib::Binding* b = lib::scope_get(scope, name);
  EXPECT_NE(b, nullptr) << name;
  return b->value.as_module()->scope;
}

}  // namespace

TEST(StandardLibrary, TheMathModuleHoldsItsEntriesInOrder) {
  const lib::Library& std_lib = orvel::standard_library();
  EXPECT_EQ(std_lib.math.module_name().view(), "math");
  std::vector<std::string> expected = {
      // elements
      "equation", "text", "lr", "mid", "attach", "stretch", "scripts", "limits", "accent",
      "underline", "overline", "underbrace", "overbrace", "underbracket", "overbracket",
      "underparen", "overparen", "undershell", "overshell", "cancel", "frac", "binom", "vec",
      "mat", "cases", "root", "class", "op", "primes",
      // functions
      "abs", "norm", "round", "sqrt", "upright", "bold", "italic", "serif", "sans", "scr", "cal",
      "frak", "mono", "bb", "display", "inline", "script", "sscript",
      // text operators
      "arccos", "arcsin", "arctan", "arg", "cos", "cosh", "cot", "coth", "csc", "csch", "ctg",
      "deg", "det", "dim", "exp", "gcd", "lcm", "hom", "id", "im", "inf", "ker", "lg", "lim",
      "liminf", "limsup", "ln", "log", "max", "min", "mod", "Pr", "sec", "sech", "sin", "sinc",
      "sinh", "sup", "tan", "tanh", "tg", "tr", "dif", "Dif",
      // spacings
      "thin", "med", "thick", "quad", "wide"};
  auto sym = orvel::symbols::sym_entries();
  // Pins the size of the symbol table, so adding or removing a symbol means changing this number.
  // The symbols follow the named entries, in table order.
  EXPECT_EQ(sym.size(), 299u);
  for (const auto& entry : sym) expected.push_back(std::string(entry.name));
  EXPECT_EQ(names(std_lib.math_scope()), expected);

  const lib::Binding* thin = lib::scope_get(std_lib.math_scope(), "thin");
  ASSERT_NE(thin, nullptr);
  const lib::ContentRef h = thin->value.as_content();
  // Fatal, because the cast below is valid only for this element type.
  ASSERT_EQ(h.elem, &lib::element_record<lib::HElem>());
  const auto& spacing = static_cast<const lib::HElem&>(*h.header);
  EXPECT_EQ(spacing.amount, lib::Spacing::of_rel(lib::Rel{lib::Length{0, 1.0 / 6.0}, {}}));
  // Weakness is left unset, which is not the same as being set to false.
  EXPECT_FALSE(spacing.weak.has_value());
}

TEST(StandardLibrary, TheGlobalScopeHasNoFeatures) {
  const lib::Library& std_lib = orvel::standard_library();
  const lib::Scope& global = std_lib.global_scope();
  EXPECT_EQ(lib::scope_get(global, "html"), nullptr);
  EXPECT_EQ(lib::scope_get(global, "asset"), nullptr);
  EXPECT_EQ(lib::scope_get(module_scope(global, "pdf"), "table-summary"), nullptr);
  const lib::Binding* inputs = lib::scope_get(module_scope(global, "sys"), "inputs");
  ASSERT_NE(inputs, nullptr);
  EXPECT_EQ(inputs->value.as_dict()->map.size(), 0u);
  // The global `math` is the library's math module.
  const lib::Binding* math = lib::scope_get(global, "math");
  ASSERT_NE(math, nullptr);
  // Compares addresses: both names must lead to one module, not to two equal ones.
  EXPECT_EQ(math->value.as_module().get(), std_lib.math.as_module().get());

  ASSERT_NE(std_lib.show_rules, nullptr);
  EXPECT_EQ(std_lib.show_rules->size(), 120u);
  // Built once: the same value and the same hash on every ask.
  EXPECT_EQ(&orvel::standard_library(), &std_lib);
  // A library built afresh lies at other addresses, so the hash must depend on the contents alone.
  EXPECT_EQ(std_lib.hash(), orvel::build_standard_library().hash());
}
