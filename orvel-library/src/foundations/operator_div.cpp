// Division: the zero test first, whatever the dividend, then the pair of
// kinds.
#include <cmath>
#include <string>

#include "orvel-library/foundations/decimal_math.h"
#include "orvel-library/foundations/operators.h"
#include "operator_parts.h"

namespace orvel::library {

using namespace operator_parts;

namespace {

// Run on the divisor only. Kinds without a case count as non-zero, so dividing by a string goes on
// to the mismatch message and isn't reported as a division by zero.
bool is_zero(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Int: return v.as_int() == 0;
    case ValueKind::Float: return v.as_float() == 0.0;  // -0.0 too, NaN not
    case ValueKind::Length: return v.as_length().is_zero();
    case ValueKind::Angle: return v.as_angle().rad == 0.0;
    case ValueKind::Ratio: return v.as_ratio().v == 0.0;
    case ValueKind::Fraction: return v.as_fraction().v == 0.0;
    // Both parts have to be zero: 0pt + 50% is a usable divisor.
    case ValueKind::Relative: {
      Rel r = v.as_relative();
      return r.len.is_zero() && r.ratio.v == 0.0;
    }
    case ValueKind::Decimal: return decimal_is_zero(v.as_decimal());
    case ValueKind::Duration: {
      Duration d = v.as_duration();
      return d.seconds == 0 && d.nanoseconds == 0;
    }
    default: return false;
  }
}

// An integer or float divisor as a float; nothing for other kinds.
std::optional<double> number(const Value& v) {
  // Integers beyond 2^53 in size may round here. Ratios and decimals are left out on purpose of
  // the callers' cases: a length divided by a ratio finds no number and ends as a mismatch.
  if (v.is(ValueKind::Int)) return static_cast<double>(v.as_int());
  if (v.is(ValueKind::Float)) return v.as_float();
  return std::nullopt;
}

HintedResult<Value> div_mismatch(const Value& lhs, const Value& rhs) {
  return support::err(hinted(Str("cannot divide " + long_name(lhs) + " by " + long_name(rhs))));
}

// Seconds as a float back into a duration; NaN and lengths beyond the
// 64-bit seconds have none.
HintedResult<Value> duration_from_seconds(double seconds) {
  // 2^63 is exact as a double; every double below it in magnitude fits.
  if (!(std::fabs(seconds) < 9223372036854775808.0)) return support::err(too_large());
  // Truncation goes towards zero, so both parts carry the same sign: 1.5 gives 1 s and 500000000
  // ns, -1.5 gives -1 s and -500000000 ns.
  double whole = std::trunc(seconds);
  auto s = static_cast<int64_t>(whole);
  auto ns = static_cast<int64_t>(std::round((seconds - whole) * 1e9));
  // Rounding can lift the fraction to a full second. A fraction of 0.9999999996 rounds to
  // 1000000000 ns, which becomes one more second and 0 ns, keeping the nanoseconds below 10^9 in
  // size.
  if (ns >= 1'000'000'000 || ns <= -1'000'000'000) {
    int64_t carry = ns > 0 ? 1 : -1;
    if (__builtin_add_overflow(s, carry, &s)) return support::err(too_large());
    ns -= carry * 1'000'000'000;
  }
  return Value::duration(Duration{s, static_cast<int32_t>(ns)});
}

// The sum is a double, so for very long durations the nanoseconds can vanish in rounding.
double seconds_of(Duration d) {
  return static_cast<double>(d.seconds) + static_cast<double>(d.nanoseconds) / 1e9;
}

}  // namespace

// A plain quotient exists only when both lengths use the same single unit: 2em / 4em is 0.5, while
// 10pt / 2em is an error. A zero divisor isn't caught here; div_values rules it out beforehand.
HintedResult<double> length_try_div(Length a, Length b) {
  if (a.abs == 0 && b.abs == 0) return a.em / b.em;
  if (a.em == 0 && b.em == 0) return a.abs / b.abs;
  return support::err(hinted("cannot divide these two lengths"));
}

// Either both ratios are zero and the lengths decide, or both lengths are zero and the ratios do.
// Mixed operands fail even when proportional, as in (10pt + 50%) / (20pt + 100%).
HintedResult<double> relative_try_div(Rel a, Rel b) {
  if (a.ratio.v == 0 && b.ratio.v == 0) return length_try_div(a.len, b.len);
  if (a.len.is_zero() && b.len.is_zero()) return a.ratio.v / b.ratio.v;
  return support::err(hinted("cannot divide these two relative lengths"));
}

HintedResult<Value> div_values(const Value& lhs, const Value& rhs) {
  using K = ValueKind;
  // Once this has passed, the quotients below need no zero test of their own. A NaN divisor does
  // get through.
  if (is_zero(rhs)) return support::err(hinted("cannot divide by zero"));
  auto as_float = [](HintedResult<double> r) -> HintedResult<Value> {
    if (!r) return support::err(std::move(r).error());
    return Value::float_(*r);
  };
  std::optional<double> n = number(rhs);
  switch (lhs.kind()) {
    case K::Int:
    case K::Float: {
      if (rhs.is(K::Decimal)) {
        // Floats and decimals don't mix: this break leads to the mismatch error, and the decimal
        // case below likewise accepts only an integer or a decimal divisor.
        if (lhs.is(K::Float)) break;
        return decimal_result(decimal_div(decimal_from_int(lhs.as_int()), rhs.as_decimal()));
      }
      if (!n) break;
      // Two integers also give a float, so 7 / 2 is 3.5. The left operand is an integer or float
      // in this case, so number(lhs) has a value.
      return Value::float_(*number(lhs) / *n);
    }
    case K::Decimal:
      if (rhs.is(K::Int))
        return decimal_result(decimal_div(lhs.as_decimal(), decimal_from_int(rhs.as_int())));
      if (rhs.is(K::Decimal)) return decimal_result(decimal_div(lhs.as_decimal(), rhs.as_decimal()));
      break;
    case K::Length: {
      Length a = lhs.as_length();
      // The result helpers turn NaN into zero, so a length divided by a NaN float comes out as a
      // zero length.
      if (n) return length_result({a.abs / *n, a.em / *n});
      if (rhs.is(K::Length)) return as_float(length_try_div(a, rhs.as_length()));
      // With its ratio part zero, the divisor is a plain length and can be divided by as one.
      if (rhs.is(K::Relative) && rhs.as_relative().ratio.v == 0)
        return as_float(length_try_div(a, rhs.as_relative().len));
      break;
    }
    case K::Angle:
      if (n) return angle_result(lhs.as_angle().rad / *n);
      if (rhs.is(K::Angle)) return Value::float_(lhs.as_angle().rad / rhs.as_angle().rad);
      break;
    case K::Ratio:
      if (n) return ratio_result(lhs.as_ratio().v / *n);
      if (rhs.is(K::Ratio)) return Value::float_(lhs.as_ratio().v / rhs.as_ratio().v);
      if (rhs.is(K::Relative) && rhs.as_relative().len.is_zero())
        return Value::float_(lhs.as_ratio().v / rhs.as_relative().ratio.v);
      break;
    case K::Relative: {
      Rel a = lhs.as_relative();
      if (n) return relative_result({a.len.abs / *n, a.len.em / *n}, a.ratio.v / *n);
      if (rhs.is(K::Length) && a.ratio.v == 0) return as_float(length_try_div(a.len, rhs.as_length()));
      if (rhs.is(K::Ratio) && a.len.is_zero()) return Value::float_(a.ratio.v / rhs.as_ratio().v);
      if (rhs.is(K::Relative)) return as_float(relative_try_div(a, rhs.as_relative()));
      break;
    }
    case K::Fraction:
      if (n) return fraction_result(lhs.as_fraction().v / *n);
      if (rhs.is(K::Fraction)) return Value::float_(lhs.as_fraction().v / rhs.as_fraction().v);
      break;
    case K::Duration:
      // The division happens in float seconds: 90 s / 4 is 22.5, stored as 22 s and 500000000 ns.
      // A NaN result is refused as too large.
      if (n) return duration_from_seconds(seconds_of(lhs.as_duration()) / *n);
      if (rhs.is(K::Duration))
        return Value::float_(seconds_of(lhs.as_duration()) / seconds_of(rhs.as_duration()));
      break;
    default: break;
  }
  // Each break above ends here, so a supported left kind with an unsupported right kind gets the
  // same message as an unknown left kind.
  return div_mismatch(lhs, rhs);
}

}  // namespace orvel::library
