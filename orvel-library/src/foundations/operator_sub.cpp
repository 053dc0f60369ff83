// Subtraction: numbers, measures, durations and date-times.
#include <cstdint>
#include <string>

#include "orvel-library/foundations/datetime.h"
#include "orvel-library/foundations/decimal_math.h"
#include "orvel-library/foundations/operators.h"
#include "operator_parts.h"

namespace orvel::library {

using namespace operator_parts;

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kNanosPerSecond = 1'000'000'000;

// ---- Durations ----

// Seconds and nanoseconds of any signs with |nanos| < 2 * 10^9, brought to
// one sign and |nanos| < 10^9; nothing when the seconds overflow.
std::optional<Duration> normalize(int64_t seconds, int64_t nanos) {
  // One carry is enough given the bound on nanos: 1 s with 1500000000 ns becomes 2 s with
  // 500000000 ns.
  if (nanos >= kNanosPerSecond) {
    if (__builtin_add_overflow(seconds, 1, &seconds)) return std::nullopt;
    nanos -= kNanosPerSecond;
  } else if (nanos <= -kNanosPerSecond) {
    if (__builtin_sub_overflow(seconds, 1, &seconds)) return std::nullopt;
    nanos += kNanosPerSecond;
  }
  // Moving one second towards zero cannot overflow.
  if (seconds > 0 && nanos < 0) {
    // Borrows a second so that both parts agree in sign: 1 s with -300000000 ns becomes 0 s with
    // 700000000 ns. When seconds is zero, nanos keeps whichever sign it has.
    --seconds;
    nanos += kNanosPerSecond;
  } else if (seconds < 0 && nanos > 0) {
    ++seconds;
    nanos -= kNanosPerSecond;
  }
  return Duration{seconds, static_cast<int32_t>(nanos)};
}

HintedResult<Value> sub_durations(Duration a, Duration b) {
  int64_t seconds;
  std::optional<Duration> d;
  // An overflow in the subtraction leaves d empty just as one inside normalize does, so a single
  // test below covers both. Two nanosecond parts below 10^9 in size differ by less than 2 * 10^9,
  // as normalize requires.
  if (!__builtin_sub_overflow(a.seconds, b.seconds, &seconds))
    d = normalize(seconds, int64_t{a.nanoseconds} - b.nanoseconds);
  if (!d) return support::err(hinted("overflow when subtracting durations"));
  return Value::duration(*d);
}

// ---- Date-times ----

HintedResult<Value> datetime_minus(const Datetime& when, Duration by) {
  // Whole days are split off so that only the remainder, under 86400 s, is multiplied into
  // nanoseconds; the full seconds count could overflow there. Division and remainder both follow
  // the sign of the duration, so 90000 s moves the date by -1 day and the time by -3600 s in
  // nanoseconds.
  std::optional<Datetime> moved =
      shift_datetime(when, -(by.seconds / kSecondsPerDay),
                     -((by.seconds % kSecondsPerDay) * kNanosPerSecond + by.nanoseconds));
  if (!moved) return support::err(hinted("resulting value is out of range"));
  return Value::datetime(*moved);
}

const char* kind_name(const Datetime& d) {
  switch (d.kind) {
    case Datetime::Date: return "date";
    case Datetime::Time: return "time";
    default: return "datetime";
  }
}

HintedResult<Value> datetime_difference(const Datetime& a, const Datetime& b) {
  // Only equal kinds subtract: a date and a datetime share no complete set of parts. The message
  // names b first because b is what is taken away.
  if (a.kind != b.kind)
    return support::err(hinted(Str(std::string("cannot subtract ") + kind_name(b) + " from " +
                                   kind_name(a))));
  int64_t seconds = 0, nanos = 0;
  // Days and time of day are added up separately; a pure date leaves nanos at zero and a pure time
  // contributes no days.
  if (a.has_date()) seconds = (datetime_day_number(a) - datetime_day_number(b)) * kSecondsPerDay;
  if (a.has_time()) {
    // This may be negative when the later date has the earlier time. From 23:00 to 01:00 the next
    // day it is -79200 s, and 86400 - 79200 leaves 7200 s. A leftover such as 86400 s with
    // -500000000 ns is settled by normalize as 86399 s and 500000000 ns.
    int64_t of_day = datetime_nanos_of_day(a) - datetime_nanos_of_day(b);
    seconds += of_day / kNanosPerSecond;
    nanos = of_day % kNanosPerSecond;
  }
  // Within twenty thousand years: no overflow is possible.
  return Value::duration(*normalize(seconds, nanos));
}

// ---- Numbers ----

HintedResult<Value> sub_mismatch(const Value& lhs, const Value& rhs) {
  // The right operand is named first, following the wording "subtract b from a".
  return support::err(
      hinted(Str("cannot subtract " + long_name(rhs) + " from " + long_name(lhs))));
}

}  // namespace

HintedResult<Value> operators_detail::sub_any(const Value& lhs, const Value& rhs) {
  using K = ValueKind;
  // Both kinds fold into one key, so a pair is supported only if it has its own case in this
  // order. Duration minus datetime has none, nor does float with decimal, and both end in the
  // mismatch error.
  switch (pair_of(lhs, rhs)) {
    case pair(K::Int, K::Int): {
      int64_t out;
      // Overflow is reported and not wrapped: the smallest 64-bit integer minus 1 is an error.
      if (__builtin_sub_overflow(lhs.as_int(), rhs.as_int(), &out))
        return support::err(too_large());
      return Value::integer(out);
    }
    case pair(K::Int, K::Float):
      return Value::float_(static_cast<double>(lhs.as_int()) - rhs.as_float());
    case pair(K::Int, K::Decimal):
      return decimal_result(decimal_sub(decimal_from_int(lhs.as_int()), rhs.as_decimal()));
    case pair(K::Float, K::Int):
      return Value::float_(lhs.as_float() - static_cast<double>(rhs.as_int()));
    case pair(K::Float, K::Float): return Value::float_(lhs.as_float() - rhs.as_float());
    case pair(K::Decimal, K::Int):
      return decimal_result(decimal_sub(lhs.as_decimal(), decimal_from_int(rhs.as_int())));
    case pair(K::Decimal, K::Decimal):
      return decimal_result(decimal_sub(lhs.as_decimal(), rhs.as_decimal()));

    case pair(K::Length, K::Length): {
      Length a = lhs.as_length(), b = rhs.as_length();
      // The helper maps a NaN part to zero, which is what infinity minus infinity would give.
      return length_result({a.abs - b.abs, a.em - b.em});
    }
    // The ratio is stored negated: 10pt - 20% becomes a relative of 10pt and -20%.
    case pair(K::Length, K::Ratio): return relative_result(lhs.as_length(), -rhs.as_ratio().v);
    case pair(K::Length, K::Relative): {
      Length a = lhs.as_length();
      Rel b = rhs.as_relative();
      return relative_result({a.abs - b.len.abs, a.em - b.len.em}, -b.ratio.v);
    }
    case pair(K::Angle, K::Angle): return angle_result(lhs.as_angle().rad - rhs.as_angle().rad);
    case pair(K::Ratio, K::Length): {
      Length b = rhs.as_length();
      // Here the length is the part taken away, so both its components change sign while the ratio
      // stays as it is.
      return relative_result({-b.abs, -b.em}, lhs.as_ratio().v);
    }
    case pair(K::Ratio, K::Ratio): return ratio_result(lhs.as_ratio().v - rhs.as_ratio().v);
    case pair(K::Ratio, K::Relative): {
      Rel b = rhs.as_relative();
      return relative_result({-b.len.abs, -b.len.em}, lhs.as_ratio().v - b.ratio.v);
    }
    case pair(K::Relative, K::Length): {
      Rel a = lhs.as_relative();
      Length b = rhs.as_length();
      return relative_result({a.len.abs - b.abs, a.len.em - b.em}, a.ratio.v);
    }
    case pair(K::Relative, K::Ratio): {
      Rel a = lhs.as_relative();
      return relative_result(a.len, a.ratio.v - rhs.as_ratio().v);
    }
    case pair(K::Relative, K::Relative): {
      Rel a = lhs.as_relative(), b = rhs.as_relative();
      return relative_result({a.len.abs - b.len.abs, a.len.em - b.len.em},
                             a.ratio.v - b.ratio.v);
    }
    case pair(K::Fraction, K::Fraction):
      return fraction_result(lhs.as_fraction().v - rhs.as_fraction().v);

    case pair(K::Datetime, K::Duration):
      return datetime_minus(lhs.as_datetime(), rhs.as_duration());
    case pair(K::Datetime, K::Datetime):
      // Two date-times give a duration, while the case above gives a date-time moved back.
      return datetime_difference(lhs.as_datetime(), rhs.as_datetime());
    case pair(K::Duration, K::Duration):
      return sub_durations(lhs.as_duration(), rhs.as_duration());
    default: return sub_mismatch(lhs, rhs);
  }
}

}  // namespace orvel::library
