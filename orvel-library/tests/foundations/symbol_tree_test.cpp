/*
 * Checks how the static symbol tables become scope bindings, both in the global scope's `sym` and
 * `emoji` modules and in a math scope that takes the `sym` entries directly. The helpers build or
 * look up a scope, and the tests then compare bindings with the table entries for order, category,
 * identity and deprecation. Member counts are fixed numbers, so adding or removing a table entry
 * means updating them here.
 */
#include "orvel-library/foundations/symbol_tree.h"

#include <gtest/gtest.h>

#include <string>

#include "orvel-library/foundations/category.h"
#include "orvel-library/foundations/global_scope.h"
#include "orvel-library/foundations/module.h"
#include "orvel-symbols/tables.h"

namespace orvel::library {
namespace {

// Returns a reference into the module's record, so the scope passed in must outlive it. A missing
// name or a member of another kind stops the test through `expect` instead of giving a null.
const Scope& module_scope(const Scope& scope, std::string_view name) {
  const Binding* b = scope_get(scope, name);
  support::expect(b && b->value.is(ValueKind::Module), "a module member");
  return b->value.as_module()->scope;
}

// The category is set on the scope before the tree is defined into it; the checks below expect
// both symbols and nested modules to carry Math.
Scope math_scope() {
  Scope math;
  scope_set_category(math, Category::Math);
  define_symbol_tree(math, symbols::sym_entries().data(), symbols::sym_entries().size());
  return math;
}

TEST(SymbolTree, GlobalModulesHoldTheTablesInOrder) {
  Value global = build_global_scope(new_module("math", Scope()), make_dict(), Features(),
                                    [] { return new_module("html", Scope()); });
  const Scope& scope = global.as_module()->scope;
  for (const char* name : {"emoji", "sym"}) {
    const Binding* b = scope_get(scope, name);
    ASSERT_NE(b, nullptr) << name;
    EXPECT_EQ(binding_category(*b), Category::Symbols) << name;
    EXPECT_EQ(b->value.module_name(), name);
  }
  const Scope& sym = module_scope(scope, "sym");
  EXPECT_EQ(module_scope(scope, "emoji").bindings.size(), 772u);
  // An ASSERT, because the loop below indexes the bindings by table position and must not run past
  // a shorter list.
  ASSERT_EQ(sym.bindings.size(), 299u);
  // Table order is byte order, and every member of a nested module has no
  // category.
  auto entries = symbols::sym_entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& bound = sym.bindings.entries()[i];
    EXPECT_EQ(bound.key, entries[i].name);
    EXPECT_EQ(binding_category(bound.value), Category::None) << entries[i].name;
    EXPECT_EQ(bound.value.span, kDetachedSpan);
  }
  EXPECT_EQ(module_scope(sym, "control").bindings.size(), 32u);
  EXPECT_EQ(module_scope(sym, "gender").bindings.size(), 5u);
  // Reads the stored field itself, which is empty here, not the answer of `binding_category`.
  EXPECT_EQ(module_scope(sym, "gender").bindings.entries()[0].value.category, std::nullopt);
}

TEST(SymbolTree, SymbolsReferToTheStaticTables) {
  Scope math = math_scope();
  const SymbolModuleEntry* arrow = symbols::find_symbol_entry(symbols::sym_entries(), "arrow");
  const SymbolModuleEntry* alpha = symbols::find_symbol_entry(symbols::sym_entries(), "alpha");
  ASSERT_TRUE(arrow && alpha);
  const Value& bound_arrow = scope_get(math, "arrow")->value;
  ASSERT_TRUE(bound_arrow.is(ValueKind::Symbol));
  // Compares addresses: the bound value must point at the table's own variants, not at a copy with
  // equal contents.
  EXPECT_EQ(bound_arrow.symbol_list(), arrow->variants);
  EXPECT_EQ(bound_arrow.symbol_list_count(), arrow->count);
  const Value& bound_alpha = scope_get(math, "alpha")->value;
  // The table decides whether a name has one text or a list, so the check follows the entry's
  // kind. Comparing `data()` with a `const char*` is again a comparison of addresses.
  if (alpha->kind == symbols::SymbolEntryKind::Single) {
    EXPECT_EQ(bound_alpha.symbol_text().data(), alpha->value);
  } else {
    EXPECT_EQ(bound_alpha.symbol_list(), alpha->variants);
  }
}

TEST(SymbolTree, MathScopeTakesEverySymMemberDirectly) {
  Scope math = math_scope();
  EXPECT_EQ(math.bindings.size(), 299u);
  EXPECT_EQ(binding_category(*scope_get(math, "alpha")), Category::Math);
  EXPECT_EQ(binding_category(*scope_get(math, "control")), Category::Math);
  EXPECT_TRUE(scope_get(math, "control")->value.is(ValueKind::Module));
  EXPECT_TRUE(scope_get(math, "gender")->value.is(ValueKind::Module));
}

TEST(SymbolTree, OnlyJoinCarriesABindingDeprecation) {
  Scope math = math_scope();
  Value global = build_global_scope(new_module("math", Scope()), make_dict(), Features(),
                                    [] { return new_module("html", Scope()); });
  const Scope& sym = module_scope(global.as_module()->scope, "sym");
  // The cast gives both list items the type `const Scope*`; with `Scope*` beside `const Scope*`
  // the loop's initializer list would have no single type.
  for (const Scope* scope : {static_cast<const Scope*>(&math), &sym}) {
    int deprecated = 0;
    for (const auto& entry : scope->bindings) {
      if (!entry.value.deprecation) continue;
      ++deprecated;
      EXPECT_EQ(entry.key, "join");
      EXPECT_STREQ(entry.value.deprecation->message,
                   "`join` is deprecated, use `bowtie.big` instead");
      EXPECT_EQ(entry.value.deprecation->until, nullptr);
    }
    EXPECT_EQ(deprecated, 1);
  }
  // One record per table text, however often the tree is bound.
  EXPECT_EQ(scope_get(math, "join")->deprecation, scope_get(sym, "join")->deprecation);
}

}  // namespace
}  // namespace orvel::library
