/*
 * Builds, adds and scales durations, and gives scripts a constructor and methods that express a
 * duration in one unit. A duration is whole seconds plus nanoseconds; sums and scaled values pass
 * through normalize, which restores the agreed form and rejects what 64-bit seconds cannot hold.
 * The constructor takes whole units only and so checks its own arithmetic.
 */
#include "orvel-library/foundations/duration.h"

#include <cmath>
#include <cstdint>

#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/records.h"

namespace orvel::library {

namespace {

constexpr int32_t kDurationNanosPerSecond = 1'000'000'000;

HintedMessage duration_too_large() { return error_from_message("value is too large"); }

// Seconds and nanoseconds that may disagree in sign or reach 10^9, brought
// back to the stored form; wide, so that sums of two durations fit.
HintedResult<Duration> normalize(__int128 seconds, int64_t nanos) {
  // Division truncates toward zero, so the remainder keeps the sign of nanos and stays below one
  // second in size.
  seconds += nanos / kDurationNanosPerSecond;
  nanos %= kDurationNanosPerSecond;
  // One second is traded to make the signs agree: 2 s and -300,000,000 ns become 1 s and
  // 700,000,000 ns. With zero seconds, the nanoseconds may have either sign.
  if (seconds > 0 && nanos < 0) {
    nanos += kDurationNanosPerSecond;
    seconds -= 1;
  } else if (seconds < 0 && nanos > 0) {
    nanos -= kDurationNanosPerSecond;
    seconds += 1;
  }
  // The range is checked last, because the trade above can bring a value one past the limit back
  // into range.
  if (seconds > INT64_MAX || seconds < INT64_MIN) return support::err(duration_too_large());
  return Duration{static_cast<int64_t>(seconds), static_cast<int32_t>(nanos)};
}

Value zero_default() { return Value::integer(0); }

struct DurationConstruct {
  static constexpr NativeInfo info{
      .name = "duration",
      .title = "Construct",
      .docs =
          "Creates a new duration.\n\nYou can specify the duration using weeks, days, hours, "
          "minutes and seconds. You can also get a duration by subtracting two datetimes.",
      .qualified_name = "Duration::construct",
  };
  static auto params() {
    return std::tuple{NamedOr<int64_t>{"seconds", "The number of seconds.", zero_default},
                      NamedOr<int64_t>{"minutes", "The number of minutes.", zero_default},
                      NamedOr<int64_t>{"hours", "The number of hours.", zero_default},
                      NamedOr<int64_t>{"days", "The number of days.", zero_default},
                      NamedOr<int64_t>{"weeks", "The number of weeks.", zero_default}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Duration); }
  static SourceResult<Value> call(Call& call, int64_t seconds, int64_t minutes, int64_t hours,
                                  int64_t days, int64_t weeks) {
    // Everything is summed in seconds: 1 hour and 30 minutes give 30 * 60 + 1 * 3,600 = 5,400.
    int64_t total = seconds;
    const std::pair<int64_t, int64_t> parts[] = {
        {minutes, 60}, {hours, 3'600}, {days, 86'400}, {weeks, 604'800}};
    for (const auto& [count, unit] : parts) {
      int64_t product = 0;
      // Both builtins return true on overflow. The running sum is checked at every step, so an
      // overflow midway is an error even if a later negative part would have undone it.
      if (__builtin_mul_overflow(count, unit, &product) ||
          __builtin_add_overflow(total, product, &total))
        return support::err(hinted_error_at(call.span, duration_too_large()));
    }
    return Value::duration({total, 0});
  }
};

// The five unit methods differ in their texts and the unit in seconds.
template <class Unit>
struct InUnit {
  static constexpr NativeInfo info = Unit::info;
  static auto params() { return std::tuple{Self<Duration>()}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Float); }
  static SourceResult<Value> call(Call&, Duration self) {
    // The whole duration is divided, fraction included: 90 seconds give 1.5 minutes.
    return Value::float_(duration_seconds_f64(self) / Unit::seconds);
  }
};

// The unit methods' records differ only in the unit's names and length.
#define ORVEL_DURATION_UNIT(Name, text, title_text, unit_seconds) \
  struct Name {                                                   \
    static constexpr NativeInfo info{                             \
        .name = text,                                             \
        .title = title_text,                                      \
        .docs = "The duration expressed in " text                 \
                ".\n\nThis function returns the total "           \
                "duration represented in " text                   \
                " as a floating-point number rather than "        \
                "the second component of the duration.",          \
        .qualified_name = "Duration::" text,                      \
    };                                                            \
    static constexpr double seconds = unit_seconds;               \
  };

// Each use defines a type with the info and seconds that InUnit reads. The text must be a string
// literal, as it is joined to the literals around it.
ORVEL_DURATION_UNIT(Seconds, "seconds", "Seconds", 1)
ORVEL_DURATION_UNIT(Minutes, "minutes", "Minutes", 60)
ORVEL_DURATION_UNIT(Hours, "hours", "Hours", 3'600)
ORVEL_DURATION_UNIT(Days, "days", "Days", 86'400)
ORVEL_DURATION_UNIT(Weeks, "weeks", "Weeks", 604'800)

#undef ORVEL_DURATION_UNIT

}  // namespace

double duration_seconds_f64(Duration d) {
  // A double holds whole seconds exactly up to 2^53; for longer durations the sum is rounded.
  return static_cast<double>(d.seconds) + static_cast<double>(d.nanoseconds) / 1e9;
}

HintedResult<Duration> add_durations(Duration a, Duration b) {
  // Widening comes before the addition, so two large values cannot overflow. Twice 1 s and
  // 600,000,000 ns gives 2 s and 1,200,000,000 ns, which normalize turns into 3 s and 200,000,000
  // ns.
  return normalize(static_cast<__int128>(a.seconds) + b.seconds,
                   int64_t{a.nanoseconds} + b.nanoseconds);
}

HintedResult<Duration> scale_duration(Duration d, double factor) {
  double total = duration_seconds_f64(d) * factor;
  // 2^63 itself is out of range; NaN fails every comparison.
  if (!(std::fabs(total) < 0x1p63)) return support::err(duration_too_large());
  // Truncation gives both parts the same sign: -1.5 splits into -1 s and -500,000,000 ns.
  double whole = std::trunc(total);
  // Rounding can reach a full second, as a rest of 0.9999999999 does; normalize then carries it
  // over.
  auto nanos = static_cast<int64_t>(std::llround((total - whole) * 1e9));
  return normalize(static_cast<int64_t>(whole), nanos);
}

const FunctionRecord* duration_type_constructor() { return &native_record<DurationConstruct>(); }

const Scope* duration_type_scope() {
  static const Scope* scope = [] {
    auto* s = new Scope();
    // InUnit is what gets registered; the unit types just supply its texts and divisor.
    define_native(*s, "seconds", native_record<InUnit<Seconds>>());
    define_native(*s, "minutes", native_record<InUnit<Minutes>>());
    define_native(*s, "hours", native_record<InUnit<Hours>>());
    define_native(*s, "days", native_record<InUnit<Days>>());
    define_native(*s, "weeks", native_record<InUnit<Weeks>>());
    return s;
  }();
  return scope;
}

}  // namespace orvel::library
