// The array methods that read and change items by position.
#include <string>

#include "foundations/array_methods.h"
#include "foundations/receiver_in_place.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/intake.h"

namespace orvel::library {

namespace {

// Shared by first, last and pop, so that the three fail with the same text.
constexpr std::string_view kEmpty = "array is empty";

struct ArrayLen {
  static constexpr NativeInfo info{
      .name = "len",
      .title = "Length",
      .docs = "The number of values in the array.",
      .qualified_name = "Array::len",
  };
  static auto params() { return std::tuple{SelfArray{}}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Int); }
  static SourceResult<Value> call(Call&, EcoVec<Value> self) {
    // The size is unsigned while script integers are signed 64-bit, hence the cast.
    return Value::integer(static_cast<int64_t>(self.size()));
  }
};

// first and last differ in their texts and the end they read.
template <bool kFirst>
struct ArrayEnd {
  static constexpr NativeInfo info{
      .name = kFirst ? "first" : "last",
      .title = kFirst ? "First" : "Last",
      .docs = kFirst ? "Returns the first item in the array. May be used on the left-hand side "
                       "of an assignment. Fails with an error if the array is empty."
                     : "Returns the last item in the array. May be used on the left-hand side "
                       "of an assignment. Fails with an error if the array is empty.",
      .qualified_name = kFirst ? "Array::first" : "Array::last",
  };
  static auto params() {
    return std::tuple{SelfArray{},
                      Named<Value>{"default", "A default value to return if the array is empty."}};
  }
  static CastInfo returns() { return CastInfo::any(); }
  static SourceResult<Value> call(Call& call, EcoVec<Value> self, std::optional<Value> fallback) {
    // The emptiness test has to come first, as front and back need an item to read. The end is
    // fixed at compile time by `kFirst`.
    if (!self.empty()) return kFirst ? self.front() : self.back();
    // Reached for an empty array alone; an array that has items ignores the default.
    if (fallback) return std::move(*fallback);
    return support::err(error_at(call.span, Str(kEmpty)));
  }
};

struct ArrayAt {
  static constexpr NativeInfo info{
      .name = "at",
      .title = "At",
      .docs = "Returns the item at the specified index in the array. May be used on the "
              "left-hand side of an assignment. Returns the default value if the index is out "
              "of bounds or fails with an error if no default value was specified.",
      .qualified_name = "Array::at",
  };
  static auto params() {
    return std::tuple{
        SelfArray{},
        Positional<int64_t>{"index",
                            "The index at which to retrieve the item. If negative, indexes from\n"
                            "the back."},
        Named<Value>{"default", "A default value to return if the index is out of bounds."}};
  }
  static CastInfo returns() { return CastInfo::any(); }
  static SourceResult<Value> call(Call& call, EcoVec<Value> self, int64_t index,
                                  std::optional<Value> fallback) {
    // Index 0 of an empty array is already out of range, so there is no separate test for
    // emptiness. For (1, 2, 3), -1 reads the 3.
    if (auto at = resolve_array_index(index, self.size(), false)) return self[*at];
    if (fallback) return std::move(*fallback);
    // The text mentions the missing default, unlike array_index_error, since passing one would
    // have avoided the failure.
    return support::err(error_at(call.span, array_index_no_default_error(index, self.size())));
  }
};

struct ArrayPush {
  static constexpr NativeInfo info{
      .name = "push",
      .title = "Push",
      .docs = "Adds a value to the end of the array.",
      .qualified_name = "Array::push",
  };
  static auto params() {
    return std::tuple{SelfArray{},
                      AnyPositional{"value", "The value to insert at the end of the array."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::None); }
  // On a copy of the receiver: only the evaluator changes a variable.
  static SourceResult<Value> call(Call&, EcoVec<Value> self, Value value) {
    self.push_back(std::move(value));
    return Value::none();
  }
};

struct ArrayPop {
  static constexpr NativeInfo info{
      .name = "pop",
      .title = "Pop",
      .docs = "Removes the last item from the array and returns it. Fails with an error if the "
              "array is empty.",
      .qualified_name = "Array::pop",
  };
  static auto params() { return std::tuple{SelfArray{}}; }
  static CastInfo returns() { return CastInfo::any(); }
  static SourceResult<Value> call(Call& call, EcoVec<Value> self) {
    // Guards pop_back, which needs an item to remove. There is no default to fall back on here,
    // unlike in first and last.
    if (self.empty()) return support::err(error_at(call.span, Str(kEmpty)));
    return self.pop_back();
  }
};

struct ArrayInsert {
  static constexpr NativeInfo info{
      .name = "insert",
      .title = "Insert",
      .docs = "Inserts a value into the array at the specified index, shifting all subsequent "
              "elements to the right. Fails with an error if the index is out of bounds.\n\n"
              "To replace an element of an array, use `at`.",
      .qualified_name = "Array::insert",
  };
  static auto params() {
    return std::tuple{
        SelfArray{},
        Positional<int64_t>{"index", "The index at which to insert the item. If negative, "
                                     "indexes from\nthe back."},
        AnyPositional{"value", "The value to insert into the array."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::None); }
  static SourceResult<Value> call(Call& call, EcoVec<Value> self, int64_t index, Value value) {
    // Works on the by-value parameter, so the receiver's variable is not changed here; what the
    // call adds is the check of the index. The length itself is a valid index and appends.
    auto done = array_insert(self, index, std::move(value));
    if (!done) return support::err(error_at(call.span, std::move(done).error()));
    return Value::none();
  }
};

struct ArrayRemove {
  static constexpr NativeInfo info{
      .name = "remove",
      .title = "Remove",
      .docs = "Removes the value at the specified index from the array and return it.",
      .qualified_name = "Array::remove",
  };
  static auto params() {
    return std::tuple{
        SelfArray{},
        Positional<int64_t>{"index", "The index at which to remove the item. If negative, "
                                     "indexes from\nthe back."},
        Named<Value>{"default", "A default value to return if the index is out of bounds."}};
  }
  static CastInfo returns() { return CastInfo::any(); }
  static SourceResult<Value> call(Call& call, EcoVec<Value> self, int64_t index,
                                  std::optional<Value> fallback) {
    // The fallback is handed on, so the result holds either the removed item or the default, and
    // the error arises only when the index is out of range and no default was given.
    auto removed = array_remove(self, index, std::move(fallback));
    if (!removed) return support::err(error_at(call.span, std::move(removed).error()));
    return std::move(*removed);
  }
};

struct ArraySlice {
  static constexpr NativeInfo info{
      .name = "slice",
      .title = "Slice",
      .docs = "Extracts a subslice of the array. Fails with an error if the start or end index "
              "is out of bounds.",
      .qualified_name = "Array::slice",
  };
  static auto params() {
    return std::tuple{
        SelfArray{},
        Positional<int64_t>{"start",
                            "The start index (inclusive). If negative, indexes from the back."},
        IntOrNonePositional{"end",
                 "The end index (exclusive). If omitted, the whole slice until the end\nof the "
                 "array is extracted. If negative, indexes from the back."},
        Named<int64_t>{"count",
                       "The number of items to extract. This is equivalent to passing\n`start + "
                       "count` as the `end` position. Mutually exclusive with\n`end`."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  static SourceResult<Value> call(Call& call, EcoVec<Value> self, int64_t start,
                                  std::optional<int64_t> end, std::optional<int64_t> count) {
    // Checked before the indices, so giving both is an error even when they describe the same
    // range.
    if (end && count)
      return support::err(error_at(call.span, "`end` and `count` are mutually exclusive"));
    size_t len = self.size();
    // A start equal to the length is legal and gives an empty slice: slice(3) on three items is
    // (), while slice(4) fails.
    auto from = resolve_array_index(start, len, true);
    if (!from) return support::err(error_at(call.span, array_index_error(start, len)));
    // Without `end` or `count` the slice runs to the length, which the check below accepts because
    // it allows the end.
    int64_t end_index = static_cast<int64_t>(len);
    if (end) {
      end_index = *end;
    } else if (count) {
      // Counts from the resolved start, not the one passed in: on five items, start -2 becomes 3,
      // and a count of 2 ends at 5. Adding to -2 directly would give 0, the front of the array.
      end_index = saturating_end(static_cast<int64_t>(*from), *count);
    }
    // Explicit and computed ends pass the same check. A range that runs past the end is not
    // clamped: on five items, start 3 with count 4 asks for the end 7 and fails.
    auto to = resolve_array_index(end_index, len, true);
    if (!to) return support::err(error_at(call.span, array_index_error(end_index, len)));
    // Bounds that meet or cross give an empty array and no error, as with slice(3, 1). This also
    // keeps the iterator pair below in order.
    if (*to <= *from) return Value::array({});
    // The slice is the whole array, so the list is passed on instead of being built anew item by
    // item.
    if (*from == 0 && *to == len) return Value::array(std::move(self));
    return Value::array(EcoVec<Value>(self.begin() + *from, self.begin() + *to));
  }
};

struct ArrayContains {
  static constexpr NativeInfo info{
      .name = "contains",
      .title = "Contains",
      .docs = "Whether the array contains the specified value.\n\nThis method also has "
              "dedicated syntax: You can write `{2 in (1, 2, 3)}` instead of "
              "`{(1, 2, 3).contains(2)}`.",
      .qualified_name = "Array::contains",
  };
  static auto params() {
    return std::tuple{SelfArray{}, AnyPositional{"value", "The value to search for."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Bool); }
  static SourceResult<Value> call(Call&, EcoVec<Value> self, Value value) {
    // Scans from the front and stops at the first equal item; an empty array gives false. Equality
    // is that of value_equal, not of identity.
    for (const Value& item : self)
      if (value_equal(item, value)) return Value::boolean(true);
    return Value::boolean(false);
  }
};

}  // namespace

const FunctionRecord& array_len() { return native_record<ArrayLen>(); }
// Both ends come from one template, and the flag gives each its own type and so its own record.
const FunctionRecord& array_first() { return native_record<ArrayEnd<true>>(); }
const FunctionRecord& array_last() { return native_record<ArrayEnd<false>>(); }
const FunctionRecord& array_at() { return native_record<ArrayAt>(); }
const FunctionRecord& array_push() { return native_record<ArrayPush>(); }
const FunctionRecord& array_pop() { return native_record<ArrayPop>(); }
// The `_record` suffix on this function and the next keeps them apart from array_insert and
// array_remove, the helpers that change a list directly.
const FunctionRecord& array_insert_record() { return native_record<ArrayInsert>(); }
const FunctionRecord& array_remove_record() { return native_record<ArrayRemove>(); }
const FunctionRecord& array_slice() { return native_record<ArraySlice>(); }
const FunctionRecord& array_contains() { return native_record<ArrayContains>(); }

// Answers `len` from a borrowed receiver, without first placing it in an argument list.
SourceResult<Value> array_len_lent(const Value& func, const Value& receiver,
                                   SpanBits receiver_span, EngineContext& engine,
                                   CallContext& context, Args& rest) {
  // Surplus arguments or another kind of receiver go the ordinary way, which deals with them as
  // any other call would.
  if (!rest.items.empty() || !receiver.is(ValueKind::Array))
    return call_method_copying_receiver(func, receiver, receiver_span, engine, context, rest);
  return Value::integer(static_cast<int64_t>(receiver.as_array().size()));
}

namespace {

// Finds the item for the plain form of `at`, with an array and one positional integer. Null does
// not mean failure, just that the ordinary call has to decide. The pointer leads into the
// receiver, which must stay alive and unchanged while it is used.
const Value* array_item_for_lent(const Value& receiver, const Args& rest) {
  // Two arguments may include a `default`, which the shortcut does not handle.
  if (rest.items.size() != 1 || !receiver.is(ValueKind::Array)) return nullptr;
  const Arg& index = rest.items[0];
  // A lone named argument, as in at(default: 0), is no index, and a value of another kind is left
  // for the ordinary call to judge.
  if (!index.positional() || !index.value.is(ValueKind::Int)) return nullptr;
  const EcoVec<Value>& items = receiver.as_array();
  // The same resolution as in ArrayAt, so both ways agree on negative indices. An index out of
  // range gives null, and the ordinary call then words the error.
  std::optional<size_t> at = resolve_array_index(index.value.as_int(), items.size(), false);
  return at ? &items[*at] : nullptr;
}

}  // namespace

SourceResult<Value> array_at_lent(const Value& func, const Value& receiver, SpanBits receiver_span,
                                  EngineContext& engine, CallContext& context, Args& rest) {
  // The lookup reads `rest` without taking anything from it, so the fallback below still gets the
  // full argument list.
  const Value* item = array_item_for_lent(receiver, rest);
  if (!item)
    return call_method_copying_receiver(func, receiver, receiver_span, engine, context, rest);
  // The index goes first (the item lies in the receiver, not in the list),
  // so the item is copied straight into the caller's slot.
  rest.items.clear();
  return *item;
}

}  // namespace orvel::library
