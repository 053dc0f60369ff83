// Logic, equality, comparison, containment and the evaluator's operator table.
#include "orvel-library/foundations/operators.h"

#include <string>

#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/ops.h"
#include "orvel-library/foundations/ordering.h"
#include "orvel-library/text/regex.h"
#include "operator_parts.h"

namespace orvel::library {

using namespace operator_parts;

namespace {

HintedMessage cannot_apply(std::string_view op, const Value& lhs, const Value& rhs) {
  return hinted(Str("cannot apply '" + std::string(op) + "' to " + long_name(lhs) + " and " +
                    long_name(rhs)));
}

// The test is a template argument, so the four ordering operators share one path and fail alike: a
// pair that compare_values can't order yields its error, not false.
template <bool (*Holds)(Ordering)>
HintedResult<Value> compare_with(const Value& lhs, const Value& rhs) {
  OrderResult order = compare_values(lhs, rhs);
  if (!order) return support::err(hinted(std::move(order).error()));
  return Value::boolean(Holds(*order));
}

constexpr bool is_less(Ordering o) { return o == Ordering::Less; }
// The two negated tests let equality through: 2 <= 2 holds by not_greater, while 2 < 2 fails by
// is_less.
constexpr bool not_greater(Ordering o) { return o != Ordering::Greater; }
constexpr bool is_greater(Ordering o) { return o == Ordering::Greater; }
constexpr bool not_less(Ordering o) { return o != Ordering::Less; }

}  // namespace

HintedResult<Value> and_values(const Value& lhs, const Value& rhs) {
  // Both kinds are checked before either value matters, so false and 1 is an error here, not
  // false. Skipping the right operand would have to be decided before this call.
  if (lhs.is(ValueKind::Bool) && rhs.is(ValueKind::Bool))
    return Value::boolean(lhs.as_bool() && rhs.as_bool());
  return support::err(cannot_apply("and", lhs, rhs));
}

HintedResult<Value> or_values(const Value& lhs, const Value& rhs) {
  // As with and, a true left operand doesn't excuse a right operand that isn't a boolean.
  if (lhs.is(ValueKind::Bool) && rhs.is(ValueKind::Bool))
    return Value::boolean(lhs.as_bool() || rhs.as_bool());
  return support::err(cannot_apply("or", lhs, rhs));
}

// No pair of kinds is refused; the result type is there so that the function fits the operator
// table through reading.
HintedResult<Value> eq_values(const Value& lhs, const Value& rhs) {
  return Value::boolean(value_equal(lhs, rhs));
}

HintedResult<Value> neq_values(const Value& lhs, const Value& rhs) {
  return Value::boolean(!value_equal(lhs, rhs));
}

HintedResult<Value> lt_values(const Value& lhs, const Value& rhs) { return compare_with<is_less>(lhs, rhs); }
HintedResult<Value> leq_values(const Value& lhs, const Value& rhs) { return compare_with<not_greater>(lhs, rhs); }
HintedResult<Value> gt_values(const Value& lhs, const Value& rhs) { return compare_with<is_greater>(lhs, rhs); }
HintedResult<Value> geq_values(const Value& lhs, const Value& rhs) { return compare_with<not_less>(lhs, rhs); }

// Looks for lhs in rhs and has three answers: true, false, or nothing when the pair has no notion
// of containment. Callers must keep the last apart from false.
std::optional<bool> value_contains(const Value& lhs, const Value& rhs) {
  if (lhs.is(ValueKind::Str)) {
    std::string_view needle = lhs.as_str().view();
    // An empty needle is found at position 0, so it counts as contained in every string.
    if (rhs.is(ValueKind::Str)) return rhs.as_str().view().find(needle) != std::string_view::npos;
    // Dictionaries are searched by key; their values play no part.
    if (rhs.is(ValueKind::Dict)) return rhs.as_dict()->map.find(needle) != nullptr;
    if (rhs.is(ValueKind::Module)) return scope_get(rhs.as_module()->scope, needle) != nullptr;
  }
  // A dynamic value can be sought in a string only if it is a regex. With an array on the right
  // this block is passed over, as it is for strings, and the scan below compares items.
  if (lhs.is(ValueKind::Dyn) && rhs.is(ValueKind::Str)) {
    const auto* regex = dyn_cast<RegexRecord>(lhs);
    if (!regex) return std::nullopt;
    return regex->is_match(rhs.as_str().view());
  }
  if (rhs.is(ValueKind::Array)) {
    // A linear scan with the same equality as ==; an empty array gives false.
    for (const Value& item : rhs.as_array())
      if (value_equal(item, lhs)) return true;
    return false;
  }
  return std::nullopt;
}

HintedResult<Value> in_values(const Value& lhs, const Value& rhs) {
  std::optional<bool> answer = value_contains(lhs, rhs);
  if (!answer) return support::err(cannot_apply("in", lhs, rhs));
  return Value::boolean(*answer);
}

HintedResult<Value> not_in_values(const Value& lhs, const Value& rhs) {
  std::optional<bool> answer = value_contains(lhs, rhs);
  // Tested before the negation, so an unsupported pair stays an error and doesn't turn into true.
  if (!answer) return support::err(cannot_apply("not in", lhs, rhs));
  return Value::boolean(!*answer);
}

namespace {

// An operator that only reads its operands, in the table's form.
template <HintedResult<Value> (*F)(const Value&, const Value&)>
HintedResult<Value> reading(Value&& lhs, Value&& rhs) {
  // The named references are lvalues, so F reads the operands in place and nothing is moved out of
  // them.
  return F(lhs, rhs);
}

// Indexed by BinaryOperator; a compound assignment applies its operator.
constexpr OperatorFn kOperatorTable[kBinaryOperators] = {
    &add_values,               &reading<sub_values>,    // + -
    &mul_values,               &reading<div_values>,    // * /
    &reading<and_values>,      &reading<or_values>,     // and or
    &reading<eq_values>,       &reading<neq_values>,    // == !=
    &reading<lt_values>,       &reading<leq_values>,    // < <=
    &reading<gt_values>,       &reading<geq_values>,    // > >=
    nullptr,                   &reading<in_values>,     // =  in
    &reading<not_in_values>,                            // not in
    &add_values,               &reading<sub_values>,    // += -=
    &mul_values,               &reading<div_values>,    // *= /=
};

}  // namespace

// The enum value is the index, so its order must match the table row by row. Plain assignment
// yields a null pointer, which a caller must check for before calling the result.
OperatorFn binary_operator_function(BinaryOperator op) {
  return kOperatorTable[static_cast<int>(op)];
}

}  // namespace orvel::library
