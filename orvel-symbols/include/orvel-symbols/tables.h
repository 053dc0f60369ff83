// The static tree behind the `sym` and `emoji` modules.
//
// Contract: the tree is constant data generated at build time from
// data/sym.tsv and data/emoji.tsv; reading it costs nothing at start-up and
// is safe from any thread. Within a module, entries are sorted by the bytes of
// their names and every name occurs once; the variants of a symbol keep their
// listed order, which decides the shown variant among equally good matches.
// Every value is one grapheme cluster. Texts are NUL-terminated UTF-8 and live
// for the whole program.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace orvel::symbols {

struct SymbolVariantEntry {
  const char* modifiers;    // names joined by "."; "" for the base variant
  const char* value;
  const char* deprecation;  // nullptr when none
};

enum class SymbolEntryKind : uint8_t { Single = 0, Variants = 1, Module = 2 };

struct SymbolModuleEntry {
  const char* name;
  SymbolEntryKind kind;
  const char* value;                   // Single
  const SymbolVariantEntry* variants;  // Variants
  const SymbolModuleEntry* entries;    // Module
  uint32_t count;                      // of variants or entries
  const char* deprecation;             // nullptr when none

  std::span<const SymbolVariantEntry> variant_list() const {
    return kind == SymbolEntryKind::Variants ? std::span(variants, count)
                                             : std::span<const SymbolVariantEntry>();
  }
  std::span<const SymbolModuleEntry> module_entries() const {
    return kind == SymbolEntryKind::Module ? std::span(entries, count)
                                           : std::span<const SymbolModuleEntry>();
  }
};

// The root: "emoji" and "sym", in this order.
std::span<const SymbolModuleEntry> symbol_root();
// The entries of `sym` (also bound directly into the math scope) and of `emoji`.
std::span<const SymbolModuleEntry> sym_entries();
std::span<const SymbolModuleEntry> emoji_entries();

// Binary search by name within one module's entries; nullptr when absent.
const SymbolModuleEntry* find_symbol_entry(std::span<const SymbolModuleEntry> module,
                                           std::string_view name);

}  // namespace orvel::symbols
