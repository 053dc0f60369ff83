/*
 * Checks how datetimes are built from arguments, read through their accessors, placed in the
 * calendar, moved by durations and asked of a world as today's date. The helpers turn each result
 * into text, so that tables can hold good results and errors side by side, with the error's span
 * after an at sign. Values that could wrap or overflow, such as leap days, negative years and the
 * ends of the integer range, get cases of their own. Two small worlds, one with a clock and one
 * without, stand behind the `today` test through a tracked wrapper and an engine context.
 */
#include "orvel-library/foundations/datetime.h"

#include <gtest/gtest.h>

#include "native_call.h"
#include "orvel-library/foundations/world.h"
#include "value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;
namespace utils = orvel::utils;

namespace {

const FunctionRecord& datetime_fn() { return *datetime_type_constructor(); }
const FunctionRecord& datetime_method(std::string_view name) {
  return scope_function(datetime_type_scope(), name);
}
using orvel::library::testing::I;

// A method called on `self` (at span 9) with further arguments.
SourceResult<Value> call_on(std::string_view name, Value self,
                            std::initializer_list<std::pair<const char*, Value>> more = {},
                            EngineContext* engine = nullptr) {
  // The receiver is inserted after the others have their spans, so an error in the first further
  // argument still points at 10 or 20 and one in the receiver at 9.
  Args args = make_args(more);
  args.items.insert(0, Arg{std::nullopt, std::move(self), 9, 9});
  return call_native(datetime_method(name), std::move(args), engine);
}

// Every accessor's result in scope order, "-" for none.
std::string accessors(const Datetime& d) {
  std::string out;
  for (const char* name :
       {"year", "month", "weekday", "day", "hour", "minute", "second", "ordinal"}) {
    auto r = call_on(name, Value::datetime(d));
    if (!out.empty()) out += ' ';
    // Only a successful none becomes "-". A failed call goes through `outcome`, so its error shows
    // up in the compared text.
    out += r && r->is(ValueKind::None) ? "-" : outcome(r);
  }
  return out;
}

// "2024-02-28", "01:00:00" or "2024-02-28 01:00:00".
std::string datetime_text(const Datetime& d) {
  // The year is printed without padding, so -44 gives "-44-03-15", and nanoseconds are left out. A
  // test that depends on them must read the field itself.
  char buf[64];
  std::string out;
  if (d.has_date()) {
    std::snprintf(buf, sizeof buf, "%d-%02u-%02u", d.year(), d.month(), d.day());
    out += buf;
  }
  if (d.has_time()) {
    // The space is written only when a date came first, so a lone time starts at its hour.
    std::snprintf(buf, sizeof buf, "%s%02u:%02u:%02u", out.empty() ? "" : " ", unsigned(d.hour),
                  unsigned(d.minute), unsigned(d.second));
    out += buf;
  }
  return out;
}

// A datetime result as its text, else the outcome text.
std::string datetime_made(const SourceResult<Value>& r) {
  // Datetimes are written in the short form the tables use. Everything else, errors included,
  // keeps the common outcome text.
  if (r && r->is(ValueKind::Datetime)) return datetime_text(r->as_datetime());
  return outcome(r);
}

std::string moved(Datetime d, Duration t) {
  auto r = add_duration_to_datetime(d, t);
  // Only the first diagnostic is used, and without its span, since this function is called
  // directly and not through arguments.
  if (!r) return "error: " + r.error()[0].str();
  return datetime_text(*r);
}

// It leaves `today` to the base class, which is how a world without a clock behaves in these
// tests.
class SourceOnly : public World {
 public:
  SourceAnswer source(orvel::syntax::FileId) const override {
    return support::err(FileError{FileError::Kind::NotFound, "/", {}, {}});
  }
};

// A world with a clock: it answers with a fixed date and notes the offset.
class ClockWorld : public World {
 public:
  SourceAnswer source(orvel::syntax::FileId) const override {
    return support::err(FileError{FileError::Kind::NotFound, "/", {}, {}});
  }
  // The date is the same whatever the offset, so a test learns what was asked from `asked` and not
  // from the answer.
  std::optional<Datetime> today(std::optional<Duration> offset) const override {
    asked = offset;
    return Datetime::make_date(2026, 12, 16);
  }
  // Mutable because `today` is const. It holds the offset of the latest call, and is empty both
  // before the first call and after a call without an offset.
  mutable std::optional<Duration> asked;
};

}  // namespace

TEST(DatetimeConstruct, KindsAndChecks) {
  struct Case {
    std::initializer_list<std::pair<const char*, Value>> args;
    const char* expected;
  };
  // Checks on one argument carry that value's span, checks on the whole carry 100. Year 3000000000
  // does not fit 32 bits and fails at 10, while 10000 fits but lies outside -9999 to 9999 and
  // fails at 100. Likewise hour 300 is too large as a number and hour 24 only as a time. Month 13
  // is refused at its own span, even before the missing year and day. 1900 has no February 29,
  // being divisible by 100 but not by 400. An unexpected argument is reported ahead of an
  // incomplete time.
  const Case cases[] = {
      {{{"year", I(2012)}, {"month", I(8)}, {"day", I(3)}}, "2012-08-03"},
      {{{"hour", I(18)}, {"minute", I(2)}, {"second", I(23)}}, "18:02:23"},
      {{{"year", I(2024)},
        {"month", I(2)},
        {"day", I(29)},
        {"hour", I(0)},
        {"minute", I(0)},
        {"second", I(0)}},
       "2024-02-29 00:00:00"},
      {{{"year", I(-9999)}, {"month", I(1)}, {"day", I(1)}}, "-9999-01-01"},
      {{{"year", I(2023)}, {"month", I(2)}, {"day", I(29)}}, "error: date is invalid @100"},
      {{{"year", I(1900)}, {"month", I(2)}, {"day", I(29)}}, "error: date is invalid @100"},
      {{{"year", I(2024)}, {"month", I(4)}, {"day", I(31)}}, "error: date is invalid @100"},
      {{{"year", I(2024)}, {"month", I(4)}, {"day", I(0)}}, "error: date is invalid @100"},
      {{{"year", I(10000)}, {"month", I(1)}, {"day", I(1)}}, "error: date is invalid @100"},
      {{{"year", I(3000000000)}, {"month", I(1)}, {"day", I(1)}}, "error: number too large @10"},
      {{{"year", I(-3000000000)}}, "error: number too large @10"},
      {{{"year", Value::str("2024")}}, "error: expected integer, found string @10"},
      // Each `year` is checked, though the last wins.
      {{{"year", Value::float_(1.0)}, {"year", I(2024)}},
       "error: expected integer, found float @10"},
      {{{"month", I(13)}}, "error: month is invalid @10"},
      {{{"month", I(0)}}, "error: month is invalid @10"},
      {{{"month", I(-1)}}, "error: number must be at least zero @10"},
      {{{"month", I(300)}}, "error: number too large @10"},
      {{{"hour", I(24)}, {"minute", I(0)}, {"second", I(0)}}, "error: time is invalid @100"},
      {{{"hour", I(0)}, {"minute", I(0)}, {"second", I(60)}}, "error: time is invalid @100"},
      {{{"hour", I(300)}, {"minute", I(0)}, {"second", I(0)}}, "error: number too large @10"},
      {{{"minute", I(1)}},
       "error: time is incomplete @100 | add the `hour` and `second` arguments to get a valid "
       "time"},
      {{{"hour", I(1)}},
       "error: time is incomplete @100 | add the `minute` and `second` arguments to get a valid "
       "time"},
      {{{"year", I(2024)}, {"day", I(1)}},
       "error: date is incomplete @100 | add the `month` argument to get a valid date"},
      {{{"year", I(2024)}, {"month", I(1)}, {"day", I(1)}, {"hour", I(1)}},
       "error: time is incomplete @100 | add the `minute` and `second` arguments to get a valid "
       "time"},
      {{},
       "error: at least one of date or time must be fully specified @100 | add the `hour`, "
       "`minute`, and `second` arguments to get a valid time | add the `year`, `month`, and "
       "`day` arguments to get a valid date"},
      {{{nullptr, I(1)}}, "error: unexpected argument @20"},
      {{{"hour", I(1)}, {"zone", I(1)}}, "error: unexpected argument: zone @21"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(datetime_made(call_native(datetime_fn(), make_args(c.args))), c.expected);
}

// Two names are joined by a bare "and", three take a comma before it as well, and a single name
// also changes the noun to the singular.
TEST(DatetimeConstruct, ArgumentNames) {
  constexpr std::string_view names[] = {"x", "y", "z"};
  EXPECT_EQ(join_argument_names({names, 1}), "the `x` argument");
  EXPECT_EQ(join_argument_names({names, 2}), "the `x` and `y` arguments");
  EXPECT_EQ(join_argument_names({names, 3}), "the `x`, `y`, and `z` arguments");
}

TEST(DatetimeAccessors, PartsWeekdaysAndOrdinals) {
  // August 3 is day 216 of a leap year: 213 days in January to July, plus 3. Parts that a value
  // lacks read as none, so a time has no ordinal and no weekday.
  EXPECT_EQ(accessors(Datetime::make_date(2012, 8, 3)), "2012 8 5 3 - - - 216");
  EXPECT_EQ(accessors(Datetime::make_time(18, 2, 23)), "- - - - 18 2 23 -");
  EXPECT_EQ(accessors(Datetime::make_datetime(2024, 2, 29, 1, 2, 3)), "2024 2 4 29 1 2 3 60");
  EXPECT_EQ(accessors(Datetime::make_date(2024, 12, 31)), "2024 12 2 31 - - - 366");
  struct Case {
    int32_t y;
    unsigned m, d, weekday;
  };
  // Weekdays run from 1 for Monday to 7 for Sunday. Year 0 exists and is a leap year: its March 1
  // is 306 days before Monday 0001-01-01, and 306 leaves 5 over whole weeks, which gives
  // Wednesday, 3. Dates this early would expose a remainder that turns negative.
  const Case weekdays[] = {{1, 1, 1, 1},    {2024, 1, 1, 1},  {1970, 1, 1, 4},  {0, 3, 1, 3},
                           {-1, 12, 31, 5}, {2000, 2, 29, 2}, {9999, 12, 31, 5}};
  for (const Case& c : weekdays)
    EXPECT_EQ(date_weekday(Datetime::make_date(c.y, c.m, c.d)), c.weekday) << c.y;
  EXPECT_EQ(outcome(call_on("year", I(1))), "error: expected datetime, found integer @9");
  EXPECT_EQ(
      outcome(call_on("year", Value::datetime(Datetime::make_date(1, 1, 1)), {{nullptr, I(1)}})),
      "error: unexpected argument @20");
}

TEST(DatetimeCalendar, IsoWeeks) {
  struct Case {
    int32_t y;
    unsigned m, d;
    int32_t iso_year;
    unsigned week;
  };
  // An ISO week belongs to the year that holds its Thursday. Monday 2024-12-30 has its Thursday on
  // January 2, so it is in week 1 of 2025, while Sunday 2021-01-03 still belongs to week 53 of
  // 2020.
  const Case cases[] = {{2021, 1, 3, 2020, 53},
                        {2021, 1, 4, 2021, 1},
                        {2024, 12, 30, 2025, 1},
                        {2020, 12, 31, 2020, 53},
                        {2026, 12, 16, 2026, 51}};
  for (const Case& c : cases) {
    IsoWeek w = date_iso_week(Datetime::make_date(c.y, c.m, c.d));
    EXPECT_EQ(w.year, c.iso_year) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(w.week, c.week) << c.y << "-" << c.m << "-" << c.d;
  }
}

TEST(DatetimeArithmetic, MovingByDurations) {
  Datetime date = Datetime::make_date(2024, 2, 28);
  // A plain date stays a date when moved by whole days. Any remainder gives it a time counted from
  // midnight, so one hour adds 01:00:00 and minus one second lands on 23:59:59 of the day before.
  EXPECT_EQ(moved(date, {86'400, 0}), "2024-02-29");
  EXPECT_EQ(moved(date, {2 * 86'400, 0}), "2024-03-01");
  EXPECT_EQ(moved(date, {3'600, 0}), "2024-02-28 01:00:00");
  EXPECT_EQ(moved(date, {-1, 0}), "2024-02-27 23:59:59");
  EXPECT_EQ(moved(date, {0, 0}), "2024-02-28");
  // Moves inside a year and across its ends, in leap and common years.
  EXPECT_EQ(moved(Datetime::make_date(2024, 12, 30), {86'400, 0}), "2024-12-31");
  EXPECT_EQ(moved(Datetime::make_date(2024, 12, 31), {86'400, 0}), "2025-01-01");
  EXPECT_EQ(moved(Datetime::make_date(2023, 12, 31), {86'400, 0}), "2024-01-01");
  EXPECT_EQ(moved(Datetime::make_date(2023, 1, 1), {-86'400, 0}), "2022-12-31");
  EXPECT_EQ(moved(Datetime::make_date(2024, 3, 1), {-86'400, 0}), "2024-02-29");
  EXPECT_EQ(moved(Datetime::make_date(2023, 3, 1), {-86'400, 0}), "2023-02-28");
  // Year -44 is a leap year, so March 15 is 31 + 29 + 14 = 74 days after January 1. One day more
  // crosses into -45.
  EXPECT_EQ(moved(Datetime::make_date(-44, 3, 15), {-86'400 * 74, 0}), "-44-01-01");
  EXPECT_EQ(moved(Datetime::make_date(-44, 3, 15), {-86'400 * 75, 0}), "-45-12-31");
  // 90061 seconds are one day, one hour, one minute and one second.
  EXPECT_EQ(moved(Datetime::make_datetime(2024, 8, 3, 18, 2, 23), {90'061, 0}),
            "2024-08-04 19:03:24");
  // A date with a time stays one, even at midnight.
  EXPECT_EQ(moved(Datetime::make_datetime(2024, 2, 28, 23, 0, 0), {3'600, 0}),
            "2024-02-29 00:00:00");
  // A time without a date wraps around midnight in both directions and drops the days.
  EXPECT_EQ(moved(Datetime::make_time(23, 0, 0), {7'200, 0}), "01:00:00");
  EXPECT_EQ(moved(Datetime::make_time(1, 0, 0), {-7'200, 0}), "23:00:00");
  // The smallest second count is 55808 short of a whole number of days, which wraps to 30592
  // seconds or 08:29:52. The negative nanoseconds take almost one second more, hence 51. Negating
  // the count first would overflow.
  EXPECT_EQ(moved(Datetime::make_time(0, 0, 0), {INT64_MIN, -999'999'999}), "08:29:51");
  // Dates may not leave the years -9999 to 9999. One second before the first day is already
  // outside, but a fraction of a second within the last one is still inside.
  EXPECT_EQ(moved(Datetime::make_date(9999, 12, 31), {86'400, 0}), "error: value is too large");
  EXPECT_EQ(moved(Datetime::make_date(-9999, 1, 1), {-1, 0}), "error: value is too large");
  EXPECT_EQ(moved(Datetime::make_date(2024, 1, 1), {INT64_MAX, 999'999'999}),
            "error: value is too large");
  EXPECT_EQ(moved(Datetime::make_datetime(9999, 12, 31, 23, 59, 59), {0, 999'999'999}),
            "9999-12-31 23:59:59");
  // The nanoseconds of a scaled duration are kept.
  auto r = add_duration_to_datetime(Datetime::make_time(0, 0, 0), {1, 500'000'000});
  ASSERT_TRUE(r);
  // Read from the field, as the text form does not show nanoseconds.
  EXPECT_EQ(r->nanosecond, 500'000'000u);
}

TEST(DatetimeToday, AsksTheTrackedWorld) {
  EXPECT_EQ(outcome(call_native(datetime_method("today"), make_args({}))),
            "error: unable to get the current date @100");
  // A world without a clock, as the application's, answers nothing.
  SourceOnly silent;
  utils::Tracked<World> tracked_silent(silent);
  EngineContext silent_engine;
  // The engine holds only a pointer to the tracked wrapper, so the world and the wrapper must both
  // outlive the calls.
  silent_engine.world = &tracked_silent;
  EXPECT_EQ(outcome(call_native(datetime_method("today"), make_args({{"offset", I(1)}}), &silent_engine)),
            "error: unable to get the current date @100");
  ClockWorld clock;
  utils::Tracked<World> tracked(clock);
  EngineContext engine;
  engine.world = &tracked;
  auto today = call_native(datetime_method("today"), make_args({{"offset", I(2)}}), &engine);
  EXPECT_EQ(datetime_made(today), "2026-12-16");
  ASSERT_TRUE(clock.asked);
  // An integer offset counts hours, so 2 arrives as 7200 seconds. A duration arrives unchanged,
  // such as the 90 seconds below.
  EXPECT_EQ(clock.asked->seconds, 7'200);
  EXPECT_TRUE(
      call_native(datetime_method("today"), make_args({{"offset", Value::duration({90, 0})}}), &engine));
  EXPECT_EQ(clock.asked->seconds, 90);
  EXPECT_TRUE(call_native(datetime_method("today"), make_args({{"offset", Value::auto_()}}), &engine));
  // Auto passes no offset. The field held 90 seconds from the call before, so finding it empty
  // proves that the world was asked again.
  EXPECT_FALSE(clock.asked);
  EXPECT_EQ(
      outcome(call_native(datetime_method("today"), make_args({{"offset", Value::str("+2")}}), &engine)),
      "error: expected duration, integer, or auto, found string @10");
  EXPECT_EQ(
      outcome(call_native(datetime_method("today"), make_args({{"offset", I(INT64_MAX / 3'000)}}), &engine)),
      "error: value is too large @100");
}
