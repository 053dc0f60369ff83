/*
 * Provides the absolute value function and the record that exposes it. The work happens while the
 * argument is converted: params() hands absolute to the parameter, so call() receives a finished
 * magnitude and returns it unchanged. Each supported kind keeps its kind, which is why abs_input()
 * describes both the accepted input and the result.
 */
#include "orvel-library/foundations/calc.h"

#include <cmath>
#include <cstdint>

#include "orvel-library/foundations/decimal_math.h"
#include "orvel-library/foundations/intake.h"

namespace orvel::library {

namespace {

// This list and the switch in absolute must name the same kinds, because the mismatch error is
// built from it.
CastInfo abs_input() {
  return CastInfo::of(ValueKind::Int) + CastInfo::of(ValueKind::Float) +
         CastInfo::of(ValueKind::Length) + CastInfo::of(ValueKind::Angle) +
         CastInfo::of(ValueKind::Ratio) + CastInfo::of(ValueKind::Fraction) +
         CastInfo::of(ValueKind::Decimal);
}

// Computed as the argument is taken, so that leftovers are rejected only
// afterwards.
HintedResult<Value> absolute(Value v, SpanBits) {
  switch (v.kind()) {
    case ValueKind::Int: {
      int64_t n = v.as_int();
      // The magnitude 2^63 is one above INT64_MAX, so negating this value would overflow.
      if (n == INT64_MIN) return support::err(error_from_message("the result is too large"));
      return Value::integer(n < 0 ? -n : n);
    }
    case ValueKind::Float:
      return Value::float_(std::fabs(v.as_float()));
    case ValueKind::Length: {
      Length l = v.as_length();
      // With both parts set, the sign depends on the font size: 5pt - 1em is positive at 4pt and
      // negative at 10pt.
      if (l.abs != 0 && l.em != 0)
        return support::err(error_from_message("cannot take absolute value of this length"));
      return Value::length({std::fabs(l.abs), std::fabs(l.em)});
    }
    case ValueKind::Angle:
      return Value::angle({std::fabs(v.as_angle().rad)});
    case ValueKind::Ratio:
      return Value::ratio({std::fabs(v.as_ratio().v)});
    case ValueKind::Fraction:
      return Value::fraction({std::fabs(v.as_fraction().v)});
    case ValueKind::Decimal:
      return Value::decimal(decimal_abs(v.as_decimal()));
    default:
      return support::err(cast_mismatch_error(abs_input(), v));
  }
}

struct Abs {
  static constexpr NativeInfo info{
      .name = "abs",
      .title = "Absolute",
      .docs = "Calculates the absolute value of a numeric value.\n\n"
              "```example\n#calc.abs(-5) \\\n#calc.abs(5pt - 2cm) \\\n#calc.abs(2fr)\n```",
      .qualified_name = "abs",
  };
  static auto params() {
    return std::tuple{ConvertedPositional<Value, absolute, abs_input>{
        "value", "The value whose absolute value to calculate."}};
  }
  static CastInfo returns() { return abs_input(); }
  static SourceResult<Value> call(Call&, Value magnitude) { return magnitude; }
};

}  // namespace

const FunctionRecord& calc_abs() { return native_record<Abs>(); }

}  // namespace orvel::library
