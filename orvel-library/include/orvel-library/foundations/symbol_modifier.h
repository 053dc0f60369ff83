// Symbol modifiers: the variant a set of applied modifiers selects, and
// applying one more modifier (the field access `sym.arrow.r`).
//
// Contract: the best variant is the first of those holding every applied
// modifier with the most of its own modifiers applied, then the fewest
// modifiers in all; finding it allocates nothing. Applying a modifier never
// changes a symbol another value holds: a shared record is copied first,
// an unshared one changes where it lies. A record reports a deprecated
// variant once, whatever later modifiers select; the flag travels with it.
#pragma once

#include <optional>
#include <string_view>

#include "orvel-library/foundations/value.h"
#include "support/result.h"

namespace orvel::library {

// Where applying a modifier reports a deprecated variant; the evaluator
// implements it.
class SymbolWarningSink {
 public:
  virtual void warn(SpanBits span, Str message) = 0;

 protected:
  ~SymbolWarningSink() = default;
};

// The index of the best variant of the record's list for its applied set;
// none when no variant holds every applied modifier.
std::optional<size_t> symbol_best_variant(const SymbolRecord& record);
// The same over a static list with nothing applied yet.
std::optional<size_t> symbol_best_variant(const SymbolVariantEntry* list, size_t count,
                                          std::string_view applied);

// The symbol with `name` appended to its applied set, or "unknown symbol
// modifier" when no variant holds them all or the symbol is a single one.
support::Result<Value, Str> apply_symbol_modifier(Value symbol, std::string_view name,
                                                  SymbolWarningSink& sink, SpanBits span);

}  // namespace orvel::library
