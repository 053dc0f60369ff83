/*
 * Turns script values into the calculation module's number types and picks the arithmetic for
 * mixed operands. A value passes through one of the casts, which accept it by its runtime kind or
 * fail with the describe() of the same target, so the two lists of kinds must agree.
 * calc_arithmetic then looks at the operands' kinds, and its caller computes in the kind returned.
 * into_value wraps a CalcNumber as a Value again.
 */
#include "calc_numbers.h"

namespace orvel::library {

bool CalcNumber::is_zero() const {
  switch (kind) {
    case Kind::Int:
      return i == 0;
    case Kind::Float:
      // Negative zero compares equal to 0 and counts as zero; NaN does not.
      return f == 0;
    case Kind::Decimal:
      return decimal_is_zero(d);
  }
  return false;
}

Value CalcNumber::into_value() const {
  switch (kind) {
    case Kind::Int:
      return Value::integer(i);
    case Kind::Float:
      return Value::float_(f);
    case Kind::Decimal:
      return Value::decimal(d);
  }
  return Value::integer(i);
}

HintedResult<CalcNumber> Cast<CalcNumber>::cast(Value v) {
  switch (v.kind()) {
    case ValueKind::Int:
      return CalcNumber::of_int(v.as_int());
    case ValueKind::Float:
      return CalcNumber::of_float(v.as_float());
    case ValueKind::Decimal:
      return CalcNumber::of_decimal(v.as_decimal());
    default:
      return support::err(cast_mismatch_error(describe(), v));
  }
}

CastInfo Cast<CalcNumber>::describe() { return calc_number_output_info(); }

CastInfo calc_number_output_info() {
  return CastInfo::of(ValueKind::Int) + CastInfo::of(ValueKind::Float) +
         CastInfo::of(ValueKind::Decimal);
}

HintedResult<IntOrFloat> Cast<IntOrFloat>::cast(Value v) {
  if (v.is(ValueKind::Int)) return IntOrFloat{true, v.as_int(), 0};
  if (v.is(ValueKind::Float)) return IntOrFloat{false, 0, v.as_float()};
  return support::err(cast_mismatch_error(describe(), v));
}

CastInfo Cast<IntOrFloat>::describe() {
  return CastInfo::of(ValueKind::Int) + CastInfo::of(ValueKind::Float);
}

HintedResult<AngleOrNumber> Cast<AngleOrNumber>::cast(Value v) {
  switch (v.kind()) {
    case ValueKind::Int:
      // Integers beyond 2^53 in magnitude may be rounded to a neighbouring double here.
      return AngleOrNumber{static_cast<double>(v.as_int())};
    case ValueKind::Float:
      return AngleOrNumber{v.as_float()};
    case ValueKind::Angle:
      return AngleOrNumber{v.as_angle().rad};
    default:
      return support::err(cast_mismatch_error(describe(), v));
  }
}

CastInfo Cast<AngleOrNumber>::describe() {
  return CastInfo::of(ValueKind::Int) + CastInfo::of(ValueKind::Float) +
         CastInfo::of(ValueKind::Angle);
}

HintedMessage decimal_float_mix_error() {
  return hinted(Str("cannot apply this operation to a decimal and a float"),
                Str("if loss of precision is acceptable, explicitly cast the decimal to a float "
                    "with `float(value)`"));
}

SourceResult<CalcNumber::Kind> calc_arithmetic(std::initializer_list<const CalcNumber*> operands,
                                               SpanBits call_span) {
  // The flags are gathered over the whole list before anything is decided, so operand order has no
  // effect. An integer sets neither flag: {Int, Float} gives Float, {Decimal, Int} gives Decimal,
  // and an empty list gives Int.
  bool any_float = false, any_decimal = false;
  for (const CalcNumber* n : operands) {
    any_float |= n->kind == CalcNumber::Kind::Float;
    any_decimal |= n->kind == CalcNumber::Kind::Decimal;
  }
  if (any_float && any_decimal)
    return support::err(hinted_error_at(call_span, decimal_float_mix_error()));
  if (any_decimal) return CalcNumber::Kind::Decimal;
  if (any_float) return CalcNumber::Kind::Float;
  return CalcNumber::Kind::Int;
}

DiagList calc_error(SpanBits span, std::string_view message) {
  return error_at(span, Str(message));
}

}  // namespace orvel::library
