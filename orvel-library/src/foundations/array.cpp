/*
 * Supplies the shared groundwork of the array type: reading arguments, calling callbacks,
 * resolving indices, the constructor, and the table that binds method names to their records.
 * Script indices are signed and may count from the back, so they go through resolve_array_index
 * before they touch the storage. Helpers that know no span return plain or hinted errors, and a
 * caller that has one places them. The type's scope is put together on first use and shared from
 * then on.
 */
#include "orvel-library/foundations/array.h"

#include <string>

#include "foundations/array_methods.h"
#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/intake.h"

namespace orvel::library {

SourceResult<EcoVec<Value>> take_self_array(Args& args) {
  return args.expect<EcoVec<Value>>("self");
}

SourceResult<std::optional<Value>> take_named_func(Args& args, std::string_view name) {
  LW_TRY(auto f, args.take_named<FuncValue>(name));
  // A missing argument is a success holding an empty optional, which keeps it apart from an
  // argument that is present but not a function.
  if (!f) return std::optional<Value>();
  return std::optional<Value>(std::move(f->v));
}

SourceResult<Value> take_positional_func(Args& args, std::string_view name) {
  LW_TRY(FuncValue f, args.expect<FuncValue>(name));
  return std::move(f.v);
}

HintedResult<int64_t> value_to_positive_int(const Value& v) {
  // The kind is checked before as_int is used, and zero is refused along with negative numbers, so
  // the smallest result is 1.
  if (!v.is(ValueKind::Int))
    return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Int), v));
  if (v.as_int() <= 0) return support::err(hinted(Str("number must be positive")));
  return v.as_int();
}

SourceResult<int64_t> take_positional_positive_int(Args& args, std::string_view name) {
  // Taken together with its span, so that a wrong kind or a number that is not positive is
  // reported at the argument itself rather than at the call.
  auto taken = args.take_positional_value();
  if (!taken) return support::err(args.missing_argument_error(name));
  auto n = value_to_positive_int(taken->value);
  if (!n) return support::err(hinted_error_at(taken->span, std::move(n).error()));
  return *n;
}

SourceResult<Value> call_func_with_two_values(const Value& func, EngineContext& engine,
                                              CallContext& context, Value first, Value second) {
  // Neither value was written as an argument, so both borrow the function's span, as does the
  // list.
  SpanBits span = func.as_func().span;
  Args args(span, {});
  args.items.reserve(2);
  args.push_positional(std::move(first), span);
  args.push_positional(std::move(second), span);
  return call_func(func, engine, context, std::move(args));
}

// Checks what a predicate returned. There is no conversion to a truth value: 0 or none is an error
// at the function's span.
SourceResult<bool> predicate_answer(const Value& func, Value answer) {
  if (answer.is(ValueKind::Bool)) return answer.as_bool();
  return support::err(hinted_error_at(func.as_func().span,
                                      cast_mismatch_error(CastInfo::of(ValueKind::Bool), answer)));
}

Str array_index_error(int64_t index, uint64_t len) {
  return "array index out of bounds (index: " + std::to_string(index) +
         ", len: " + std::to_string(len) + ")";
}

Str array_index_no_default_error(int64_t index, uint64_t len) {
  return "array index out of bounds (index: " + std::to_string(index) +
         ", len: " + std::to_string(len) + ") and no default value was specified";
}

// Turns a signed index into an offset, or nothing when it is out of range. For length 3: 2 gives
// 2, -1 gives 2, -3 gives 0 and -4 gives nothing. The offset 3 itself passes only with
// `allow_end`, for callers that mean a gap between items and not an item.
std::optional<size_t> resolve_array_index(int64_t index, size_t len, bool allow_end) {
  if (index >= 0) {
    uint64_t at = static_cast<uint64_t>(index);
    if (at < len || (allow_end && at == len)) return static_cast<size_t>(at);
    return std::nullopt;
  }
  // -index as unsigned: exact even for the most negative integer.
  uint64_t back = 0 - static_cast<uint64_t>(index);
  // `back` is at least 1, so an empty array turns down every negative index; `back` equal to the
  // length is the first item.
  if (back > len) return std::nullopt;
  return static_cast<size_t>(len - back);
}

support::Result<void, Str> array_insert(EcoVec<Value>& items, int64_t index, Value value) {
  // The end is allowed, so inserting at the length appends. A negative index inserts before the
  // item it names: -1 on (1, 2, 3) puts the value between 2 and 3.
  auto at = resolve_array_index(index, items.size(), true);
  if (!at) return support::err(array_index_error(index, items.size()));
  items.insert(*at, std::move(value));
  return {};
}

support::Result<Value, Str> array_remove(EcoVec<Value>& items, int64_t index,
                                         std::optional<Value> fallback) {
  // The end is not allowed, since no item lies there. When the index is out of range the array
  // stays unchanged and the fallback, if given, is the result.
  auto at = resolve_array_index(index, items.size(), false);
  if (at) return items.remove(*at);
  if (fallback) return std::move(*fallback);
  return support::err(array_index_no_default_error(index, items.size()));
}

namespace {

// Names the kinds that convert_to_array handles; the two have to change together, as this list
// also words the error for other kinds.
CastInfo array_value_input() {
  return CastInfo::of(ValueKind::Array) + CastInfo::of(ValueKind::Bytes) +
         CastInfo::of(ValueKind::Version);
}

HintedResult<Value> convert_to_array(Value v, SpanBits) {
  switch (v.kind()) {
    case ValueKind::Array:
      return v;
    case ValueKind::Bytes: {
      EcoVec<Value> out;
      std::span<const uint8_t> b = bytes_view(v);
      out.reserve(b.size());
      // Each byte becomes an integer from 0 to 255, so a buffer of two bytes gives an array of two
      // items.
      for (uint8_t byte : b) out.push_back(Value::integer(byte));
      return Value::array(std::move(out));
    }
    case ValueKind::Version: {
      EcoVec<Value> out;
      out.reserve(v.as_version().size());
      for (uint32_t c : v.as_version()) out.push_back(Value::integer(c));
      return Value::array(std::move(out));
    }
    default:
      return support::err(cast_mismatch_error(array_value_input(), v));
  }
}

struct ArrayConstruct {
  static constexpr NativeInfo info{
      .name = "array",
      .title = "Construct",
      .docs = "Converts a value to an array.\n\nNote that this function is only intended for "
              "conversion of a collection-like value to an array, not for creation of an array "
              "from individual items. Use the array syntax `(1, 2, 3)` (or `(1,)` for a "
              "single-element array) instead.",
      .qualified_name = "Array::construct",
  };
  static auto params() {
    return std::tuple{ConvertedPositional<Value, convert_to_array, array_value_input>{
        "value", "The value that should be converted to an array."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  // The parameter's converter, convert_to_array, has already done the work or failed by the time
  // this runs.
  static SourceResult<Value> call(Call&, Value array) { return array; }
};

}  // namespace

const FunctionRecord* array_type_constructor() { return &native_record<ArrayConstruct>(); }

const Scope* array_type_scope() {
  static const Scope* scope = [] {
    auto* s = new Scope();
    // The table holds functions that return records, so each record is fetched in the loop below,
    // when the scope is first built. Several of the names differ from their function, such as
    // `to-dict`.
    const std::pair<std::string_view, const FunctionRecord& (*)()> methods[] = {
        {"len", array_len},
        {"first", array_first},
        {"last", array_last},
        {"at", array_at},
        {"push", array_push},
        {"pop", array_pop},
        {"insert", array_insert_record},
        {"remove", array_remove_record},
        {"slice", array_slice},
        {"contains", array_contains},
        {"find", array_find},
        {"position", array_position},
        {"range", array_range},
        {"filter", array_filter},
        {"map", array_map},
        {"enumerate", array_enumerate},
        {"zip", array_zip},
        {"fold", array_fold},
        {"sum", array_sum},
        {"product", array_product},
        {"any", array_any},
        {"all", array_all},
        {"flatten", array_flatten},
        {"rev", array_rev},
        {"split", array_split},
        {"join", array_join},
        {"intersperse", array_intersperse},
        {"chunks", array_chunks},
        {"windows", array_windows},
        {"sorted", array_sorted},
        {"dedup", array_dedup},
        {"to-dict", array_to_dict},
        {"reduce", array_reduce},
    };
    for (const auto& [name, record] : methods) define_native(*s, name, record());
    return s;
  }();
  return scope;
}

}  // namespace orvel::library
