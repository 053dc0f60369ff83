// The array methods that fold the items with the language's operators:
// sum and product (addition and multiplication) and join.
#include "foundations/array_methods.h"
#include "orvel-library/foundations/operators.h"
#include "orvel-library/foundations/ops.h"

namespace orvel::library {

namespace {

constexpr std::string_view kFoldDefaultDocs =
    "What to return if the array is empty. Must be set if the array can\nbe empty.";

// sum and product differ in their texts and their operator.
template <class Texts>
struct ArrayOperatorFold {
  // Texts has to supply three things: info, empty_message and apply, the operator that combines
  // the accumulator with the next item.
  static constexpr NativeInfo info = Texts::info;
  static auto params() {
    return std::tuple{SelfArray{}, Named<Value>{"default", kFoldDefaultDocs}};
  }
  static CastInfo returns() { return CastInfo::any(); }
  static SourceResult<Value> call(Call& call, EcoVec<Value> self, std::optional<Value> fallback) {
    // An empty array has no first item to start from, so the result is the given default or,
    // without one, an error at the call. The default plays no part when there are items.
    if (self.empty()) {
      if (fallback) return std::move(*fallback);
      return support::err(error_at(call.span, Str(Texts::empty_message)));
    }
    bool unique = self.is_unique();
    // The first item seeds the accumulator, so no neutral element is needed: the sum of (1, 2, 3)
    // goes 1, 3, 6. A single item comes back as it is, without the operator being applied.
    Value acc = visit(self, 0, unique);
    for (size_t i = 1; i < self.size(); ++i) {
      auto next = Texts::apply(std::move(acc), visit(self, i, unique));
      // The operator's error carries no position of its own, so it is reported at the span of the
      // whole call. The first failing pair ends the fold.
      if (!next) return support::err(hinted_error_at(call.span, std::move(next).error()));
      acc = std::move(*next);
    }
    return acc;
  }
};

struct SumTexts {
  static constexpr NativeInfo info{
      .name = "sum",
      .title = "Sum",
      .docs = "Sums all items (works for all types that can be added).",
      .qualified_name = "Array::sum",
  };
  static constexpr std::string_view empty_message =
      "cannot calculate sum of empty array with no default";
  static constexpr OperatorFn apply = &add_values;
};

struct ProductTexts {
  static constexpr NativeInfo info{
      .name = "product",
      .title = "Product",
      .docs = "Calculates the product all items (works for all types that can be multiplied).",
      .qualified_name = "Array::product",
  };
  static constexpr std::string_view empty_message =
      "cannot calculate product of empty array with no default";
  static constexpr OperatorFn apply = &mul_values;
};

// A positional value, optional; none counts as not given.
struct JoinSeparator {
  using Out = std::optional<Value>;
  std::string_view name;
  std::string_view docs;
  SourceResult<Out> take(Args& args) const {
    auto taken = args.take_positional_value();
    // An explicit none ends up the same as a missing separator, so call has one absent case to
    // handle.
    if (!taken || taken->value.is(ValueKind::None)) return Out();
    return Out(std::move(taken->value));
  }
  void describe(ParamInfo& p) const {
    p.input = CastInfo::any() + CastInfo::of(ValueKind::None);
    p.positional = true;
    p.default_value = [] { return Value::none(); };
  }
};

struct ArrayJoin {
  static constexpr NativeInfo info{
      .name = "join",
      .title = "Join",
      .docs = "Combine all items in the array into one.",
      .qualified_name = "Array::join",
  };
  static auto params() {
    return std::tuple{
        SelfArray{},
        JoinSeparator{"separator", "A value to insert between each item of the array."},
        Named<Value>{"last", "An alternative separator between the last two items."},
        NamedOr<Value>{"default", "What to return if the array is empty.",
                       [] { return Value::none(); }}};
  }
  static CastInfo returns() { return CastInfo::any(); }
  static SourceResult<Value> call(Call& call, EcoVec<Value> self, std::optional<Value> separator,
                                  std::optional<Value> last, Value fallback) {
    // The default is used here and nowhere else; it is not mixed into the join of an array that
    // has items.
    if (self.empty()) return fallback;
    bool unique = self.is_unique();
    size_t n = self.size();
    // Wraps join_values so that a failure on a separator and one on an item are both reported at
    // the call's span.
    auto join = [&](Value acc, Value piece) -> SourceResult<Value> {
      auto joined = join_values(std::move(acc), std::move(piece));
      if (!joined) return support::err(error_at(call.span, std::move(joined).error()));
      return std::move(*joined);
    };
    Value acc;
    for (size_t i = 0; i < n; ++i) {
      // A separator goes before each item but the first, so a single item gets none. For (a, b, c)
      // with separator s and `last` t, the pieces are joined as a, s, b, t, c.
      if (i > 0) {
        // `last` can be moved because the final index comes up once; with two items it is the only
        // separator. The normal separator is copied, as it may be needed again, and a missing one
        // is joined as none.
        Value piece = (i == n - 1 && last) ? std::move(*last) : separator.value_or(Value::none());
        LW_TRY(acc, join(std::move(acc), std::move(piece)));
      }
      LW_TRY(acc, join(std::move(acc), visit(self, i, unique)));
    }
    return acc;
  }
};

}  // namespace

const FunctionRecord& array_sum() { return native_record<ArrayOperatorFold<SumTexts>>(); }
const FunctionRecord& array_product() { return native_record<ArrayOperatorFold<ProductTexts>>(); }
const FunctionRecord& array_join() { return native_record<ArrayJoin>(); }

}  // namespace orvel::library
