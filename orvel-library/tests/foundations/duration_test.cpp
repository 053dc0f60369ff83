/*
 * Checks how durations are built, read in other units, added and scaled. Each outcome is turned
 * into text first, so one table column can hold either a value or an error. Construction and unit
 * methods go through native calls with an argument list, and their errors end in the span they
 * point at, such as @10; addition and scaling are called directly and give no span.
 */
#include "orvel-library/foundations/duration.h"

#include <gtest/gtest.h>

#include <cmath>

#include "native_call.h"
#include "value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

const FunctionRecord& duration_fn() { return *duration_type_constructor(); }
using orvel::library::testing::I;
Value DurationD(int64_t s, int32_t ns = 0) { return Value::duration({s, ns}); }

// A unit method called on `self` with further arguments.
std::string unit(std::string_view name, Value self,
                 std::initializer_list<std::pair<const char*, Value>> more = {}) {
  Args args = make_args(more);
  // The receiver goes in front as an unnamed argument with span 9, so a receiver of the wrong kind
  // is reported at 9.
  args.items.insert(0, Arg{std::nullopt, std::move(self), 9, 9});
  return outcome(call_native(scope_function(duration_type_scope(), name), std::move(args)));
}

// A duration result as its total seconds ("90s"), else the outcome text.
std::string duration_made(const SourceResult<Value>& r) {
  // Whole seconds alone take the short form; a result with nanoseconds falls through to the full
  // text, so a fraction can't be lost unseen.
  if (r && r->is(ValueKind::Duration) && r->as_duration().nanoseconds == 0)
    return std::to_string(r->as_duration().seconds) + "s";
  return outcome(r);
}

// Prints both fields with their own signs, so a result such as 1s -1ns would show up as a
// mismatch. Only the first error is printed.
std::string parts(const HintedResult<Duration>& d) {
  if (!d) return "error: " + d.error()[0].str();
  return std::to_string(d->seconds) + "s " + std::to_string(d->nanoseconds) + "ns";
}

}  // namespace

TEST(DurationConstruct, ComponentsAndIntake) {
  struct Case {
    std::initializer_list<std::pair<const char*, Value>> args;
    const char* expected;
  };
  // Argument values have spans from 10 and whole arguments from 20, by position; 100 is the call.
  // In the weeks and seconds row, seconds is cast first although it stands second, hence 11. The
  // two last rows land exactly on the ends of the 64-bit range and must still succeed.
  const Case cases[] = {
      {{}, "0s"},
      {{{"seconds", I(1)}, {"seconds", I(5)}}, "5s"},
      {{{"hours", I(-1)}, {"minutes", I(30)}}, "-1800s"},
      {{{"weeks", I(1)}, {"days", I(1)}, {"hours", I(1)}, {"minutes", I(1)}, {"seconds", I(1)}},
       "694861s"},
      {{{"days", Value::float_(1.5)}}, "error: expected integer, found float @10"},
      {{{nullptr, I(3)}}, "error: unexpected argument @20"},
      {{{"years", I(3)}}, "error: unexpected argument: years @20"},
      // The cast of a later name is not reached once an earlier one fails.
      {{{"weeks", Value::str("x")}, {"seconds", Value::none()}},
       "error: expected integer, found none @11"},
      {{{"weeks", I(INT64_MAX / 604'800 + 1)}}, "error: value is too large @100"},
      {{{"seconds", I(INT64_MAX)}, {"minutes", I(1)}}, "error: value is too large @100"},
      {{{"seconds", I(INT64_MAX - 60)}, {"minutes", I(1)}}, "9223372036854775807s"},
      {{{"weeks", I(-1)}, {"seconds", I(INT64_MIN + 604'800)}}, "-9223372036854775808s"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(duration_made(call_native(duration_fn(), make_args(c.args))), c.expected);
}

TEST(DurationMethods, UnitsAsFloats) {
  EXPECT_EQ(unit("days", DurationD(2 * 604'800)), "14.0");
  EXPECT_EQ(unit("minutes", DurationD(90)), "1.5");
  // The unit is a total, not a remainder: 3 days give 72 hours, plus 12 makes 84.
  EXPECT_EQ(unit("hours", DurationD(3 * 86'400 + 12 * 3'600)), "84.0");
  EXPECT_EQ(unit("hours", DurationD(-1'800)), "-0.5");
  EXPECT_EQ(unit("weeks", DurationD(302'400)), "0.5");
  // The nanoseconds take part.
  EXPECT_EQ(unit("seconds", DurationD(1, 500'000'000)), "1.5");
  // make_args built this argument before the receiver was put in front, so it keeps span 20.
  EXPECT_EQ(unit("seconds", DurationD(1), {{nullptr, I(2)}}), "error: unexpected argument @20");
  EXPECT_EQ(unit("seconds", I(2)), "error: expected duration, found integer @9");
  // Called without the helper, since unit would supply a receiver.
  EXPECT_EQ(outcome(call_native(scope_function(duration_type_scope(), "weeks"), make_args({}))),
            "error: missing argument: self @100");
}

TEST(DurationArithmetic, AddKeepsSignsTogether) {
  struct Case {
    Duration a, b;
    const char* expected;
  };
  // Seconds and nanoseconds must end with the same sign and less than a full second of
  // nanoseconds. For 1.5s - 2s the raw sums are -1s and +500000000ns, which become 0s and
  // -500000000ns.
  const Case cases[] = {
      {{1, 500'000'000}, {-2, 0}, "0s -500000000ns"},
      {{1, 600'000'000}, {0, 600'000'000}, "2s 200000000ns"},
      {{-1, -600'000'000}, {0, -600'000'000}, "-2s -200000000ns"},
      {{2, 0}, {0, -1}, "1s 999999999ns"},
      {{-2, 0}, {0, 1}, "-1s -999999999ns"},
      {{INT64_MAX, 0}, {1, 0}, "error: value is too large"},
      {{INT64_MIN, 0}, {-1, 0}, "error: value is too large"},
      {{INT64_MAX, 500'000'000}, {0, 600'000'000}, "error: value is too large"},
      // Seconds beyond the range come back through the nanoseconds.
      {{INT64_MAX, 0}, {1, -500'000'000}, "9223372036854775807s 500000000ns"},
      {{INT64_MAX, 0}, {0, -500'000'000}, "9223372036854775806s 500000000ns"},
  };
  for (const Case& c : cases) EXPECT_EQ(parts(add_durations(c.a, c.b)), c.expected);
}

TEST(DurationArithmetic, ScaleRoundsToNanoseconds) {
  struct Case {
    Duration d;
    double factor;
    const char* expected;
  };
  // Results are rounded to the nearest nanosecond, so 0.4ns gives 0 and 0.6ns gives 1. A factor of
  // 2^63 is one past the largest second count and fails, while -2^62 fits exactly.
  const Case cases[] = {
      {{1, 0}, 1.5, "1s 500000000ns"},
      {{3, 0}, -0.5, "-1s -500000000ns"},
      {{0, 1}, 0.4, "0s 0ns"},
      {{0, 1}, 0.6, "0s 1ns"},
      {{10, 0}, 0, "0s 0ns"},
      {{1, 0}, std::nan(""), "error: value is too large"},
      {{1, 0}, INFINITY, "error: value is too large"},
      {{INT64_MAX / 2, 0}, 3, "error: value is too large"},
      {{1, 0}, 0x1p63, "error: value is too large"},
      {{1, 0}, -0x1p62, "-4611686018427387904s 0ns"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parts(scale_duration(c.d, c.factor)), c.expected) << c.factor;
}
