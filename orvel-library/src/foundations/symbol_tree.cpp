/*
 * Fills a scope with bindings made from a static symbol table. define_symbol_tree gets each value
 * from entry_value, which calls it again on a fresh scope for a nested module, so the recursion
 * follows the table's nesting.
 */
#include "orvel-library/foundations/symbol_tree.h"

#include <map>
#include <mutex>

#include "orvel-library/foundations/category.h"
#include "orvel-library/foundations/module.h"

namespace orvel::library {

namespace {

// Bindings point at their deprecation, so each table text gets one record
// that lives as long as the tables do.
const Deprecation* static_deprecation(const char* message) {
  static std::mutex mutex;
  // Keyed by the address of the text, not its characters. Map nodes stay in place as others are
  // added, so the returned pointers remain valid.
  static std::map<const char*, Deprecation> records;
  std::lock_guard lock(mutex);
  return &records.try_emplace(message, Deprecation{message, nullptr}).first->second;
}

Value entry_value(const SymbolModuleEntry& entry) {
  switch (entry.kind) {
    case symbols::SymbolEntryKind::Single: return Value::symbol_single(entry.value);
    case symbols::SymbolEntryKind::Variants: return Value::symbol_list(entry.variants, entry.count);
    case symbols::SymbolEntryKind::Module: break;
  }
  Scope inner;
  scope_set_category(inner, Category::None);
  // For a module, count is the number of child entries; for a variant list it is the number of
  // variants.
  define_symbol_tree(inner, entry.entries, entry.count);
  return new_module(entry.name, std::move(inner));
}

}  // namespace

void define_symbol_tree(Scope& scope, const SymbolModuleEntry* entries, size_t count) {
  scope.bindings.reserve(scope.bindings.size() + count);
  for (size_t i = 0; i < count; ++i) {
    const SymbolModuleEntry& entry = entries[i];
    Binding b;
    b.value = entry_value(entry);
    if (entry.deprecation) b.deprecation = static_deprecation(entry.deprecation);
    scope_define(scope, Str(entry.name), std::move(b));
  }
}

}  // namespace orvel::library
