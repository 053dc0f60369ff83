/*
 * Exposes the included symbol tables as read-only spans and finds an entry by binary search, which
 * needs the module sorted by name in byte order.
 */
#include "orvel-symbols/tables.h"

#include <algorithm>

namespace orvel::symbols {
namespace {
#include "symbol_tables.inc"
}  // namespace

std::span<const SymbolModuleEntry> symbol_root() { return kRoot; }
// The fixed indices follow the root's order, emoji at 0 and sym at 1.
std::span<const SymbolModuleEntry> sym_entries() { return kRoot[1].module_entries(); }
std::span<const SymbolModuleEntry> emoji_entries() { return kRoot[0].module_entries(); }

const SymbolModuleEntry* find_symbol_entry(std::span<const SymbolModuleEntry> module,
                                           std::string_view name) {
  auto it = std::lower_bound(module.begin(), module.end(), name,
                             [](const SymbolModuleEntry& e, std::string_view n) {
                               return std::string_view(e.name) < n;
                             });
  return it != module.end() && it->name == name ? &*it : nullptr;
}

}  // namespace orvel::symbols
