/*
 * Implements the datetime type for scripts: its constructor, today, display and the accessors of
 * its parts. The constructor collects optional components into DatetimeParts, and
 * datetime_from_parts decides whether they make a date, a time or both. The Cast specializations
 * and PatternParam check arguments as they are taken, before the call function runs. display
 * formats with the given pattern or one chosen by the kind of datetime, and the accessors give
 * none for a part the datetime lacks.
 */
#include "orvel-library/foundations/datetime.h"

#include <cstdint>

#include "orvel-library/foundations/datetime_format.h"
#include "orvel-library/foundations/duration.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/native_cursor.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/world.h"

namespace orvel::library {

namespace {

// ---- The constructor's components ----

// A year: any integer of 32 bits; the range of the calendar is checked with
// the whole date.
struct Year32 {
  int32_t v;
};
// A month: a byte (cast_value_to_u8), then 1 to 12.
struct MonthNumber {
  uint8_t v;
};

}  // namespace

// The unnamed namespace is closed around this and the other specializations, since a
// specialization has to be declared in a namespace that encloses the template Cast.
template <>
struct Cast<Year32> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Int); }
  static HintedResult<Year32> cast(Value v) {
    if (!v.is(ValueKind::Int)) return support::err(cast_mismatch_error(describe(), v));
    int64_t n = v.as_int();
    // Checked before narrowing: 2147483648 would not fit in 32 bits and gives an error here
    // instead of a different year.
    if (n < INT32_MIN || n > INT32_MAX) return support::err(error_from_message("number too large"));
    return Year32{static_cast<int32_t>(n)};
  }
  static CastInfo describe() { return CastInfo::of(ValueKind::Int); }
};

template <>
struct Cast<MonthNumber> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Int); }
  static HintedResult<MonthNumber> cast(Value v) {
    // The byte cast comes first, so a number outside a byte fails with that cast's own error,
    // while 13 or 0 passes it and is rejected by the check below. A MonthNumber made here is
    // always from 1 to 12.
    LW_TRY(uint8_t m, cast_value_to_u8(v));
    if (m < 1 || m > 12) return support::err(error_from_message("month is invalid"));
    return MonthNumber{m};
  }
  static CastInfo describe() { return CastInfo::of(ValueKind::Int); }
};

namespace {

// `today`'s offset: auto (the local offset), whole hours, or a duration.
struct Offset {
  // The kind says which member counts: hours for Hours, exact for Exact, and neither for Auto.
  enum class Kind : uint8_t { Auto, Hours, Exact } kind = Kind::Auto;
  int64_t hours = 0;
  Duration exact;
};

}  // namespace

template <>
struct Cast<Offset> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Auto) || v.is(ValueKind::Int) || v.is(ValueKind::Duration);
  }
  static HintedResult<Offset> cast(Value v) {
    switch (v.kind()) {
      case ValueKind::Auto:
        // A default Offset has the kind Auto.
        return Offset{};
      case ValueKind::Int:
        // The number stays in hours here. Today::call turns it into seconds, where an overflow can
        // be reported at the span of the call.
        return Offset{Offset::Kind::Hours, v.as_int(), {}};
      case ValueKind::Duration:
        return Offset{Offset::Kind::Exact, 0, v.as_duration()};
      default:
        return support::err(cast_mismatch_error(describe(), v));
    }
  }
  static CastInfo describe() {
    return CastInfo::of(ValueKind::Duration) + CastInfo::of(ValueKind::Int) +
           CastInfo::of(ValueKind::Auto);
  }
};

namespace {

struct DatetimeConstruct {
  static constexpr NativeInfo info{
      .name = "datetime",
      .title = "Construct",
      .docs =
          "Creates a new datetime.\n\nYou can specify the datetime using a year, month, day, "
          "hour, minute, and second.\n\nNote: Depending on which components of the datetime "
          "you specify, you will get a different kind of datetime. If you specify the year, "
          "month and day, you will get a date. If you specify the hour, minute and second, "
          "you will get a time. If you specify all of them, you will get a datetime.",
      .qualified_name = "Datetime::construct",
  };
  static auto params() {
    return std::tuple{Named<Year32>{"year", "The year of the datetime."},
                      Named<MonthNumber>{"month", "The month of the datetime."},
                      Named<uint8_t>{"day", "The day of the datetime."},
                      Named<uint8_t>{"hour", "The hour of the datetime."},
                      Named<uint8_t>{"minute", "The minute of the datetime."},
                      Named<uint8_t>{"second", "The second of the datetime."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Datetime); }
  // A component that was not given stays empty in parts, as datetime_from_parts needs to tell a
  // missing component from a zero one: hour 0 is midnight, no hour is an incomplete time.
  static SourceResult<Value> call(Call& call, std::optional<Year32> year,
                                  std::optional<MonthNumber> month, std::optional<uint8_t> day,
                                  std::optional<uint8_t> hour, std::optional<uint8_t> minute,
                                  std::optional<uint8_t> second) {
    DatetimeParts parts;
    // Year and month are unwrapped from their checking types; the other components are plain bytes
    // already and are assigned as they are. Their ranges are checked in datetime_from_parts.
    if (year) parts.year = year->v;
    if (month) parts.month = month->v;
    parts.day = day;
    parts.hour = hour;
    parts.minute = minute;
    parts.second = second;
    auto made = datetime_from_parts(parts);
    // The error has no position of its own, so it is placed at the whole call; the fault may lie
    // in the combination of arguments and not in a single one.
    if (!made) return support::err(hinted_error_at(call.span, std::move(made).error()));
    return Value::datetime(*made);
  }
};

struct Today {
  static constexpr NativeInfo info{
      .name = "today",
      .title = "Today",
      .docs =
          "Returns the current date.\n\nRefer to the documentation of the `display` method "
          "for details on how to affect the formatting of the date.",
      .qualified_name = "Datetime::today",
  };
  static auto params() {
    return std::tuple{NamedOr<Offset>{
        "offset",
        "An offset to apply to the current UTC date. If set to `auto`, the offset will be the "
        "local offset. If set to an integer, it is a duration in hours.",
        &Value::auto_}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Datetime); }
  static SourceResult<Value> call(Call& call, Offset offset) {
    // Stays empty for auto, which is how world_today is asked for the local offset.
    std::optional<Duration> shift;
    if (offset.kind == Offset::Kind::Exact) shift = offset.exact;
    if (offset.kind == Offset::Kind::Hours) {
      int64_t seconds = 0;
      // The product is checked because signed overflow is undefined. An offset of -5 gives -18000
      // seconds; the largest hour count that fits is 2562047788015215.
      if (__builtin_mul_overflow(offset.hours, int64_t{3'600}, &seconds))
        return support::err(error_at(call.span, "value is too large"));
      shift = Duration{seconds, 0};
    }
    std::optional<Datetime> today;
    // An engine without a world and a world that cannot tell the date both leave today empty and
    // end in the same error.
    if (call.engine.world) today = world_today(*call.engine.world, shift);
    if (!today) return support::err(error_at(call.span, "unable to get the current date"));
    return Value::datetime(*today);
  }
};

// The eight accessors differ in their texts and the part they read.
template <class Part>
struct Accessor {
  // The texts come from the part, so a new accessor needs just a new part type and an entry in the
  // scope.
  static constexpr NativeInfo info = Part::info;
  static auto params() { return std::tuple{Self<Datetime>()}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Int) + CastInfo::of(ValueKind::None); }
  static SourceResult<Value> call(Call&, Datetime self) {
    // A date part needs a date and a time part needs a time; a datetime with both passes either
    // test. The test must come before read, which takes the component without checking that it is
    // there. So year on a time alone gives none.
    if (Part::kDate ? !self.has_date() : !self.has_time()) return Value::none();
    return Value::integer(Part::read(self));
  }
};

// Generates a part type for Accessor. The text argument must be a string literal, as it is joined
// to "Datetime::" by the preprocessor's neighbour, literal concatenation, and expr may use d, the
// datetime being read. on_date tells which half must be present.
#define ORVEL_DATETIME_ACCESSOR(Name, text, title_text, docs_text, on_date, expr) \
  struct Name {                                                                   \
    static constexpr NativeInfo info{                                             \
        .name = text,                                                             \
        .title = title_text,                                                      \
        .docs = docs_text,                                                        \
        .qualified_name = "Datetime::" text,                                      \
    };                                                                            \
    static constexpr bool kDate = on_date;                                        \
    static int64_t read(const Datetime& d) { return expr; }                       \
  };

ORVEL_DATETIME_ACCESSOR(YearPart, "year", "Year",
                        "The year if it was specified, or `none` for times without a date.", true,
                        d.year())
ORVEL_DATETIME_ACCESSOR(MonthPart, "month", "Month",
                        "The month if it was specified, or `none` for times without a date.", true,
                        d.month())
ORVEL_DATETIME_ACCESSOR(WeekdayPart, "weekday", "Weekday",
                        "The weekday (counting Monday as 1) or `none` for times without a date.",
                        true, date_weekday(d))
ORVEL_DATETIME_ACCESSOR(DayPart, "day", "Day",
                        "The day if it was specified, or `none` for times without a date.", true,
                        d.day())
ORVEL_DATETIME_ACCESSOR(HourPart, "hour", "Hour",
                        "The hour if it was specified, or `none` for dates without a time.", false,
                        d.hour)
ORVEL_DATETIME_ACCESSOR(MinutePart, "minute", "Minute",
                        "The minute if it was specified, or `none` for dates without a time.",
                        false, d.minute)
ORVEL_DATETIME_ACCESSOR(SecondPart, "second", "Second",
                        "The second if it was specified, or `none` for dates without a time.",
                        false, d.second)
ORVEL_DATETIME_ACCESSOR(OrdinalPart, "ordinal", "Ordinal",
                        "The ordinal (day of the year), or `none` for times without a date.", true,
                        d.ordinal())

#undef ORVEL_DATETIME_ACCESSOR

// `display`'s pattern, checked as it is taken, so that its faults come before
// leftover arguments are rejected.
struct Pattern {
  // While this is true, text is unset and must not be read as a string.
  bool is_auto = true;
  Value text;  // a string value, moved in from the argument without a copy
};

CastInfo pattern_input() { return CastInfo::of(ValueKind::Str) + CastInfo::of(ValueKind::Auto); }

struct PatternParam {
  using Out = Pattern;
  std::string_view name;
  std::string_view docs;
  template <class List>  // Args, or the call wrapper's ArgCursor
  SourceResult<Pattern> take(List& args) const {
    // A missing argument and an explicit auto both give the default Pattern, which lets display
    // choose the format.
    auto taken = args.take_positional_value();
    Pattern p;
    if (!taken || taken->value.is(ValueKind::Auto)) return p;
    // A symbol is accepted besides a string and is turned into its text below. Other kinds fail
    // with the span of the argument.
    if (!taken->value.is(ValueKind::Str) && !taken->value.is(ValueKind::Symbol))
      return support::err(
          hinted_error_at(taken->span, cast_mismatch_error(pattern_input(), taken->value)));
    if (taken->value.is(ValueKind::Str)) {
      // A string value is moved whole, which avoids building a new one; the conversion is needed
      // for symbols alone.
      p.text = std::move(taken->value);
    } else {
      auto text = cast_value_to_str(std::move(taken->value));
      if (!text) return support::err(hinted_error_at(taken->span, std::move(text).error()));
      p.text = Value::str(std::move(*text));
    }
    // A malformed pattern is reported at the argument's own span, which is lost once the pattern
    // has been handed to display.
    auto checked = check_datetime_pattern(p.text.as_str().view());
    if (!checked) return support::err(error_at(taken->span, Str(checked.error())));
    // Cleared last, after the text has been set and has passed the check.
    p.is_auto = false;
    return p;
  }
  // Describes the parameter to match take: positional, with auto as the default when it is left
  // out.
  void describe(ParamInfo& p) const {
    p.input = pattern_input();
    p.positional = true;
    p.default_value = &Value::auto_;
  }
};

// What the display buffer may keep between calls; a longer text frees it.
constexpr size_t kKeptDisplayBuffer = 4096;

struct Display {
  static constexpr NativeInfo info{
      .name = "display",
      .title = "Display",
      .docs =
          "Displays the datetime in a specified format.\n\nDepending on whether you have "
          "defined just a date, a time or both, the default format will be different. If you "
          "specified a date, it will be `[year]-[month]-[day]`. If you specified a time, it "
          "will be `[hour]:[minute]:[second]`. In the case of a datetime, it will be "
          "`[year]-[month]-[day] [hour]:[minute]:[second]`.",
      .qualified_name = "Datetime::display",
  };
  static auto params() {
    return std::tuple{Self<Datetime>(),
                      PatternParam{"pattern", "The format used to display the datetime."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Str); }
  static SourceResult<Value> call(Call& call, Datetime self, Pattern pattern) {
    // The view may point into pattern.text, which lives until the call returns, so it stays valid
    // while formatting.
    std::string_view text =
        pattern.is_auto ? default_datetime_pattern(self) : pattern.text.as_str().view();
    // One buffer per thread, reused: most displays are short, and the text
    // is copied into the result string anyway.
    thread_local std::string out;
    // Removes what an earlier call left behind but keeps the capacity, which is what makes the
    // reuse worthwhile. It also discards partial output of a call that failed while formatting.
    out.clear();
    auto written = format_datetime(self, text, out);
    // The pattern itself was checked when it was taken, so a failure at this stage is reported for
    // the call as a whole.
    if (!written) return support::err(error_at(call.span, Str(written.error())));
    // The result has to be made before the buffer is released below.
    Value result = Value::str(Str(out));
    // clear() would keep the memory, so the buffer is swapped with an empty temporary that frees
    // it. One very long text thus does not hold its memory for the life of the thread.
    if (out.capacity() > kKeptDisplayBuffer) std::string().swap(out);
    return result;
  }
};

// The word in what appears both in the message and in the hint. With "time" and a missing second,
// the text is "time is incomplete" and the hint "add the `second` argument to get a valid time".
HintedMessage incomplete(const char* what, std::span<const std::string_view> missing) {
  return hinted(Str(std::string(what) + " is incomplete"),
                Str("add " + join_argument_names(missing) + " to get a valid " + what));
}

}  // namespace

// Joins names into a phrase for error texts, with the noun in the singular for one name and in the
// plural for more. No names give an empty string, so the caller's sentence must cope with that or
// not ask.
std::string join_argument_names(std::span<const std::string_view> names) {
  auto quoted = [&](size_t i) { return "`" + std::string(names[i]) + "`"; };
  switch (names.size()) {
    case 0:
      return "";
    case 1:
      return "the " + quoted(0) + " argument";
    case 2:
      return "the " + quoted(0) + " and " + quoted(1) + " arguments";
    default: {
      std::string out = "the ";
      // Stops before the last name, which follows "and". Three names give "the `year`, `month`,
      // and `day` arguments". The condition adds to i instead of subtracting from the unsigned
      // size.
      for (size_t i = 0; i + 1 < names.size(); ++i) out += quoted(i) + ", ";
      return out + "and " + quoted(names.size() - 1) + " arguments";
    }
  }
}

// Checks the two halves separately and then combines them. A half with no components counts as not
// given; one with some but not all is an error. The time is checked first, so when both halves are
// faulty the error is about the time.
HintedResult<Datetime> datetime_from_parts(const DatetimeParts& parts) {
  std::optional<Datetime> time;
  {
    // Pointers to the optionals, in the same order as kNames, so that index i means the same
    // component in both.
    const std::optional<uint8_t>* given[] = {&parts.hour, &parts.minute, &parts.second};
    constexpr std::string_view kNames[] = {"hour", "minute", "second"};
    std::vector<std::string_view> missing;
    for (size_t i = 0; i < 3; ++i)
      if (!*given[i]) missing.push_back(kNames[i]);
    if (missing.empty()) {
      // The optionals may be read because none is missing. The hour ends at 23 and the minute and
      // second at 59, so a second of 60 is rejected.
      if (*parts.hour > 23 || *parts.minute > 59 || *parts.second > 59)
        return support::err(error_from_message("time is invalid"));
      time = Datetime::make_time(*parts.hour, *parts.minute, *parts.second);
    } else if (missing.size() < 3) {
      // Reached with one or two names missing: an hour alone asks for the `minute` and `second`
      // arguments. With three missing, time stays empty without an error.
      return support::err(incomplete("time", missing));
    }
  }
  std::optional<Datetime> date;
  {
    constexpr std::string_view kNames[] = {"year", "month", "day"};
    std::vector<std::string_view> missing;
    // Names are added in the order year, month, day, and the hint lists them in that order.
    if (!parts.year) missing.push_back(kNames[0]);
    if (!parts.month) missing.push_back(kNames[1]);
    if (!parts.day) missing.push_back(kNames[2]);
    if (missing.empty()) {
      // Takes the three together, as whether a day exists depends on the month and the year. The
      // date is made only after this check.
      if (!date_is_valid(*parts.year, *parts.month, *parts.day))
        return support::err(error_from_message("date is invalid"));
      date = Datetime::make_date(*parts.year, *parts.month, *parts.day);
    } else if (missing.size() < 3) {
      return support::err(incomplete("date", missing));
    }
  }
  if (date && time) {
    // Starts from the time, so hour, minute and second are kept; the kind and the date are then
    // filled in. The kind must change too, or the value would still count as a time alone.
    Datetime both = *time;
    both.kind = Datetime::DateTime;
    both.date = date->date;
    return both;
  }
  if (date) return *date;
  if (time) return *time;
  // Reached when no component was given at all, since a partly given half has already returned.
  // The message carries two hints, one for each way to get a valid datetime.
  HintedMessage neither = hinted(Str("at least one of date or time must be fully specified"),
                                 Str("add the `hour`, `minute`, and `second` arguments to get a "
                                     "valid time"));
  neither.push_back(Str("add the `year`, `month`, and `day` arguments to get a valid date"));
  return support::err(std::move(neither));
}

const FunctionRecord* datetime_type_constructor() {
  // Handed out separately from the scope below, which holds the methods but not the constructor.
  return &native_record_by_cursor<DatetimeConstruct>();
}

const Scope* datetime_type_scope() {
  // Built on the first call and kept for the rest of the program, so callers may hold on to the
  // pointer.
  static const Scope* scope = [] {
    auto* s = new Scope();
    define_native(*s, "today", native_record<Today>());
    // Registered through the cursor form, like the constructor; PatternParam::take is a template
    // so that it works with either argument list.
    define_native(*s, "display", native_record_by_cursor<Display>());
    define_native(*s, "year", native_record<Accessor<YearPart>>());
    define_native(*s, "month", native_record<Accessor<MonthPart>>());
    define_native(*s, "weekday", native_record<Accessor<WeekdayPart>>());
    define_native(*s, "day", native_record<Accessor<DayPart>>());
    define_native(*s, "hour", native_record<Accessor<HourPart>>());
    define_native(*s, "minute", native_record<Accessor<MinutePart>>());
    define_native(*s, "second", native_record<Accessor<SecondPart>>());
    define_native(*s, "ordinal", native_record<Accessor<OrdinalPart>>());
    return s;
  }();
  return scope;
}

}  // namespace orvel::library
