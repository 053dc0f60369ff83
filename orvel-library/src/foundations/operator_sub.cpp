// Subtraction: numbers, measures, durations and date-times.
#include <chrono>
#include <cstdint>
#include <string>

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
  if (nanos >= kNanosPerSecond) {
    if (__builtin_add_overflow(seconds, 1, &seconds)) return std::nullopt;
    nanos -= kNanosPerSecond;
  } else if (nanos <= -kNanosPerSecond) {
    if (__builtin_sub_overflow(seconds, 1, &seconds)) return std::nullopt;
    nanos += kNanosPerSecond;
  }
  // Moving one second towards zero cannot overflow.
  if (seconds > 0 && nanos < 0) {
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
  if (!__builtin_sub_overflow(a.seconds, b.seconds, &seconds))
    d = normalize(seconds, int64_t{a.nanoseconds} - b.nanoseconds);
  if (!d) return support::err(hinted("overflow when subtracting durations"));
  return Value::duration(*d);
}

// ---- Date-times as (days since 1970-01-01, time of day) ----

int64_t days_of(const Datetime& d) {
  using namespace std::chrono;
  sys_days first{year{d.year()} / January / 1};
  return first.time_since_epoch().count() + static_cast<int64_t>(d.ordinal()) - 1;
}
int64_t second_of_day(const Datetime& d) { return (d.hour * 60 + d.minute) * 60 + d.second; }

constexpr int64_t kFirstDay =
    std::chrono::sys_days{std::chrono::year{-9999} / 1 / 1}.time_since_epoch().count();
constexpr int64_t kLastDay =
    std::chrono::sys_days{std::chrono::year{9999} / 12 / 31}.time_since_epoch().count();

Datetime date_from_days(int64_t days) {
  using namespace std::chrono;
  year_month_day ymd{sys_days{std::chrono::days{days}}};
  return Datetime::make_date(static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                             static_cast<unsigned>(ymd.day()));
}
Datetime with_time(Datetime d, int64_t second_of_day, int64_t nanos) {
  d.hour = static_cast<uint8_t>(second_of_day / 3600);
  d.minute = static_cast<uint8_t>(second_of_day / 60 % 60);
  d.second = static_cast<uint8_t>(second_of_day % 60);
  d.nanosecond = static_cast<uint32_t>(nanos);
  return d;
}

int64_t floor_div(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a % b < 0) != (b < 0)); }
int64_t floor_mod(int64_t a, int64_t b) { return a - floor_div(a, b) * b; }

// A date at midnight, or a date with its time, moved back by the duration.
// Everything counts in seconds from 1970 plus nanoseconds, which 64 bits
// hold for every representable date.
HintedResult<Value> datetime_minus(const Datetime& when, Duration by) {
  int64_t seconds = days_of(when) * kSecondsPerDay;
  int64_t nanos = 0;
  if (when.kind == Datetime::DateTime) {
    seconds += second_of_day(when);
    nanos = when.nanosecond;
  }
  nanos -= by.nanoseconds;
  seconds += floor_div(nanos, kNanosPerSecond);
  nanos = floor_mod(nanos, kNanosPerSecond);
  if (__builtin_sub_overflow(seconds, by.seconds, &seconds))
    return support::err(hinted("resulting value is out of range"));
  int64_t days = floor_div(seconds, kSecondsPerDay);
  if (days < kFirstDay || days > kLastDay)
    return support::err(hinted("resulting value is out of range"));
  int64_t sod = floor_mod(seconds, kSecondsPerDay);
  Datetime out = date_from_days(days);
  if (when.kind == Datetime::Date && sod == 0 && nanos == 0) return Value::datetime(out);
  out.kind = Datetime::DateTime;
  return Value::datetime(with_time(out, sod, nanos));
}

// A time of day on a 24-hour clock: whole days of the duration drop out.
Value time_minus(const Datetime& when, Duration by) {
  int64_t nanos = int64_t{when.nanosecond} - by.nanoseconds;
  int64_t seconds = second_of_day(when) - by.seconds % kSecondsPerDay;
  seconds += floor_div(nanos, kNanosPerSecond);
  nanos = floor_mod(nanos, kNanosPerSecond);
  return Value::datetime(with_time(when, floor_mod(seconds, kSecondsPerDay), nanos));
}

const char* kind_name(const Datetime& d) {
  switch (d.kind) {
    case Datetime::Date: return "date";
    case Datetime::Time: return "time";
    default: return "datetime";
  }
}

HintedResult<Value> datetime_difference(const Datetime& a, const Datetime& b) {
  if (a.kind != b.kind)
    return support::err(hinted(Str(std::string("cannot subtract ") + kind_name(b) + " from " +
                                   kind_name(a))));
  int64_t seconds = 0, nanos = 0;
  if (a.has_date()) seconds = (days_of(a) - days_of(b)) * kSecondsPerDay;
  if (a.has_time()) {
    seconds += second_of_day(a) - second_of_day(b);
    nanos = int64_t{a.nanosecond} - b.nanosecond;
  }
  // Within twenty thousand years: no overflow is possible.
  return Value::duration(*normalize(seconds, nanos));
}

// ---- Numbers ----

HintedResult<Value> decimal_result(std::optional<Decimal> d) {
  if (!d) return support::err(too_large());
  return Value::decimal(*d);
}

HintedResult<Value> mismatch(const Value& lhs, const Value& rhs) {
  return support::err(
      hinted(Str("cannot subtract " + long_name(rhs) + " from " + long_name(lhs))));
}

}  // namespace

HintedResult<Value> sub_values(Value lhs, Value rhs) {
  using K = ValueKind;
  switch (pair_of(lhs, rhs)) {
    case pair(K::Int, K::Int): {
      int64_t out;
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
      return length_result({a.abs - b.abs, a.em - b.em});
    }
    case pair(K::Length, K::Ratio): return relative_result(lhs.as_length(), -rhs.as_ratio().v);
    case pair(K::Length, K::Relative): {
      Length a = lhs.as_length();
      Rel b = rhs.as_relative();
      return relative_result({a.abs - b.len.abs, a.em - b.len.em}, -b.ratio.v);
    }
    case pair(K::Angle, K::Angle): return angle_result(lhs.as_angle().rad - rhs.as_angle().rad);
    case pair(K::Ratio, K::Length): {
      Length b = rhs.as_length();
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

    case pair(K::Datetime, K::Duration): {
      const Datetime& when = lhs.as_datetime();
      if (when.kind == Datetime::Time) return time_minus(when, rhs.as_duration());
      return datetime_minus(when, rhs.as_duration());
    }
    case pair(K::Datetime, K::Datetime):
      return datetime_difference(lhs.as_datetime(), rhs.as_datetime());
    case pair(K::Duration, K::Duration):
      return sub_durations(lhs.as_duration(), rhs.as_duration());
    default: return mismatch(lhs, rhs);
  }
}

}  // namespace orvel::library
