// The records of the array type's methods, defined by theme across the
// array_*.cpp files and bound in order by array_type_scope.
#pragma once

#include <cstdint>

#include "foundations/method_params.h"
#include "orvel-library/foundations/array.h"

namespace orvel::library {

// Refused result sizes: a larger array would only exhaust memory.
inline constexpr uint64_t kMaxArrayResultItems = uint64_t{1} << 26;
inline constexpr std::string_view kResultTooLarge = "the result is too large";

// Access (array_access.cpp).
const FunctionRecord& array_len();
const FunctionRecord& array_first();
const FunctionRecord& array_last();
const FunctionRecord& array_at();
const FunctionRecord& array_push();
const FunctionRecord& array_pop();
const FunctionRecord& array_insert_record();
const FunctionRecord& array_remove_record();
const FunctionRecord& array_slice();
const FunctionRecord& array_contains();
// Iteration (array_iteration.cpp).
const FunctionRecord& array_find();
const FunctionRecord& array_position();
const FunctionRecord& array_filter();
const FunctionRecord& array_map();
const FunctionRecord& array_enumerate();
const FunctionRecord& array_zip();
const FunctionRecord& array_fold();
// Predicates (array_iteration.cpp).
const FunctionRecord& array_any();
const FunctionRecord& array_all();
// Folds through the value operations (array_operators.cpp).
const FunctionRecord& array_sum();
const FunctionRecord& array_product();
const FunctionRecord& array_join();
// Restructuring (array_restructure.cpp).
const FunctionRecord& array_flatten();
const FunctionRecord& array_rev();
const FunctionRecord& array_split();
const FunctionRecord& array_intersperse();
const FunctionRecord& array_chunks();
const FunctionRecord& array_windows();
// Sorting and reshaping (array_sorted.cpp).
const FunctionRecord& array_sorted();
const FunctionRecord& array_dedup();
const FunctionRecord& array_to_dict();
const FunctionRecord& array_reduce();

// The receiver as its items.
struct SelfArray {
  using Out = EcoVec<Value>;
  std::string_view name = "self";
  std::string_view docs = "";
  SourceResult<Out> take(Args& args) const { return take_self_array(args); }
  void describe(ParamInfo& p) const {
    p.input = CastInfo::of(ValueKind::Array);
    p.positional = p.required = true;
  }
};

// Item i, moved out of an array nobody else holds, copied otherwise.
inline Value visit(EcoVec<Value>& items, size_t i, bool unique) {
  if (unique) return std::move(items.make_mut()[i]);
  return items[i];
}

// The answer of a predicate as a boolean: anything else is the boolean cast
// error at the callback's span.
SourceResult<bool> predicate_answer(const Value& func, Value answer);

}  // namespace orvel::library
