// Access to the parts of values that the evaluator needs: the scopes that
// functions, types and modules offer, mutable items of collections for
// assignments and mutating methods, a method call's receiver, the symbols
// of escapes and shorthands, and the fields of versions.
//
// The mutable accessors make a collection's storage unique (copy on write)
// before handing out a reference, so no other holder sees the change; the
// array ones only once the index is known to be in bounds.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "orvel-library/foundations/args.h"
#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/records.h"

namespace orvel::library {

// The associated scope of a native or element function, looking through
// pre-applied arguments; closures and plugin functions have none.
const Scope* func_scope(const Value& func);
// A module's scope, a type's associated scope, or a function's as above.
const Scope* value_scope(const Value& v);

// The value under `key` of a dictionary value; a missing key fails with
// "dictionary does not contain key <key as a literal>" and a hint to use
// `insert`. The storage is made unique first, found or not.
HintedResult<Value*> dict_at_mut(Value& dict, std::string_view key);
// The item at `index` of an array value (negative counts from the end);
// "array index out of bounds (index: i, len: n)" otherwise.
HintedResult<Value*> array_at_mut(Value& array, int64_t index);
// Removes and returns the item at `index`. Out of bounds: the fallback when
// given, the array unchanged; else the out-of-bounds message followed by
// " and no default value was specified".
HintedResult<Value> array_remove_at(Value& array, int64_t index, std::optional<Value> fallback);

// Puts a method call's receiver in front: an unnamed argument with the
// value's span, spanning the whole list.
void args_push_front(Args& args, SpanBits span, Value value);

// A symbol of one variant without modifiers whose text is `c` in UTF-8.
Value symbol_from_char(char32_t c);

// "major", "minor" or "patch", as far as the version has components;
// anything else fails with "unknown version component".
HintedResult<int64_t> version_field(const EcoVec<uint32_t>& components, std::string_view field);

}  // namespace orvel::library
