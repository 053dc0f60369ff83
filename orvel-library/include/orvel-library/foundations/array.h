// Arrays: the array type's constructor and scope of methods, the argument
// intake the methods share with the rest of the library, the index errors,
// and the insertion and removal rules the evaluator applies in place when
// push, pop, insert and remove are called on a variable.
//
// A method receives its array by value: when nobody else holds the storage
// the items are moved out, otherwise they are copied (copy-on-write), so
// no holder of the receiver ever sees a change.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/native.h"

namespace orvel::library {

// An array parameter taken as its items; a unique array hands its storage
// over without a copy.
template <>
struct Cast<EcoVec<Value>> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Array); }
  static HintedResult<EcoVec<Value>> cast(Value v) {
    if (!v.is(ValueKind::Array)) return support::err(cast_mismatch_error(describe(), v));
    return std::move(v.array_mut());
  }
  static CastInfo describe() { return CastInfo::of(ValueKind::Array); }
};

// ---- Argument intake ----

// The receiver: the first positional argument, which must be an array.
SourceResult<EcoVec<Value>> take_self_array(Args& args);
// Every named argument `name` cast to a function; the last one counts.
SourceResult<std::optional<Value>> take_named_func(Args& args, std::string_view name);
// The first positional argument cast to a function; missing: the
// missing-argument error for `name`.
SourceResult<Value> take_positional_func(Args& args, std::string_view name);
// An integer above zero: "number must be positive" otherwise.
HintedResult<int64_t> value_to_positive_int(const Value& v);
SourceResult<int64_t> take_positional_positive_int(Args& args, std::string_view name);

// Calls `func` with two positional arguments in order; the list and both
// arguments carry the function value's span.
SourceResult<Value> call_func_with_two_values(const Value& func, EngineContext& engine,
                                              CallContext& context, Value first, Value second);

// ---- Indices ----

// "array index out of bounds (index: i, len: n)", the index as given.
Str array_index_error(int64_t index, uint64_t len);
// The same followed by " and no default value was specified".
Str array_index_no_default_error(int64_t index, uint64_t len);

// The position of `index` (negative counts from the end) when it is below
// `len`, or at most `len` with `allow_end`; nothing otherwise.
std::optional<size_t> resolve_array_index(int64_t index, size_t len, bool allow_end);

// Inserts before the position of `index` (the length appends; -1 inserts
// before the last item). Out of range: the value is dropped and the error
// is array_index_error.
support::Result<void, Str> array_insert(EcoVec<Value>& items, int64_t index, Value value);
// Removes the item at `index` and returns it. Out of range: the default
// when given (the array unchanged), else array_index_no_default_error.
support::Result<Value, Str> array_remove(EcoVec<Value>& items, int64_t index,
                                         std::optional<Value> fallback);

// ---- The type ----

const FunctionRecord* array_type_constructor();
const Scope* array_type_scope();
// `range`, which the global scope binds too.
const FunctionRecord& array_range();

}  // namespace orvel::library
