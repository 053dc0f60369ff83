// The array methods sorted, dedup, to-dict and reduce, and the two is-less
// tests of sorting with their one error slot.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundations/array_methods.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/ordering.h"
#include "orvel-library/foundations/sort.h"

namespace orvel::library {

namespace {

// One call of sorted: its functions, where it was called, and the first
// error any test ran into. The sort runs to its end regardless, and the
// error then replaces the result.
struct SortState {
  const std::optional<Value>& key;
  const std::optional<Value>& by;
  Call& call;
  std::optional<DiagList> error;

  void record(DiagList e) {
    if (!error) error = std::move(e);
  }

  SourceResult<Value> key_of(const Value& v) const {
    return call_func_with_value(*key, call.engine, call.context, v);
  }

  // Without `by`: the keys (or the items) ordered by compare_values.
  bool sort_key_is_less(const Value& x, const Value& y) {
    std::optional<Ordering> order;
    if (key) {
      auto kx = key_of(x);
      if (!kx) return record(std::move(kx).error()), false;
      auto ky = key_of(y);
      if (!ky) return record(std::move(ky).error()), false;
      order = compare_or_record(*kx, *ky);
    } else {
      order = compare_or_record(x, y);
    }
    return order == Ordering::Less;
  }

  std::optional<Ordering> compare_or_record(const Value& a, const Value& b) {
    auto o = compare_values(a, b);
    if (o) return *o;
    if (!error) {
      Diagnostic d;
      d.span = call.span;
      d.message = std::move(o).error();
      Str hint = key ? "consider defining the comparison with `by` or choosing a different `key`"
                     : "consider choosing a `key` or defining the comparison with `by`";
      DiagList list;
      list.push_back(add_hints_to_diagnostic(std::move(d), {std::move(hint)}));
      error = std::move(list);
    }
    return std::nullopt;
  }

  // Whether `by` keeps x before y, both given in input order: the keys of
  // the two when a key function is given, then `by` on them.
  SourceResult<bool> call_by_comparison(const Value& x, const Value& y) const {
    if (!key) return by_answer(x, y);
    LW_TRY(Value kx, key_of(x));
    LW_TRY(Value ky, key_of(y));
    return by_answer(std::move(kx), std::move(ky));
  }

  SourceResult<bool> by_answer(Value a, Value b) const {
    LW_TRY(Value answer,
           call_func_with_two_values(*by, call.engine, call.context, std::move(a), std::move(b)));
    if (answer.is(ValueKind::Bool)) return answer.as_bool();
    return support::err(error_at(call.span, "expected boolean from `by` function, got " +
                                                std::string(type_of_value(answer).long_name())));
  }

  // With `by`: the function always sees the earlier item first, so that
  // true for equal items keeps them in order.
  bool by_order_is_less(const std::pair<size_t, Value>& x, const std::pair<size_t, Value>& y) {
    if (x.first == y.first) return false;
    bool forward = x.first < y.first;
    auto kept = forward ? call_by_comparison(x.second, y.second)
                        : call_by_comparison(y.second, x.second);
    if (!kept) return record(std::move(kept).error()), false;
    return forward ? *kept : !*kept;
  }
};

// The first eight bytes of a text as one number whose order is the bytes'
// order, zero-padded: texts whose numbers differ are ordered as their bytes
// are, so only texts sharing their first eight bytes compare the rest.
uint64_t leading_bytes(std::string_view text) {
  uint64_t word = 0;
  std::memcpy(&word, text.data(), std::min(text.size(), sizeof word));
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

// The array sorted when all its items are integers or all are strings,
// whose order is a plain total order that cannot fail: no comparison needs
// the generic path then. Nothing for any other array.
std::optional<EcoVec<Value>> sorted_plain_items(EcoVec<Value>& self) {
  if (self.empty()) return std::nullopt;
  ValueKind kind = self[0].kind();
  if (kind != ValueKind::Int && kind != ValueKind::Str) return std::nullopt;
  for (const Value& v : self)
    if (v.kind() != kind) return std::nullopt;
  if (kind == ValueKind::Int) {
    // Equal integers are indistinguishable, so the numbers alone are sorted.
    std::vector<int64_t> numbers;
    numbers.reserve(self.size());
    for (const Value& v : self) numbers.push_back(v.as_int());
    stable_sort_by(std::span(numbers), [](int64_t x, int64_t y) { return x < y; });
    if (self.is_unique()) {
      std::span<Value> items = self.make_mut();
      for (size_t i = 0; i < items.size(); ++i) items[i] = Value::integer(numbers[i]);
      return std::move(self);
    }
    // A shared array is not copied only to be overwritten: the numbers
    // make a fresh one.
    EcoVec<Value> out;
    out.append_made(numbers.size(), [&](size_t i) { return Value::integer(numbers[i]); });
    return out;
  }
  // Byte order over UTF-8 is code point order, as in compare_values. The
  // sort moves (leading bytes, index) pairs; the texts are read again only
  // for pairs whose leading bytes are equal.
  struct Keyed {
    uint64_t lead = 0;
    size_t index = 0;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(self.size());
  for (size_t i = 0; i < self.size(); ++i)
    keyed.push_back(Keyed{leading_bytes(self[i].as_str().view()), i});
  stable_sort_by(std::span(keyed), [&](const Keyed& x, const Keyed& y) {
    if (x.lead != y.lead) return x.lead < y.lead;
    return self[x.index].as_str().view() < self[y.index].as_str().view();
  });
  EcoVec<Value> out;
  out.reserve(keyed.size());
  // Moved when no one else holds the items, else copied.
  if (self.is_unique()) {
    std::span<Value> items = self.make_mut();
    for (const Keyed& k : keyed) out.push_back(std::move(items[k.index]));
  } else {
    for (const Keyed& k : keyed) out.push_back(self[k.index]);
  }
  return out;
}

struct ArraySorted {
  static constexpr NativeInfo info{
      .name = "sorted",
      .title = "Sorted",
      .docs = "Return a sorted version of this array, optionally by a given key function. The "
              "sorting algorithm used is stable.\n\nReturns an error if two values could not be "
              "compared or if the key or comparison function (if given) yields an error.",
      .qualified_name = "Array::sorted",
  };
  static auto params() {
    return std::tuple{
        SelfArray{},
        FuncNamed{"key", "If given, applies this function to each element in the array to "
                         "determine the keys to sort by."},
        FuncNamed{"by",
                  "If given, uses this function to compare elements in the array.\n\nThis "
                  "function should return a boolean: `{true}` indicates that the elements are in "
                  "order, while `{false}` indicates that they should be swapped. To keep the "
                  "sort stable, if the two elements are equal, the function should return "
                  "`{true}`.\n\nIf this function does not order the elements properly (e.g., by "
                  "returning `{false}` for both `{(x, y)}` and `{(y, x)}`, or for `{(x, x)}`), "
                  "the resulting array will be in unspecified order.\n\nWhen used together with "
                  "`key`, `by` will be passed the keys instead of the elements."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  static SourceResult<Value> call(Call& call, EcoVec<Value> self, std::optional<Value> key,
                                  std::optional<Value> by) {
    SortState state{key, by, call, std::nullopt};
    if (!by) {
      if (!key) {
        if (auto plain = sorted_plain_items(self)) return Value::array(std::move(*plain));
      }
      stable_sort_by(self.make_mut(),
                     [&](const Value& x, const Value& y) { return state.sort_key_is_less(x, y); });
      if (state.error) return support::err(std::move(*state.error));
      return Value::array(std::move(self));
    }
    bool unique = self.is_unique();
    std::vector<std::pair<size_t, Value>> pairs;
    pairs.reserve(self.size());
    for (size_t i = 0; i < self.size(); ++i)
      pairs.emplace_back(i, unique ? std::move(self.make_mut()[i]) : self[i]);
    stable_sort_by(std::span(pairs), [&](const auto& x, const auto& y) {
      return state.by_order_is_less(x, y);
    });
    if (state.error) return support::err(std::move(*state.error));
    EcoVec<Value> out;
    out.reserve(pairs.size());
    for (auto& p : pairs) out.push_back(std::move(p.second));
    return Value::array(std::move(out));
  }
};

struct ArrayDedup {
  static constexpr NativeInfo info{
      .name = "dedup",
      .title = "Deduplicate",
      .docs = "Deduplicates all items in the array.\n\nReturns a new array with all duplicate "
              "items removed. Only the first element of each duplicate is kept.",
      .qualified_name = "Array::dedup",
  };
  static auto params() {
    return std::tuple{
        SelfArray{},
        FuncNamed{"key", "If given, applies this function to each element in the array to "
                         "determine the keys to deduplicate by.\n\n```example\n#(\"apple\", "
                         "\"banana\", \"avocado\").dedup(key: s => s.first())\n```"}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  static SourceResult<Value> call(Call& call, EcoVec<Value> self, std::optional<Value> key) {
    auto key_of = [&](const Value& v) -> SourceResult<Value> {
      if (!key) return v;
      return call_func_with_value(*key, call.engine, call.context, v);
    };
    EcoVec<Value> out;
    for (const Value& x : self) {
      LW_TRY(Value kx, key_of(x));
      bool seen = false;
      // The kept items' keys are asked again each time, as a key function
      // may count its calls.
      for (const Value& y : out) {
        LW_TRY(Value ky, key_of(y));
        if (value_equal(ky, kx)) {
          seen = true;
          break;
        }
      }
      if (!seen) out.push_back(x);
    }
    return Value::array(std::move(out));
  }
};

struct ArrayToDict {
  static constexpr NativeInfo info{
      .name = "to-dict",
      .title = "To Dict",
      .docs = "Converts an array of pairs into a dictionary. The first value of each pair is "
              "the key, the second the value.\n\nIf the same key occurs multiple times, the "
              "last value is selected.",
      .qualified_name = "Array::to_dict",
  };
  static auto params() { return std::tuple{SelfArray{}}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Dict); }
  static SourceResult<Value> call(Call& call, EcoVec<Value> self) {
    OrderedMap<Value> map;
    auto fail = [&](std::string message) {
      return support::err(error_at(call.span, Str(message)));
    };
    for (const Value& item : self) {
      if (!item.is(ValueKind::Array))
        return fail("expected (str, any) pairs, found " +
                    std::string(type_of_value(item).long_name()));
      const EcoVec<Value>& pair = item.as_array();
      if (pair.size() != 2)
        return fail("expected pairs of length 2, found length " + std::to_string(pair.size()));
      auto key = cast_value_to_str(pair[0]);
      if (!key)
        return fail("expected key of type str, found " +
                    std::string(type_of_value(pair[0]).long_name()));
      map.insert(std::move(*key), pair[1]);
    }
    return make_dict(std::move(map));
  }
};

struct ArrayReduce {
  static constexpr NativeInfo info{
      .name = "reduce",
      .title = "Reduce",
      .docs = "Reduces the elements to a single one, by repeatedly applying a reducing "
              "operation.\n\nIf the array is empty, returns `{none}`, otherwise, returns the "
              "result of the reduction.\n\nThe reducing function is a closure with two "
              "arguments: an \"accumulator\", and an element.",
      .qualified_name = "Array::reduce",
  };
  static auto params() {
    return std::tuple{SelfArray{},
                      FuncPositional{"reducer", "The reducing function. Must have two "
                                                "parameters: One for the accumulated value and "
                                                "one for an item."}};
  }
  static CastInfo returns() { return CastInfo::any(); }
  static SourceResult<Value> call(Call& call, EcoVec<Value> self, Value reducer) {
    if (self.empty()) return Value::none();
    bool unique = self.is_unique();
    auto item = [&](size_t i) { return unique ? std::move(self.make_mut()[i]) : self[i]; };
    Value acc = item(0);
    for (size_t i = 1; i < self.size(); ++i) {
      LW_TRY(acc, call_func_with_two_values(reducer, call.engine, call.context, std::move(acc),
                                            item(i)));
    }
    return acc;
  }
};

}  // namespace

const FunctionRecord& array_sorted() { return native_record<ArraySorted>(); }
const FunctionRecord& array_dedup() { return native_record<ArrayDedup>(); }
const FunctionRecord& array_to_dict() { return native_record<ArrayToDict>(); }
const FunctionRecord& array_reduce() { return native_record<ArrayReduce>(); }

}  // namespace orvel::library
