// The join, add and multiply operations of the language: how blocks and
// loops glue their pieces together, and what `+`, `*`, `+=` and `*=` do.
//
// Contract: every operation consumes its operands. A string, array,
// dictionary, argument list or byte buffer that nobody else holds is
// extended in place, so a block growing its value piece by piece stays
// linear; shared storage is copied first. Failures are messages without a
// span (and, here, without hints); the caller places them. Integer
// arithmetic is checked ("value is too large"), and no computed length,
// angle, ratio, relative length or fraction component is ever NaN (it is 0
// instead); plain floats keep NaN.
#pragma once

#include <cstdint>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/value.h"

namespace orvel::library {

// None on either side gives the other; otherwise the pairs of symbols,
// strings, content, bytes, arrays, dictionaries and arguments.
// "cannot join <type> with <type>" for every other pair.
support::Result<Value, Str> join_values(Value l, Value r);

// s followed by t, appended in place when s's buffer is not shared.
Str concat_str(Str s, const Str& t);
// a's items followed by b's (moved out of b when nobody else holds it).
EcoVec<Value> extend_array(EcoVec<Value> a, EcoVec<Value> b);
// a with b's entries inserted in b's order: a key a already holds keeps
// its place and takes b's value, a new key goes to the end.
Value merge_dicts(Value a, Value b);
// a's items without the named ones b names again, then b's items (an
// arguments value's items, joined in place when a is held by no one else).
EcoVec<Arg> join_args(EcoVec<Arg> a, EcoVec<Arg> b);

// Both take their operands: the caller hands over values of its own.
HintedResult<Value> add_values(Value&& l, Value&& r);
HintedResult<Value> mul_values(Value&& l, Value&& r);

namespace ops_detail {
// Layout quantities never hold NaN (inf - inf, 0 * inf): such a component is 0.
inline double finite_or_zero(double x) { return x != x ? 0.0 : x; }
HintedResult<Value> add_any(Value l, Value r);
HintedResult<Value> mul_any(Value l, Value r);
}  // namespace ops_detail

// The commonest pairs of the evaluator's loops (integer sums and products,
// a length scaled by a float) are answered inline, before the call into
// the switch over every pair; the others go there unchanged.
inline HintedResult<Value> add_values(Value&& l, Value&& r) {
  int64_t sum;
  if (l.is(ValueKind::Int) && r.is(ValueKind::Int) &&
      !__builtin_add_overflow(l.as_int(), r.as_int(), &sum))
    return Value::integer(sum);
  return ops_detail::add_any(std::move(l), std::move(r));
}

inline HintedResult<Value> mul_values(Value&& l, Value&& r) {
  using ops_detail::finite_or_zero;
  int64_t product;
  if (l.is(ValueKind::Int) && r.is(ValueKind::Int) &&
      !__builtin_mul_overflow(l.as_int(), r.as_int(), &product))
    return Value::integer(product);
  if (l.is(ValueKind::Length) && r.is(ValueKind::Float)) {
    Length len = l.as_length();
    double f = r.as_float();
    return Value::length({finite_or_zero(len.abs * f), finite_or_zero(len.em * f)});
  }
  return ops_detail::mul_any(std::move(l), std::move(r));
}

// Repetition, refused above 2^30 bytes or 2^26 items in all: such totals
// would only exhaust memory. A content repeated n times shares it n times.
HintedResult<Value> repeat_str(const Str& s, uint64_t n);
HintedResult<Value> repeat_array(const EcoVec<Value>& a, uint64_t n);
HintedResult<Value> repeat_content(Value c, uint64_t n);

inline constexpr uint64_t kMaxRepeatBytes = uint64_t{1} << 30;
inline constexpr uint64_t kMaxRepeatItems = uint64_t{1} << 26;

}  // namespace orvel::library
