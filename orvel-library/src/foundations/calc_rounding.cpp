// calc.floor, ceil, trunc, fract and round, and the conversion of a number
// to an integer that calc.quo shares.
#include <climits>
#include <cmath>

#include "calc_numbers.h"
#include "orvel-library/foundations/calc.h"
#include "orvel-utils/round.h"

namespace orvel::library {

std::optional<int64_t> round_to_int(const CalcNumber& n, RoundDirection direction) {
  switch (n.kind) {
    case CalcNumber::Kind::Int:
      // An integer is its own result in each direction and cannot fail.
      return n.i;
    case CalcNumber::Kind::Float: {
      // Rounding comes before the range test, so the limit applies to the result. The directions
      // differ for negatives: -2.5 gives -3 with Floor, but -2 with Ceil and Trunc.
      double x = direction == RoundDirection::Floor  ? std::floor(n.f)
                 : direction == RoundDirection::Ceil ? std::ceil(n.f)
                                                     : std::trunc(n.f);
      // Must precede the cast: NaN also fails the magnitude comparison below, and converting it to
      // an integer is undefined behaviour.
      if (std::isnan(x)) return 0;
      // -2^63 itself is refused too, as are both infinities.
      if (std::fabs(x) >= 0x1p63) return std::nullopt;
      // The magnitude is now below 2^63, so the conversion is defined and exact.
      return static_cast<int64_t>(x);
    }
    case CalcNumber::Kind::Decimal: {
      Decimal d = direction == RoundDirection::Floor  ? decimal_floor(n.d)
                  : direction == RoundDirection::Ceil ? decimal_ceil(n.d)
                                                      : decimal_trunc(n.d);
      // Empty when the rounded decimal does not fit, which callers report in the same way as a
      // float that is too large.
      return decimal_to_i64(d);
    }
  }
  return std::nullopt;
}

namespace {

// One body for floor, ceil and trunc, told apart by Direction. Info and ParamDocs are reference
// parameters, so their arguments must be objects with static storage duration, such as the
// namespace-scope constants below; a string literal could not be passed directly.
template <RoundDirection Direction, const NativeInfo& Info, const std::string_view& ParamDocs>
struct ToInteger {
  static constexpr const NativeInfo& info = Info;
  static auto params() { return std::tuple{Positional<CalcNumber>{"value", ParamDocs}}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Int); }
  static SourceResult<Value> call(Call& c, CalcNumber value) {
    // The value's own span is not kept, so a result out of range is reported at the call.
    auto r = round_to_int(value, Direction);
    if (!r) return support::err(calc_error(c.span, kTooLarge));
    return Value::integer(*r);
  }
};

constexpr NativeInfo kFloor{
    .name = "floor",
    .title = "Floor",
    .docs =
        "Rounds a number down to the nearest integer.\n\nIf the number is already an "
        "integer, it is returned unchanged.\n\nNote that this function will always return "
        "an integer, and will error if the resulting float or decimal is larger than the "
        "maximum 64-bit signed integer or smaller than the minimum for that type.\n\n"
        "```example\n#calc.floor(500.1)\n```",
    .qualified_name = "floor",
};
constexpr NativeInfo kCeil{
    .name = "ceil",
    .title = "Ceil",
    .docs =
        "Rounds a number up to the nearest integer.\n\nIf the number is already an "
        "integer, it is returned unchanged.\n\nNote that this function will always return "
        "an integer, and will error if the resulting float or decimal is larger than the "
        "maximum 64-bit signed integer or smaller than the minimum for that type.\n\n"
        "```example\n#calc.ceil(500.1)\n```",
    .qualified_name = "ceil",
};
constexpr NativeInfo kTrunc{
    .name = "trunc",
    .title = "Truncate",
    .docs =
        "Returns the integer part of a number.\n\nIf the number is already an integer, it "
        "is returned unchanged.\n\nNote that this function will always return an integer, "
        "and will error if the resulting float or decimal is larger than the maximum 64-bit "
        "signed integer or smaller than the minimum for that type.\n\n```example\n"
        "#calc.trunc(15.9)\n```",
    .qualified_name = "trunc",
};
constexpr std::string_view kFloorDocs = "The number to round down.";
constexpr std::string_view kCeilDocs = "The number to round up.";
constexpr std::string_view kTruncDocs = "The number to truncate.";

struct Fract {
  static constexpr NativeInfo info{
      .name = "fract",
      .title = "Fractional",
      .docs =
          "Returns the fractional part of a number.\n\nIf the number is an integer, returns "
          "`0`.\n\n```example\n#calc.fract(-3.1)\n```",
      .qualified_name = "fract",
  };
  static auto params() {
    return std::tuple{Positional<CalcNumber>{"value", "The number to truncate."}};
  }
  static CastInfo returns() { return calc_number_output_info(); }
  static SourceResult<Value> call(Call&, CalcNumber value) {
    switch (value.kind) {
      case CalcNumber::Kind::Int:
        return Value::integer(0);
      case CalcNumber::Kind::Float:
        // Subtracting the truncated rather than the floored value keeps the sign: -3.1 gives about
        // -0.1, not 0.9.
        return Value::float_(value.f - std::trunc(value.f));
      case CalcNumber::Kind::Decimal:
        return Value::decimal(decimal_fract(value.d));
    }
    return Value::integer(0);
  }
};

// To the nearest multiple of 10^n, ties away from zero: q counts tens of
// 10^(n-1) plus the deciding digit, which is folded into q before the
// product.
SourceResult<Value> round_int(int64_t value, int64_t digits, SpanBits call) {
  // An integer has no decimal places to drop, so only negative digits change it.
  if (digits >= 0) return Value::integer(value);
  // Clamping first keeps the negation from overflowing when digits is the smallest 64-bit integer.
  int64_t n = -std::max<int64_t>(digits, -32768);
  // Half of 10^20 is already larger than any 64-bit magnitude, so the result is 0. Stopping at 19
  // also keeps p at or below 10^18, which fits.
  if (n >= 20) return Value::integer(0);
  int64_t p = 1;
  // Starts at 1, so p is 10^(n-1), one power below the rounding unit.
  for (int64_t i = 1; i < n; ++i) p *= 10;
  // For 3350 with digits -2, p is 10, q is 335 and the deciding digit is 5; q moves up to 340 and
  // the product is 3400. For 3333, q is 333 and drops to 330, giving 3300. The digits cut off by
  // this division cannot change the outcome, since ties go away from zero.
  int64_t q = value / p;
  // The value is smaller than a tenth of the rounding unit, so it is nowhere near the halfway
  // point.
  if (q == 0) return Value::integer(0);
  int64_t d = q % 10;
  int64_t magnitude = d < 0 ? -d : d;
  if (magnitude >= 5) {
    // The remainder has the sign of q, so negatives move down: -335 takes a step of -5 to -340.
    int64_t step = q < 0 ? -(10 - magnitude) : 10 - magnitude;
    // Can overflow when n is 1, as q is then the value itself: the largest 64-bit integer ends in
    // 7 and would need 3 more.
    if (__builtin_add_overflow(q, step, &q)) return support::err(calc_error(call, kTooLarge));
  } else {
    q -= d;
  }
  int64_t r;
  // Rounding up can leave the range even when the input fits: 9 * 10^18 with digits -19 has q go
  // from 9 to 10, and 10^19 is too large.
  if (__builtin_mul_overflow(q, p, &r)) return support::err(calc_error(call, kTooLarge));
  return Value::integer(r);
}

SourceResult<Value> round_decimal(const Decimal& value, int64_t digits, SpanBits call) {
  // Makes the cast to uint32_t below lossless for positive digits.
  digits = std::clamp<int64_t>(digits, INT32_MIN, INT32_MAX);
  if (digits >= 0) return Value::decimal(decimal_round(value, static_cast<uint32_t>(digits)));
  // In 64 bits, so that the smallest digits neither overflows the negation
  // nor the sum with the scale.
  int64_t n = -digits;
  int64_t scale = static_cast<int64_t>(value.scale()) + n;
  // Besides answering 0 for a scale the type cannot hold, this bounds n by kDecimalMaxScale, and
  // with it the loop that builds the power of ten.
  if (scale > static_cast<int64_t>(kDecimalMaxScale)) return Value::decimal(Decimal::from_int(0));
  // Dividing by 10^n is raising the scale by n.
  Decimal shifted =
      Decimal::from_parts(value.negative(), static_cast<uint32_t>(scale), value.magnitude());
  // For 3333.45 with digits -2, the scale goes from 2 to 4 and the same magnitude reads 33.3345;
  // this rounds it to 33, and multiplying by 100 gives 3300.
  Decimal rounded = decimal_round(shifted, 0);
  unsigned __int128 power = 1;
  for (int64_t i = 0; i < n; ++i) power *= 10;
  auto product = decimal_mul(rounded, Decimal::from_parts(false, 0, power));
  // Rounding away from zero may push a value near the decimal limit past it, so the product has to
  // be checked.
  if (!product) return support::err(calc_error(call, kTooLarge));
  return Value::decimal(*product);
}

Value round_default_digits() { return Value::integer(0); }

struct Round {
  static constexpr NativeInfo info{
      .name = "round",
      .title = "Round",
      .docs =
          "Rounds a number to the nearest integer.\n\nHalf-integers are rounded away from "
          "zero.\n\nOptionally, a number of decimal places can be specified. If negative, "
          "its absolute value will indicate the amount of significant integer digits to "
          "remove before the decimal point.\n\nNote that this function will return the "
          "same type as the operand. That is, applying `round` to a float will return a "
          "float, and to a decimal, another decimal. You may explicitly convert the output "
          "of this function to an integer with `int`, but note that such a conversion will "
          "error if the float or decimal is larger than the maximum 64-bit signed integer "
          "or smaller than the minimum integer.\n\nIn addition, this function can error if "
          "there is an attempt to round beyond the maximum or minimum integer or decimal. "
          "If the number is a float, such an attempt will cause `float.inf` or "
          "`-float.inf` to be returned for maximum and minimum respectively.\n\n"
          "```example\n#calc.round(3.1415, digits: 2) \\\n#calc.round(3333.45, digits: -2)\n```",
      .qualified_name = "round",
  };
  static auto params() {
    return std::tuple{Positional<CalcNumber>{"value", "The number to round."},
                      NamedOr<int64_t>{"digits",
                                       "If positive, the number of decimal places.\n\nIf "
                                       "negative, the number of significant integer digits "
                                       "that should be removed before the decimal point.",
                                       &round_default_digits}};
  }
  static CastInfo returns() { return calc_number_output_info(); }
  static SourceResult<Value> call(Call& c, CalcNumber value, int64_t digits) {
    switch (value.kind) {
      case CalcNumber::Kind::Int:
        return round_int(value.i, digits, c.span);
      case CalcNumber::Kind::Float: {
        // Clamping before the narrowing matters: 40000 becomes 32767, whereas a bare cast would
        // wrap to -25536 and round to the left of the decimal point.
        auto d = static_cast<int16_t>(std::clamp<int64_t>(digits, INT16_MIN, INT16_MAX));
        return Value::float_(utils::round_to_digits(value.f, d));
      }
      case CalcNumber::Kind::Decimal:
        return round_decimal(value.d, digits, c.span);
    }
    // Each Kind returns inside the switch, so this only satisfies the control path after it.
    return value.into_value();
  }
};

}  // namespace

// The three accessors here differ only in their template arguments; direction, info and parameter
// text must be changed together to stay matched.
const FunctionRecord& calc_floor() {
  return native_record<ToInteger<RoundDirection::Floor, kFloor, kFloorDocs>>();
}
const FunctionRecord& calc_ceil() {
  return native_record<ToInteger<RoundDirection::Ceil, kCeil, kCeilDocs>>();
}
const FunctionRecord& calc_trunc() {
  return native_record<ToInteger<RoundDirection::Trunc, kTrunc, kTruncDocs>>();
}
const FunctionRecord& calc_fract() { return native_record<Fract>(); }
const FunctionRecord& calc_round() { return native_record_by_cursor<Round>(); }

}  // namespace orvel::library
