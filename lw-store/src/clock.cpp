/*
 * Supplies the store's time as milliseconds since the Unix epoch and turns such a value into UTC
 * text. A replacement clock, once set, is asked instead of the system clock; one mutex guards both
 * setting and use. The two formatters share the calendar conversion and depend on their argument
 * alone.
 */
#include "lw-store/clock.h"

#include <chrono>
#include <cstdio>
#include <mutex>

namespace lw::store {
namespace {

std::mutex g_clock_mutex;
std::function<std::uint64_t()> g_test_clock;

struct CivilTime {
  long long year;
  unsigned month, day, hour, minute, second;
};

// Days since 1970-01-01 to the proleptic Gregorian date (H. Hinnant's
// civil_from_days).
CivilTime civil(std::uint64_t ms) {
  std::uint64_t secs = ms / 1000;
  long long days = static_cast<long long>(secs / 86400);
  std::uint64_t rem = secs % 86400;
  // Shifts day 0 to 0000-03-01, so that the leap day ends each counted year. For 1970-01-01: era
  // 4, doe 135080, yoe 369, doy 306, mp 10, so d is 1, m is 1 and the year steps from 1969 to
  // 1970.
  days += 719468;
  long long era = days / 146097;
  unsigned doe = static_cast<unsigned>(days - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = static_cast<long long>(yoe) + era * 400;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  unsigned d = doy - (153 * mp + 2) / 5 + 1;
  unsigned m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  return {y,
          m,
          d,
          static_cast<unsigned>(rem / 3600),
          static_cast<unsigned>(rem / 60 % 60),
          static_cast<unsigned>(rem % 60)};
}

}  // namespace

std::uint64_t now_ms() {
  {
    // The replacement clock runs with the lock held, so it must not call now_ms or
    // set_clock_for_testing itself.
    std::lock_guard lock(g_clock_mutex);
    if (g_test_clock) return g_test_clock();
  }
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  // A system time before 1970 reads as 0; the cast would turn it into a huge number.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

std::string utc_timestamp(std::uint64_t ms) {
  CivilTime t = civil(ms);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02u:%02u:%02uZ", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return buf;
}

std::string backup_stamp(std::uint64_t ms) {
  CivilTime t = civil(ms);
  char buf[48];
  // The milliseconds tell apart stamps from the same second: 1 gives 19700101T000000001Z.
  std::snprintf(buf, sizeof buf, "%04lld%02u%02uT%02u%02u%02u%03uZ", t.year, t.month, t.day, t.hour,
                t.minute, t.second, static_cast<unsigned>(ms % 1000));
  return buf;
}

void set_clock_for_testing(std::function<std::uint64_t()> clock) {
  std::lock_guard lock(g_clock_mutex);
  g_test_clock = std::move(clock);
}

}  // namespace lw::store
