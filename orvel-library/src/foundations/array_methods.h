// The records of the array type's methods, defined by theme across the
// array_*.cpp files and bound in order by array_type_scope.
#pragma once

#include <cstdint>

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

// The parameter list's entry of a parameter that another one's take has
// already taken: it describes, and takes nothing.
template <class Describe>
struct DescribedParam {
  using Out = bool;
  std::string_view name;
  std::string_view docs;
  SourceResult<bool> take(Args&) const { return true; }
  void describe(ParamInfo& p) const { Describe::describe(p); }
};

// A positional parameter of any value, required.
struct AnyPositional {
  using Out = Value;
  std::string_view name;
  std::string_view docs;
  SourceResult<Value> take(Args& args) const {
    auto taken = args.take_positional_value();
    if (!taken) return support::err(args.missing_argument_error(name));
    return std::move(taken->value);
  }
  void describe(ParamInfo& p) const {
    p.input = CastInfo::any();
    p.positional = p.required = true;
  }
};

// A positional function parameter, required.
struct FuncPositional {
  using Out = Value;
  std::string_view name;
  std::string_view docs;
  SourceResult<Value> take(Args& args) const { return take_positional_func(args, name); }
  void describe(ParamInfo& p) const {
    p.input = CastInfo::of(ValueKind::Func);
    p.positional = p.required = true;
  }
};

// A named function parameter without default.
struct FuncNamed {
  using Out = std::optional<Value>;
  std::string_view name;
  std::string_view docs;
  SourceResult<Out> take(Args& args) const { return take_named_func(args, name); }
  void describe(ParamInfo& p) const {
    p.input = CastInfo::of(ValueKind::Func);
    p.named = true;
  }
};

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

// The answer of a predicate as a boolean: anything else is the boolean cast
// error at the callback's span.
SourceResult<bool> predicate_answer(const Value& func, Value answer);

}  // namespace orvel::library
