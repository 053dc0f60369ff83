// The calendar under the datetime value: day numbers and weekdays from the
// C++ calendar types, and moving datetimes by durations.
#include <chrono>
#include <cstdint>

#include "orvel-library/foundations/datetime.h"
#include "orvel-library/foundations/intake.h"

namespace orvel::library {

namespace {

namespace chr = std::chrono;

constexpr int64_t kSecondsPerDay = 86'400;
constexpr int64_t kNanosPerSecond = 1'000'000'000;

constexpr int64_t kNanosPerDay = kSecondsPerDay * kNanosPerSecond;

// Days since 1970-01-01, from the packed year and day of the year.
int64_t day_number(const Datetime& d) {
  chr::sys_days first{chr::year{d.year()} / chr::January / 1};
  return first.time_since_epoch().count() + d.ordinal() - 1;
}

constexpr int64_t kFirstDay =
    chr::sys_days{chr::year{kMinYear} / chr::January / 1}.time_since_epoch().count();
constexpr int64_t kLastDay =
    chr::sys_days{chr::year{kMaxYear} / chr::December / 31}.time_since_epoch().count();

// a = q * b + r with 0 <= r < b.
int64_t floor_div(int64_t a, int64_t b, int64_t& rem) {
  int64_t q = a / b;
  rem = a % b;
  if (rem < 0) {
    rem += b;
    q -= 1;
  }
  return q;
}

Datetime with_day_number(Datetime d, int64_t days) {
  chr::year_month_day ymd{chr::sys_days{chr::days{days}}};
  Datetime date =
      Datetime::make_date(static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                          static_cast<unsigned>(ymd.day()));
  d.date = date.date;
  return d;
}

void set_time_of_day(Datetime& d, int64_t nanos_of_day) {
  int64_t seconds = nanos_of_day / kNanosPerSecond;
  d.nanosecond = static_cast<uint32_t>(nanos_of_day % kNanosPerSecond);
  d.hour = static_cast<uint8_t>(seconds / 3'600);
  d.minute = static_cast<uint8_t>(seconds / 60 % 60);
  d.second = static_cast<uint8_t>(seconds % 60);
}

int64_t nanos_of_day(const Datetime& d) {
  return ((d.hour * int64_t{60} + d.minute) * 60 + d.second) * kNanosPerSecond + d.nanosecond;
}

}  // namespace

bool date_is_valid(int32_t year, unsigned month, unsigned day) {
  if (year < kMinYear || year > kMaxYear) return false;
  return chr::year_month_day{chr::year{year}, chr::month{month}, chr::day{day}}.ok();
}

unsigned date_weekday(const Datetime& d) {
  return chr::weekday{chr::sys_days{chr::days{day_number(d)}}}.iso_encoding();
}

IsoWeek date_iso_week(const Datetime& d) {
  // The ISO year of a day is the year of the Thursday of its week.
  int64_t days = day_number(d);
  int64_t thursday = days - (date_weekday(d) - 1) + 3;
  chr::year_month_day ymd{chr::sys_days{chr::days{thursday}}};
  int64_t first = chr::sys_days{ymd.year() / chr::January / 1}.time_since_epoch().count();
  return {static_cast<int>(ymd.year()), static_cast<unsigned>((thursday - first) / 7 + 1)};
}

int64_t datetime_day_number(const Datetime& d) { return day_number(d); }
int64_t datetime_nanos_of_day(const Datetime& d) { return nanos_of_day(d); }

std::optional<Datetime> shift_datetime(Datetime d, int64_t days, int64_t nanos) {
  int64_t start = d.has_time() ? nanos_of_day(d) : 0;
  int64_t of_day = 0;
  int64_t carry = floor_div(start + nanos, kNanosPerDay, of_day);
  set_time_of_day(d, of_day);
  if (d.kind == Datetime::Time) return d;
  // |days| is below 2^47, so the sums cannot overflow.
  int64_t ordinal = int64_t{d.ordinal()} + days + carry;
  if (ordinal >= 1 && ordinal <= ((d.date & 1) != 0 ? 366 : 365)) {
    // Within the same year only the packed day of the year changes, with no
    // calendar conversion; most moves stay there.
    uint32_t packed = static_cast<uint32_t>(d.date) & ~(uint32_t{0x1FF} << 4);
    d.date = static_cast<int32_t>(packed | static_cast<uint32_t>(ordinal) << 4);
  } else {
    int64_t day = day_number(d) + days + carry;
    if (day < kFirstDay || day > kLastDay) return std::nullopt;
    d = with_day_number(d, day);
  }
  if (d.kind == Datetime::Date) {
    if (of_day == 0) return d;
    d.kind = Datetime::DateTime;
  }
  return d;
}

HintedResult<Datetime> add_duration_to_datetime(Datetime d, Duration t) {
  // Whole days apart from the rest, so that nothing overflows: the rest and
  // a time of day stay within two days of nanoseconds.
  auto moved = shift_datetime(d, t.seconds / kSecondsPerDay,
                              (t.seconds % kSecondsPerDay) * kNanosPerSecond + t.nanoseconds);
  if (!moved) return support::err(error_from_message("value is too large"));
  return *moved;
}

}  // namespace orvel::library
