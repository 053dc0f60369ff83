// The array methods that walk the items calling a function, and range.
#include <string>

#include "foundations/array_methods.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/range_numbers.h"

namespace orvel::library {

namespace {

// Runs a user function on one value with the engine and context of the current call. The value is
// taken by value, so each caller decides whether its item is moved in, as map does in place, or
// copied, as filter and search do.
SourceResult<Value> call_with(Call& call, const Value& f, Value v) {
  return call_func_with_value(f, call.engine, call.context, std::move(v));
}

// Works from left to right: each answer of the folder is the accumulator of the next call. With
// init 0 and an adding folder, (1, 2, 3) takes the accumulator through 0, 1, 3 and 6. An empty
// array returns init without calling the folder, and the first error ends the walk.
struct ArrayFold {
  static constexpr NativeInfo info{
      .name = "fold",
      .title = "Fold",
      .docs = "Folds all items into a single value using an accumulator function.",
      .qualified_name = "Array::fold",
  };
  static auto params() {
    return std::tuple{SelfArray{}, AnyPositional{"init", "The initial value to start with."},
                      FuncPositional{"folder",
                                     "The folding function. Must have two parameters: One for "
                                     "the\naccumulated value and one for an item."}};
  }
  static CastInfo returns() { return CastInfo::any(); }
  static SourceResult<Value> call(Call& call, EcoVec<Value> self, Value init, Value folder) {
    // Asked once before the loop and reused for each visit. Items may be moved out only while self
    // is the sole holder of its storage; a shared array has to keep them for its other holders.
    bool unique = self.is_unique();
    Value acc = std::move(init);
    for (size_t i = 0; i < self.size(); ++i) {
      // The accumulator is moved into the call and refilled from the answer, so no second copy of
      // a growing value is held here while the folder runs.
      LW_TRY(acc, call_func_with_two_values(folder, call.engine, call.context, std::move(acc),
                                            visit(self, i, unique)));
    }
    return acc;
  }
};

// Has two paths with the same result: an array nobody else holds is rewritten in its own storage,
// a shared one is read into a new array. Both call the mapper in index order and keep the length,
// so an empty array maps to an empty one.
struct ArrayMap {
  static constexpr NativeInfo info{
      .name = "map",
      .title = "Map",
      .docs = "Produces a new array in which all items from the original one were transformed "
              "with the given function.",
      .qualified_name = "Array::map",
  };
  static auto params() {
    return std::tuple{SelfArray{},
                      FuncPositional{"mapper", "The function to apply to each item."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  static SourceResult<Value> call(Call& call, EcoVec<Value> self, Value mapper) {
    if (self.is_unique()) {
      // The answers replace the items in their own storage.
      std::span<Value> items = self.make_mut();
      for (Value& item : items) {
        // The slot is emptied into the call and filled again by the answer. If the mapper fails,
        // self is left half rewritten, which no one else can observe because this call is its only
        // holder.
        LW_TRY(item, call_with(call, mapper, std::move(item)));
      }
      return Value::array(std::move(self));
    }
    EcoVec<Value> out;
    out.reserve(self.size());
    for (const Value& item : self) {
      // The storage is shared on this path, so the mapper gets a copy and the original item stays
      // as it is.
      LW_TRY(Value mapped, call_with(call, mapper, item));
      out.push_back(std::move(mapped));
    }
    return Value::array(std::move(out));
  }
};

// Needs each item twice, first for the test and then for the result, so the decision is complete
// before the item may be moved out of self. Kept items stay in their original order.
struct ArrayFilter {
  static constexpr NativeInfo info{
      .name = "filter",
      .title = "Filter",
      .docs = "Produces a new array with only the items from the original one for which the "
              "given function returns true.",
      .qualified_name = "Array::filter",
  };
  static auto params() {
    return std::tuple{SelfArray{}, FuncPositional{"test", "The function to apply to each item. "
                                                          "Must return a boolean."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  static SourceResult<Value> call(Call& call, EcoVec<Value> self, Value test) {
    bool unique = self.is_unique();
    EcoVec<Value> out;
    for (size_t i = 0; i < self.size(); ++i) {
      // The test gets a copy because visit may move the same item into the result below. Moving it
      // here would leave an emptied value to be kept.
      LW_TRY(Value answer, call_with(call, test, self[i]));
      // There is no notion of a truthy value: an answer that is not a boolean ends the whole
      // filter with an error.
      LW_TRY(bool keep, predicate_answer(test, std::move(answer)));
      if (keep) out.push_back(visit(self, i, unique));
    }
    return Value::array(std::move(out));
  }
};

// The index of the first item the searcher accepts; nothing when none does.
SourceResult<std::optional<size_t>> search(Call& call, const EcoVec<Value>& items,
                                           const Value& searcher) {
  // Stops at the first accepted item, so the searcher is not called for later ones and cannot fail
  // on them. The items stay intact, which lets find read the match from the array afterwards.
  for (size_t i = 0; i < items.size(); ++i) {
    LW_TRY(Value answer, call_with(call, searcher, items[i]));
    LW_TRY(bool found, predicate_answer(searcher, std::move(answer)));
    if (found) return std::optional<size_t>(i);
  }
  return std::optional<size_t>();
}

constexpr std::string_view kSearcherDocs =
    "The function to apply to each item. Must return a boolean.";

// The index counts from 0: in (5, 8, 9), a searcher for numbers above 6 gives 1, although 9 would
// match too.
struct ArrayPosition {
  static constexpr NativeInfo info{
      .name = "position",
      .title = "Position",
      .docs = "Searches for an item for which the given function returns `{true}` and returns "
              "the index of the first match or `{none}` if there is no match.",
      .qualified_name = "Array::position",
  };
  static auto params() { return std::tuple{SelfArray{}, FuncPositional{"searcher", kSearcherDocs}}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Int) + CastInfo::of(ValueKind::None); }
  static SourceResult<Value> call(Call& call, EcoVec<Value> self, Value searcher) {
    LW_TRY(auto at, search(call, self, searcher));
    // Tests whether an index is present, not its value, so a match at index 0 is not mistaken for
    // no match.
    if (!at) return Value::none();
    return Value::integer(static_cast<int64_t>(*at));
  }
};

// Shares the search with position and differs in what it returns. If the accepted item is itself
// none, the answer looks the same as no match; position tells the two apart.
struct ArrayFind {
  static constexpr NativeInfo info{
      .name = "find",
      .title = "Find",
      .docs = "Searches for an item for which the given function returns `{true}` and returns "
              "the first match or `{none}` if there is no match.",
      .qualified_name = "Array::find",
  };
  static auto params() { return std::tuple{SelfArray{}, FuncPositional{"searcher", kSearcherDocs}}; }
  static CastInfo returns() { return CastInfo::any() + CastInfo::of(ValueKind::None); }
  static SourceResult<Value> call(Call& call, EcoVec<Value> self, Value searcher) {
    LW_TRY(auto at, search(call, self, searcher));
    if (!at) return Value::none();
    return self[*at];
  }
};

struct StartParam {
  using Out = int64_t;
  std::string_view name;
  std::string_view docs;
  SourceResult<int64_t> take(Args& args) const {
    LW_TRY(auto start, take_named_int(args, name));
    // The 0 applied here and the 0 that describe reports are written separately and have to be
    // changed together.
    return start.value_or(0);
  }
  void describe(ParamInfo& p) const {
    p.input = CastInfo::of(ValueKind::Int);
    p.named = true;
    p.default_value = [] { return Value::integer(0); };
  }
};

// Pairs each item with start plus its position: with start 5, ("a", "b") becomes ((5, "a"), (6,
// "b")). Each pair is an array of its own.
struct ArrayEnumerate {
  static constexpr NativeInfo info{
      .name = "enumerate",
      .title = "Enumerate",
      .docs = "Returns a new array with the values alongside their indices.\n\nThe returned "
              "array consists of `(index, value)` pairs in the form of length-2 arrays. These "
              "can be [destructured]($scripting/#bindings) with a let binding or for loop.",
      .qualified_name = "Array::enumerate",
  };
  static auto params() {
    return std::tuple{SelfArray{},
                      StartParam{"start", "The index returned for the first pair of the "
                                          "returned list."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  static SourceResult<Value> call(Call& call, EcoVec<Value> self, int64_t start) {
    bool unique = self.is_unique();
    EcoVec<Value> out;
    out.reserve(self.size());
    for (size_t i = 0; i < self.size(); ++i) {
      int64_t index;
      // Signed overflow is undefined in C++, so the addition is checked. With start at the largest
      // 64-bit integer, the pair at i = 0 still succeeds and the one at i = 1 fails the whole
      // call. An empty array succeeds with whatever start it is given.
      if (__builtin_add_overflow(start, static_cast<int64_t>(i), &index))
        return support::err(error_at(call.span, "array index is too large"));
      out.push_back(Value::array({Value::integer(index), visit(self, i, unique)}));
    }
    return Value::array(std::move(out));
  }
};

// The positional arguments of zip with their spans; cast by the body, after
// `exact` was taken.
struct ZipOthers {
  using Out = std::vector<ValueWithSpan>;
  std::string_view name;
  std::string_view docs;
  // Takes nothing, so its slot in call is an empty vector that goes unused. The entry places
  // `others` between self and `exact` in the signature, while ZipExact, which comes later in the
  // tuple, removes the arguments themselves.
  SourceResult<Out> take(Args&) const { return Out(); }
  void describe(ParamInfo& p) const {
    p.input = CastInfo::of(ValueKind::Array);
    p.positional = p.variadic = p.required = true;
  }
};

// Packs two parameters into one vector: element 0 is the `exact` flag wrapped as a value, and the
// positional arguments follow in call order. `zip(b, c, exact: true)` gives true, b, c.
// ArrayZip::call depends on this layout, so the flag is pushed even when the caller left it out.
struct ZipExact {
  using Out = std::vector<ValueWithSpan>;
  std::string_view name;
  std::string_view docs;
  // `exact` first, then every positional argument: what is left for the
  // call is only named.
  SourceResult<Out> take(Args& args) const {
    // Runs before any positional argument is removed, so a badly typed `exact` is reported ahead
    // of a bad array.
    LW_TRY(auto exact, args.take_named<bool>(name));
    Out others;
    others.push_back({Value::boolean(exact.value_or(false)), kDetachedSpan});
    while (auto taken = args.take_positional_value()) others.push_back(std::move(*taken));
    return others;
  }
  void describe(ParamInfo& p) const {
    p.input = CastInfo::of(ValueKind::Bool);
    p.named = true;
    p.default_value = [] { return Value::boolean(false); };
  }
};

std::string length_text(size_t n) { return std::to_string(n); }

struct ArrayZip {
  static constexpr NativeInfo info{
      .name = "zip",
      .title = "Zip",
      .docs = "Zips the array with other arrays.\n\nReturns an array of arrays, where the `i`th "
              "inner array contains all the `i`th elements from each original array.\n\nIf the "
              "arrays to be zipped have different lengths, they are zipped up to the last "
              "element of the shortest array and all remaining elements are ignored.\n\nThis "
              "function is variadic, meaning that you can zip multiple arrays together at once: "
              "`{(1, 2).zip((\"A\", \"B\"), (10, 20))}` yields `{((1, \"A\", 10), (2, \"B\", "
              "20))}`.",
      .qualified_name = "Array::zip",
  };
  // An unknown named argument can still sit in the arguments when the body runs, since ZipExact
  // drains only the positional ones. Such leftovers are rejected after the body has succeeded, so
  // an error from the body is the one reported first.
  static constexpr bool kLeavesLeftovers = true;
  static auto params() {
    return std::tuple{
        SelfArray{}, ZipOthers{"others", "The arrays to zip with."},
        ZipExact{"exact",
                 "Whether all arrays have to have the same length. For example,\n`{(1, "
                 "2).zip((1, 2, 3), exact: true)}` produces an error."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  static SourceResult<Value> call(Call&, EcoVec<Value> self, std::vector<ValueWithSpan>,
                                  std::vector<ValueWithSpan> taken) {
    // Element 0 exists for any call, as ZipExact pushes the flag first. The rest is moved into a
    // vector of its own, so that its size is the number of other arrays.
    bool exact = taken[0].value.as_bool();
    std::vector<ValueWithSpan> others(std::make_move_iterator(taken.begin() + 1),
                                      std::make_move_iterator(taken.end()));
    size_t len = self.size();
    // With nothing to zip, each item becomes a row of one: `(1, 2).zip()` gives ((1,), (2,)).
    // `exact` has no effect here because there is no second length to compare.
    if (others.empty()) {
      EcoVec<Value> out;
      out.reserve(len);
      for (const Value& item : self) out.push_back(Value::array({item}));
      return Value::array(std::move(out));
    }
    // Type errors are gathered over all arguments, so two wrong ones are reported together. This
    // pass has to finish before the next one, which calls as_array on each argument without
    // testing its kind.
    DiagList errors;
    for (const ValueWithSpan& o : others) {
      if (o.value.is(ValueKind::Array)) continue;
      for (const Diagnostic& d : hinted_error_at(
               o.span, cast_mismatch_error(CastInfo::of(ValueKind::Array), o.value)))
        errors.push_back(d);
    }
    if (!errors.empty()) return support::err(std::move(errors));
    // One pass finds the shortest length and, under `exact`, gathers the mismatches. Each array is
    // compared with self, not with its neighbours: for lengths 2, 3 and 4, `exact` gives two
    // errors, and without it the result has two rows.
    size_t shortest = len;
    for (const ValueWithSpan& o : others) {
      size_t n = o.value.as_array().size();
      shortest = std::min(shortest, n);
      if (!exact || n == len) continue;
      // With a single other array the message can call it the second; with several it says just
      // "array", and the span shows which one is meant.
      std::string which = others.size() == 1 ? "second array" : "array";
      for (const Diagnostic& d : error_at(o.span, which + " has different length (" + length_text(n) +
                                                ") from first array (" + length_text(len) + ")"))
        errors.push_back(d);
    }
    if (!errors.empty()) return support::err(std::move(errors));
    EcoVec<Value> out;
    out.reserve(shortest);
    // Staying below the shortest length keeps the index valid in self and in each of the other
    // arrays, which are read without a check of their own.
    for (size_t i = 0; i < shortest; ++i) {
      EcoVec<Value> row;
      row.reserve(others.size() + 1);
      row.push_back(self[i]);
      for (const ValueWithSpan& o : others) row.push_back(o.value.as_array()[i]);
      out.push_back(Value::array(std::move(row)));
    }
    return Value::array(std::move(out));
  }
};

// The numbers of a range, taken in the order inclusive, step, then the
// positional start and end.
struct RangeSpec {
  // The initial values are the defaults in effect: RangeStart overwrites just what the call gives,
  // so `range(3)` keeps start 0 and step 1. The step must never be 0, because range_count divides
  // by it; take_step refuses such a value.
  int64_t start = 0, end = 0, step = 1;
  bool inclusive = false;
};

// Every named `step`, each checked as it is removed; the last one counts.
SourceResult<void> take_step(Args& args, int64_t& step) {
  // The index advances past items that stay and holds still after a removal, because the next item
  // has then slid into its place. Steps 2 and 3 in one call end as 3, but 0 followed by 3 fails on
  // the 0, even though a later value would have replaced it.
  size_t i = 0;
  while (i < args.items.size()) {
    if (!args.items[i].name || args.items[i].name->view() != "step") {
      ++i;
      continue;
    }
    Arg arg = args.items.remove(i);
    if (!arg.value.is(ValueKind::Int))
      return support::err(hinted_error_at(
          arg.value_span, cast_mismatch_error(CastInfo::of(ValueKind::Int), arg.value)));
    if (arg.value.as_int() == 0) return support::err(error_at(arg.value_span, "number must not be zero"));
    step = arg.value.as_int();
  }
  return {};
}

// Takes all of the range's arguments at once, because what the first number means depends on
// whether a second follows: `range(5)` runs from 0 to 5, `range(2, 5)` from 2 to 5. The other
// parameters of ArrayRange are there for their descriptions.
struct RangeStart {
  using Out = RangeSpec;
  std::string_view name;
  std::string_view docs;
  SourceResult<RangeSpec> take(Args& args) const {
    RangeSpec r;
    // The order settles which error a call with several mistakes reports: a bad `inclusive` comes
    // before a bad `step`, and both come before a bad or missing number.
    LW_TRY(auto inclusive, args.take_named<bool>("inclusive"));
    r.inclusive = inclusive.value_or(false);
    LW_TRY_VOID(take_step(args, r.step));
    LW_TRY(auto first, take_positional_int(args));
    // The missing argument is named `end`, not `start`, because a lone number is read as the end.
    if (!first) return support::err(args.missing_argument_error("end"));
    LW_TRY(auto second, take_positional_int(args));
    if (second) {
      r.start = *first;
      r.end = *second;
    } else {
      r.end = *first;
    }
    return r;
  }
  void describe(ParamInfo& p) const {
    p.input = CastInfo::of(ValueKind::Int);
    p.positional = true;
    p.default_value = [] { return Value::integer(0); };
  }
};

// This type and the two after it only fill in a ParamInfo; their values were already taken by
// RangeStart. The defaults they report repeat the initial values in RangeSpec and have to be kept
// equal to them.
struct RangeEndInfo {
  static void describe(ParamInfo& p) {
    p.input = CastInfo::of(ValueKind::Int);
    p.positional = p.required = true;
  }
};
struct RangeInclusiveInfo {
  static void describe(ParamInfo& p) {
    p.input = CastInfo::of(ValueKind::Bool);
    p.named = true;
    p.default_value = [] { return Value::boolean(false); };
  }
};
struct RangeStepInfo {
  static void describe(ParamInfo& p) {
    p.input = CastInfo::of(ValueKind::Int);
    p.named = true;
    p.default_value = [] { return Value::integer(1); };
  }
};

// How many numbers the range emits, in 128 bits: a 64-bit span overflows.
unsigned __int128 range_count(const RangeSpec& r) {
  // Widened before any arithmetic: the distance between the two extreme 64-bit integers does not
  // fit in 64 signed bits, and neither does the negation of the smallest step.
  __int128 start = r.start, end = r.end, step = r.step;
  // The distance is measured in the direction of the step, so it is negative when the step leads
  // away from the end: from 5 to 1 with step 1 gives -4, hence no items.
  __int128 span = step > 0 ? end - start : start - end;
  __int128 stride = step > 0 ? step : -step;
  // When start equals end, the range is empty unless `inclusive` is set, which then gives that
  // single number. Past this line an exclusive range has a span of at least 1, so the subtraction
  // below cannot go negative.
  if (span < 0 || (span == 0 && !r.inclusive)) return 0;
  // From 0 to 9 with step 3 this is 9 / 3 + 1 = 4 items: 0, 3, 6, 9.
  if (r.inclusive) return static_cast<unsigned __int128>(span / stride + 1);
  // Taking 1 off the span keeps the end out when a step lands on it: from 0 to 9 with step 3 gives
  // 8 / 3 + 1 = 3 items (0, 3, 6), while an end of 10 gives 9 / 3 + 1 = 4.
  return static_cast<unsigned __int128>((span - 1) / stride + 1);
}

// The range's count, or "result too large" at the call's span.
SourceResult<size_t> checked_range_count(const RangeSpec& r, SpanBits call_span) {
  unsigned __int128 count = range_count(r);
  // Compared in 128 bits before narrowing, so a huge count cannot be cut down to a small one. It
  // also comes before any item is stored.
  if (count > kMaxArrayResultItems) return support::err(error_at(call_span, Str(kResultTooLarge)));
  return static_cast<size_t>(count);
}

struct ArrayRange {
  static constexpr NativeInfo info{
      .name = "range",
      .title = "Range",
      .docs = "Create an array consisting of a sequence of numbers.\n\nIf you pass just one "
              "positional parameter, it is interpreted as the `end` of the range. If you pass "
              "two, they describe the `start` and `end` of the range.\n\nThis function is "
              "available both in the array function's scope and globally.",
      .qualified_name = "Array::range",
  };
  static constexpr bool kLeavesLeftovers = true;
  static auto params() {
    return std::tuple{
        RangeStart{"start", "The start of the range (inclusive)."},
        DescribedParam<RangeEndInfo>{"end", "The end of the range."},
        DescribedParam<RangeInclusiveInfo>{
            "inclusive",
            "Whether `end` is inclusive.\n\n`{range(1, 5, inclusive: true)}` is `{(1, 2, 3, 4, "
            "5)}`, while `{range(1, 5)}` is `{(1, 2, 3, 4)}`."},
        DescribedParam<RangeStepInfo>{"step", "The distance between the generated numbers."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  // The three booleans belong to the parameters that are only described and carry nothing; the
  // real values are in the RangeSpec.
  static SourceResult<Value> call(Call& call, RangeSpec r, bool, bool, bool) {
    LW_TRY(size_t count, checked_range_count(r, call.span));
    EcoVec<Value> out;
    // The count ends the walk, so only the step after the last item can
    // overflow; it is taken wrapping and never read.
    uint64_t x = static_cast<uint64_t>(r.start);
    // A negative step works through the same unsigned addition: -1 becomes 2^64 - 1, and adding
    // that wraps to one less, so a start of 3 gives 3, 2, 1.
    const uint64_t step = static_cast<uint64_t>(r.step);
    out.append_made(count, [&](size_t) {
      Value item = Value::integer(static_cast<int64_t>(x));
      x += step;
      return item;
    });
    return Value::array(std::move(out));
  }
};

// all and any differ in their texts and the answer that ends the walk.
template <bool kAll>
struct ArrayTestAll {
  static constexpr NativeInfo info{
      .name = kAll ? "all" : "any",
      .title = kAll ? "All" : "Any",
      .docs = kAll ? "Whether the given function returns `{true}` for all items in the array."
                   : "Whether the given function returns `{true}` for any item in the array.",
      .qualified_name = kAll ? "Array::all" : "Array::any",
  };
  static auto params() {
    return std::tuple{SelfArray{}, FuncPositional{"test", "The function to apply to each item. "
                                                          "Must return a boolean."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Bool); }
  static SourceResult<Value> call(Call& call, EcoVec<Value> self, Value test) {
    bool unique = self.is_unique();
    for (size_t i = 0; i < self.size(); ++i) {
      // The item may be moved into the test because only the answer is used afterwards, unlike in
      // filter.
      LW_TRY(Value answer, call_with(call, test, visit(self, i, unique)));
      LW_TRY(bool yes, predicate_answer(test, std::move(answer)));
      // For all, the first false settles the result as false; for any, the first true settles it
      // as true. Later items are not tested.
      if (yes != kAll) return Value::boolean(!kAll);
    }
    // Reached when no item settled the answer, so an empty array gives true for all and false for
    // any.
    return Value::boolean(kAll);
  }
};

}  // namespace

const FunctionRecord& array_fold() { return native_record<ArrayFold>(); }
const FunctionRecord& array_map() { return native_record<ArrayMap>(); }
const FunctionRecord& array_filter() { return native_record<ArrayFilter>(); }
const FunctionRecord& array_position() { return native_record<ArrayPosition>(); }
const FunctionRecord& array_find() { return native_record<ArrayFind>(); }
const FunctionRecord& array_enumerate() { return native_record<ArrayEnumerate>(); }
const FunctionRecord& array_zip() { return native_record<ArrayZip>(); }
const FunctionRecord& array_all() { return native_record<ArrayTestAll<true>>(); }
const FunctionRecord& array_any() { return native_record<ArrayTestAll<false>>(); }
const FunctionRecord& array_range() { return native_record<ArrayRange>(); }

// Applies the checks of a range call, including the cap on the count, but returns start, step and
// count without building an array. A caller can work out number k as start + k * step for k below
// count.
SourceResult<RangeNumbers> range_numbers(Args& args) {
  // The steps of the native call: the parameters, the body's count check,
  // then the leftovers call_func rejects once the body has succeeded.
  LW_TRY(RangeSpec r, RangeStart{}.take(args));
  LW_TRY(size_t count, checked_range_count(r, args.span));
  // The range's own arguments have been removed by now, so what remains is surplus, such as a
  // third number or an unknown name.
  if (!args.items.empty()) {
    LW_TRY_VOID(args.reject_unused());
  }
  return RangeNumbers{r.start, r.step, count};
}

}  // namespace orvel::library
