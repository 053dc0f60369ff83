// Datetimes: the datetime type (its constructor `datetime`, `today`, the
// accessors and `display`), the calendar queries the accessors and the
// display patterns read, and moving a datetime by a duration, which the `+`
// operator uses.
//
// A Datetime is a date of the proleptic Gregorian calendar with a year from
// -9999 to 9999, a time of day, or both. Results that would leave the year
// range fail with "value is too large"; nothing wraps.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "orvel-library/foundations/native.h"
#include "orvel-library/foundations/scalars.h"

namespace orvel::library {

namespace cast_detail {
inline Datetime read_datetime(const Value& v) { return v.as_datetime(); }
}  // namespace cast_detail
template <>
struct Cast<Datetime> : VariantCast<ValueKind::Datetime, Datetime, cast_detail::read_datetime> {};

inline constexpr int32_t kMinYear = -9999;
inline constexpr int32_t kMaxYear = 9999;

// ---- The calendar (dates only) ----

// Whether the year, month and day name a day of the calendar's range.
bool date_is_valid(int32_t year, unsigned month, unsigned day);
// Monday 1 to Sunday 7.
unsigned date_weekday(const Datetime& d);
// The ISO week-numbering year and week (1 to 53).
struct IsoWeek {
  int32_t year;
  unsigned week;
};
IsoWeek date_iso_week(const Datetime& d);

// ---- Arithmetic ----

// The datetime moved by the duration: a date is taken at midnight and stays
// a date when the result is midnight; a time wraps modulo 24 hours; a date
// with a time stays one.
HintedResult<Datetime> add_duration_to_datetime(Datetime d, Duration t);
// The same move by whole days (below 2^47 in magnitude) and nanoseconds
// (below two days' worth); nothing when a date leaves the year range.
// Subtraction moves by the negated parts of a duration, which exist even
// for the most negative one.
std::optional<Datetime> shift_datetime(Datetime d, int64_t days, int64_t nanos);
// Days since 1970-01-01 of a value with a date, nanoseconds since midnight
// of one with a time.
int64_t datetime_day_number(const Datetime& d);
int64_t datetime_nanos_of_day(const Datetime& d);

// ---- Assembly ----

struct DatetimeParts {
  std::optional<int32_t> year;
  std::optional<uint8_t> month, day, hour, minute, second;
};
// The time is checked before the date; the messages and hints are the
// constructor's.
HintedResult<Datetime> datetime_from_parts(const DatetimeParts& parts);
// "the `x` argument", "the `x` and `y` arguments", "the `x`, `y`, and `z`
// arguments".
std::string join_argument_names(std::span<const std::string_view> names);

// The type's constructor and its scope.
const FunctionRecord* datetime_type_constructor();
const Scope* datetime_type_scope();

}  // namespace orvel::library
