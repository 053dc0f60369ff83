// The array methods that rebuild an array into another one: windows,
// chunks, intersperse, split, rev and flatten.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "foundations/array_methods.h"
#include "orvel-library/foundations/equal.h"

namespace orvel::library {

namespace {

// The items of [from, to): moved out of storage nobody else holds.
EcoVec<Value> take_range(EcoVec<Value>& items, bool unique, size_t from, size_t to) {
  // Needs from <= to <= the array's size, since the reserve would wrap on a reversed range. An
  // empty range gives an empty array.
  EcoVec<Value> out;
  out.reserve(to - from);
  // Moving leaves emptied values behind in the source, so a caller passing unique must not read
  // the same positions again. Chunks, split and intersperse keep to this by taking ranges that do
  // not overlap.
  if (unique) {
    std::span<Value> all = items.make_mut();
    for (size_t i = from; i < to; ++i) out.push_back(std::move(all[i]));
  } else {
    for (size_t i = from; i < to; ++i) out.push_back(items[i]);
  }
  return out;
}

struct PositiveIntParam {
  using Out = int64_t;
  std::string_view name;
  std::string_view docs;
  SourceResult<int64_t> take(Args& args) const { return take_positional_positive_int(args, name); }
  void describe(ParamInfo& p) const {
    p.input = CastInfo::of(ValueKind::Int);
    p.positional = p.required = true;
  }
};

// Windows overlap, so an item can belong to several of them and is copied into each, never moved.
// Size 2 over (1, 2, 3) gives ((1, 2), (2, 3)).
struct ArrayWindows {
  static constexpr NativeInfo info{
      .name = "windows",
      .title = "Windows",
      .docs = "Returns sliding windows of `window-size` elements over an array.\n\nIf the array "
              "length is less than `window-size`, this will return an empty array.",
      .qualified_name = "Array::windows",
  };
  static auto params() {
    return std::tuple{SelfArray{}, PositiveIntParam{"window-size", "How many elements each "
                                                                   "window will contain."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  static SourceResult<Value> call(Call& call, EcoVec<Value> self, int64_t window_size) {
    uint64_t n = static_cast<uint64_t>(window_size), len = self.size();
    // Has to come first: the subtraction len - n below is unsigned and would wrap for a window
    // larger than the array.
    if (len < n) return Value::array({});
    // Every window holds its own n items.
    unsigned __int128 total = static_cast<unsigned __int128>(len - n + 1) * n;
    // The cap applies to the items of all windows together: 10 items with size 3 make 8 windows
    // and 24 items. A long array with a window of half its length can pass the cap although both
    // numbers are modest.
    if (total > kMaxArrayResultItems)
      return support::err(error_at(call.span, Str(kResultTooLarge)));
    EcoVec<Value> out;
    out.reserve(static_cast<size_t>(len - n + 1));
    for (size_t k = 0; k + n <= len; ++k)
      out.push_back(Value::array(EcoVec<Value>(self.begin() + k, self.begin() + k + n)));
    return Value::array(std::move(out));
  }
};

// Walks the array in steps of the chunk size. Five items with size 2 give the ranges [0, 2), [2,
// 4) and [4, 5), and `exact` drops the last one. The loop relies on a chunk size above 0, as it
// would not advance otherwise.
struct ArrayChunks {
  static constexpr NativeInfo info{
      .name = "chunks",
      .title = "Chunks",
      .docs = "Splits an array into non-overlapping chunks, starting at the beginning, ending "
              "with a single remainder chunk.\n\nAll chunks but the last have `chunk-size` "
              "elements. If `exact` is set to `{true}`, the remainder is dropped if it contains "
              "less than `chunk-size` elements.",
      .qualified_name = "Array::chunks",
  };
  static auto params() {
    return std::tuple{
        SelfArray{},
        PositiveIntParam{"chunk-size", "How many elements each chunk may at most contain."},
        NamedOr<bool>{"exact", "Whether to keep the remainder if its size is less than "
                               "`chunk-size`.",
                      [] { return Value::boolean(false); }}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  static SourceResult<Value> call(Call&, EcoVec<Value> self, int64_t chunk_size, bool exact) {
    // Limits the size to what size_t can hold, so the conversion cannot cut a large 64-bit value
    // down to a small one.
    size_t n = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(chunk_size), SIZE_MAX));
    size_t len = self.size();
    bool unique = self.is_unique();
    EcoVec<Value> out;
    // Advances by no more than the items left, so a very large chunk size brings from exactly to
    // len without overflowing.
    for (size_t from = 0; from < len; from += std::min(n, len - from)) {
      size_t to = from + std::min(n, len - from);
      if (exact && to - from < n) break;
      out.push_back(Value::array(take_range(self, unique, from, to)));
    }
    return Value::array(std::move(out));
  }
};

struct ArrayIntersperse {
  static constexpr NativeInfo info{
      .name = "intersperse",
      .title = "Intersperse",
      .docs = "Returns an array with a copy of the separator value placed between adjacent "
              "elements.",
      .qualified_name = "Array::intersperse",
  };
  static auto params() {
    return std::tuple{SelfArray{}, AnyPositional{"separator", "The value that will be placed "
                                                              "between each adjacent element."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  static SourceResult<Value> call(Call&, EcoVec<Value> self, Value separator) {
    // With fewer than two items there is no gap to fill, so the array goes back unchanged. This
    // also keeps the reserve below from wrapping at size 0: n items need 2n - 1 places, such as 5
    // for 3.
    if (self.size() < 2) return Value::array(std::move(self));
    bool unique = self.is_unique();
    EcoVec<Value> out;
    out.reserve(2 * self.size() - 1);
    // Gives the loop an array of its own, so each item can be moved out of it whether or not self
    // was shared.
    EcoVec<Value> items = take_range(self, unique, 0, self.size());
    for (size_t i = 0; i < items.size(); ++i) {
      if (i > 0) out.push_back(separator);
      out.push_back(std::move(items.make_mut()[i]));
    }
    return Value::array(std::move(out));
  }
};

// Matching items are dropped and the runs between them kept, so k matches give k + 1 parts.
// Splitting (1, 0, 2, 0) at 0 gives ((1,), (2,), ()). An empty array gives one empty part.
struct ArraySplit {
  static constexpr NativeInfo info{
      .name = "split",
      .title = "Split",
      .docs = "Split the array at occurrences of the specified value.",
      .qualified_name = "Array::split",
  };
  static auto params() {
    return std::tuple{SelfArray{}, AnyPositional{"at", "The value to split at."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  static SourceResult<Value> call(Call&, EcoVec<Value> self, Value at) {
    bool unique = self.is_unique();
    EcoVec<Value> out;
    size_t from = 0;
    for (size_t i = 0; i < self.size(); ++i) {
      // Reads items that are still in place: the ranges moved out so far all end before i.
      if (!value_equal(self[i], at)) continue;
      out.push_back(Value::array(take_range(self, unique, from, i)));
      from = i + 1;
    }
    // The run after the last match is added even when it is empty, which is what keeps the number
    // of parts one above the number of matches.
    out.push_back(Value::array(take_range(self, unique, from, self.size())));
    return Value::array(std::move(out));
  }
};

struct ArrayRev {
  static constexpr NativeInfo info{
      .name = "rev",
      .title = "Reverse",
      .docs = "Return a new array with the same items, but in reverse order.",
      .qualified_name = "Array::rev",
  };
  static auto params() { return std::tuple{SelfArray{}}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  static SourceResult<Value> call(Call&, EcoVec<Value> self) {
    // make_mut gives storage that is safe to write: the array's own when nobody else holds it, a
    // private copy when it is shared. Other holders therefore keep the old order.
    std::span<Value> items = self.make_mut();
    std::reverse(items.begin(), items.end());
    return Value::array(std::move(self));
  }
};

// The number of items flatten gives, saturated just past the result cap.
// Arrays shared in several places are counted once each, so nesting that
// doubles at every level is counted in as many steps as it has arrays.
uint64_t flat_count(const EcoVec<Value>& root) {
  // One past the cap is enough to show that a result is too large. Since both sides of each
  // addition stay at or below this value, the sums cannot overflow.
  constexpr uint64_t kCap = kMaxArrayResultItems + 1;
  // Keyed by the address of an array's items, which shared arrays have in common. With a = (1, 1),
  // b = (a, a) and c = (b, b), the totals 2, 4 and 8 are each worked out once, and the second a
  // and second b are looked up.
  std::unordered_map<const Value*, uint64_t> counted;
  struct Frame {
    const EcoVec<Value>* items;
    size_t next;
    uint64_t sum;
  };
  std::vector<Frame> stack{{&root, 0, 0}};
  while (true) {
    Frame& top = stack.back();
    if (top.next < top.items->size()) {
      const Value& item = (*top.items)[top.next++];
      if (!item.is(ValueKind::Array)) {
        top.sum = std::min(top.sum + 1, kCap);
        continue;
      }
      auto known = counted.find(item.as_array().data());
      if (known != counted.end()) {
        top.sum = std::min(top.sum + known->second, kCap);
        continue;
      }
      // Growing the stack may move its frames, so top must not be used after this line; the loop
      // fetches it again.
      stack.push_back({&item.as_array(), 0, 0});
      continue;
    }
    uint64_t total = top.sum;
    // Recorded only once the array is fully counted, so a lookup never finds a partial sum. An
    // array without storage has no address to be known by and is left out.
    if (top.items->data()) counted.emplace(top.items->data(), total);
    stack.pop_back();
    if (stack.empty()) return total;
    stack.back().sum = std::min(stack.back().sum + total, kCap);
  }
}

struct ArrayFlatten {
  static constexpr NativeInfo info{
      .name = "flatten",
      .title = "Flatten",
      .docs = "Combine all nested arrays into a single flat one.",
      .qualified_name = "Array::flatten",
  };
  static auto params() { return std::tuple{SelfArray{}}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  static SourceResult<Value> call(Call& call, EcoVec<Value> self) {
    // Counted before anything is copied, so a result that is too large is refused early; the same
    // count then sizes the output exactly.
    uint64_t count = flat_count(self);
    if (count > kMaxArrayResultItems)
      return support::err(error_at(call.span, Str(kResultTooLarge)));
    // A depth-first walk on an explicit stack of (array, next index): the
    // nesting can be as deep as the document's loops go.
    struct Level {
      EcoVec<Value> items;
      size_t next;
    };
    std::vector<Level> stack;
    stack.push_back({std::move(self), 0});
    EcoVec<Value> out;
    out.reserve(static_cast<size_t>(count));
    while (!stack.empty()) {
      Level& top = stack.back();
      if (top.next == top.items.size()) {
        stack.pop_back();
        continue;
      }
      // The index moves on before a nested array is entered, so the walk resumes after that array
      // once its level is popped. (1, (2, (3,)), 4) comes out as 1, 2, 3, 4, and empty arrays add
      // nothing.
      const Value& item = top.items[top.next++];
      if (item.is(ValueKind::Array)) {
        // The inner array is held by a variable of its own before the push, since growing the
        // stack may move the level that top refers to.
        EcoVec<Value> inner = item.as_array();
        stack.push_back({std::move(inner), 0});
        continue;
      }
      out.push_back(item);
    }
    return Value::array(std::move(out));
  }
};

}  // namespace

const FunctionRecord& array_windows() { return native_record<ArrayWindows>(); }
const FunctionRecord& array_chunks() { return native_record<ArrayChunks>(); }
const FunctionRecord& array_intersperse() { return native_record<ArrayIntersperse>(); }
const FunctionRecord& array_split() { return native_record<ArraySplit>(); }
const FunctionRecord& array_rev() { return native_record<ArrayRev>(); }
const FunctionRecord& array_flatten() { return native_record<ArrayFlatten>(); }

}  // namespace orvel::library
