// The binary operators other than addition and multiplication (those are
// the value operations', ops.h), and the table the evaluator applies every
// binary operator through.
//
// Each function reads both operands (by reference: a copy of each cost
// more than integer arithmetic) and answers a value or one message without
// span (the evaluator places it at the whole expression). Integer
// arithmetic is checked ("value is too large"), a decimal never meets a
// float, and no length, angle, ratio, relative length or fraction result
// holds NaN: such a component is stored as 0, infinities stay. The
// functions read nothing but their operands.
#pragma once

#include <cstdint>
#include <optional>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/value.h"

namespace orvel::library {

enum class BinaryOperator : uint8_t {
  Add = 0,
  Sub = 1,
  Mul = 2,
  Div = 3,
  And = 4,
  Or = 5,
  Eq = 6,
  Neq = 7,
  Lt = 8,
  Leq = 9,
  Gt = 10,
  Geq = 11,
  Assign = 12,
  In = 13,
  NotIn = 14,
  AddAssign = 15,
  SubAssign = 16,
  MulAssign = 17,
  DivAssign = 18,
};
inline constexpr int kBinaryOperators = 19;

// An operator of the evaluator's table: it is handed both operands and may
// take them (addition extends a string held once in place); the others
// only read them.
using OperatorFn = HintedResult<Value> (*)(Value&&, Value&&);

namespace operators_detail {
HintedResult<Value> sub_any(const Value& lhs, const Value& rhs);
}  // namespace operators_detail
// Two integers without overflow are answered inline (the loops' counters);
// every other pair goes to the switch over all of them.
inline HintedResult<Value> sub_values(const Value& lhs, const Value& rhs) {
  int64_t difference;
  if (lhs.is(ValueKind::Int) && rhs.is(ValueKind::Int) &&
      !__builtin_sub_overflow(lhs.as_int(), rhs.as_int(), &difference))
    return Value::integer(difference);
  return operators_detail::sub_any(lhs, rhs);
}
HintedResult<Value> div_values(const Value& lhs, const Value& rhs);
// a / b by the part both have: the em parts when neither has an absolute
// part, else the absolute parts when neither has an em part; otherwise
// "cannot divide these two lengths".
HintedResult<double> length_try_div(Length a, Length b);
// By the lengths when neither has a ratio, by the ratios when neither has a
// length; otherwise "cannot divide these two relative lengths".
HintedResult<double> relative_try_div(Rel a, Rel b);
// Both operands booleans. The evaluator short-circuits before calling: a
// false left side of `and`, a true one of `or`, is the result.
HintedResult<Value> and_values(const Value& lhs, const Value& rhs);
HintedResult<Value> or_values(const Value& lhs, const Value& rhs);
HintedResult<Value> eq_values(const Value& lhs, const Value& rhs);
HintedResult<Value> neq_values(const Value& lhs, const Value& rhs);
// By the value ordering (ordering.h); operands without an order fail with
// its message.
HintedResult<Value> lt_values(const Value& lhs, const Value& rhs);
HintedResult<Value> leq_values(const Value& lhs, const Value& rhs);
HintedResult<Value> gt_values(const Value& lhs, const Value& rhs);
HintedResult<Value> geq_values(const Value& lhs, const Value& rhs);
HintedResult<Value> in_values(const Value& lhs, const Value& rhs);
HintedResult<Value> not_in_values(const Value& lhs, const Value& rhs);

// Whether `lhs` is in `rhs`: a substring, a dictionary key or a module's
// binding for a string, a regex match anywhere in a string, an equal
// element of an array; nothing when the pair has no answer.
std::optional<bool> value_contains(const Value& lhs, const Value& rhs);

// The operator applied for `op`, the compound assignments included; nullptr
// for plain assignment, which the evaluator does itself.
OperatorFn binary_operator_function(BinaryOperator op);

}  // namespace orvel::library
