/*
 * Turns a datetime into text by a pattern of literal text and bracketed components such as [year].
 * One parser walks the pattern and hands literals and components to a sink: one sink ignores them,
 * one records them, one writes them out. Checking and formatting share one kept pattern per
 * thread, so a pattern checked first is normally not parsed again when it is used. Neither call
 * depends on the other, since formatting reads a pattern that is not kept. Week numbers, weekdays
 * and ISO years come from the calendar functions and not from arithmetic on the pattern side.
 */
#include "orvel-library/foundations/datetime_format.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "orvel-library/foundations/datetime.h"

namespace orvel::library {

namespace {

using Outcome = support::Result<void, std::string>;

enum class DatetimeComponent : uint8_t {
  Year,
  Month,
  Day,
  WeekNumber,
  Weekday,
  Hour,
  Period,
  Minute,
  Second,
};

// The order must match the value list in apply_modifier, which casts the index it finds to this
// type. The same holds for the repr types below.
enum class DatetimePadding : uint8_t { Zero, Space, None };

// The `repr` choices; each component's default is its 0.
enum class YearRepr : uint8_t { Full, LastTwo };
enum class MonthRepr : uint8_t { Numerical, Long, Short };
enum class WeekNumberRepr : uint8_t { Iso, Sunday, Monday };
enum class WeekdayRepr : uint8_t { Long, Short, Sunday, Monday };
enum class HourRepr : uint8_t { TwentyFour, Twelve };

// One bracketed component with its modifiers. The defaults are what a bare [month] or [year] gets.
// The number in repr has no meaning without name: 2 is Short for a month but Sunday for a weekday.
struct FormatComponent {
  DatetimeComponent name = DatetimeComponent::Year;
  DatetimePadding padding = DatetimePadding::Zero;
  uint8_t repr = 0;
  bool iso_week_base = false;   // year
  bool sign_mandatory = false;  // year
  // Read just for the two numeric weekday forms; the names ignore it.
  bool one_indexed = true;      // weekday
  bool lower_case = false;      // period
};

std::string at_index(std::string text, size_t index) {
  return text + " at index " + std::to_string(index);
}

// The pattern language's white space, which separates modifiers.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
// What ends a name or a modifier inside brackets.
bool ends_token(char c) { return is_blank(c) || c == '[' || c == ']'; }

// Whether `text` is the literal; the fixed length lets the comparison be
// inlined, which matters since every component name goes through here.
template <size_t N>
bool is(std::string_view text, const char (&literal)[N]) {
  // N counts the literal's closing null, hence N - 1. The size test comes first, so memcmp never
  // reads past the end of the text.
  return text.size() == N - 1 && std::memcmp(text.data(), literal, N - 1) == 0;
}

std::optional<DatetimeComponent> component_named(std::string_view name) {
  using C = DatetimeComponent;
  // Branching on length leaves at most three comparisons per name. A new name must go under the
  // case of its exact length, or it will not be found. Matching is case-sensitive.
  switch (name.size()) {
    case 3:
      if (is(name, "day")) return C::Day;
      break;
    case 4:
      if (is(name, "year")) return C::Year;
      if (is(name, "hour")) return C::Hour;
      break;
    case 5:
      if (is(name, "month")) return C::Month;
      break;
    case 6:
      if (is(name, "minute")) return C::Minute;
      if (is(name, "second")) return C::Second;
      if (is(name, "period")) return C::Period;
      break;
    case 7:
      if (is(name, "weekday")) return C::Weekday;
      break;
    case 11:
      if (is(name, "week_number")) return C::WeekNumber;
      break;
  }
  return std::nullopt;
}

// The index of `value` in `choices`, or -1.
template <size_t N>
int choice(std::string_view value, const std::array<std::string_view, N>& choices) {
  for (size_t i = 0; i < N; ++i)
    if (choices[i] == value) return static_cast<int>(i);
  return -1;
}

// The order must match kKeys in modifier_key, with kNoKey last as the value for no match. The
// values also serve as bit positions in parse_component's record of the keys seen.
enum ModifierKey : uint8_t { kPadding, kRepr, kBase, kSign, kOneIndexed, kCase, kNoKey };

// Weekdays and periods have no padded form, so a padding modifier on them is an error.
bool takes_padding(DatetimeComponent c) {
  return c != DatetimeComponent::Weekday && c != DatetimeComponent::Period;
}

// Applies `key:value` to the component; false when the component has no
// such modifier or the value is not one of its choices.
bool apply_modifier(FormatComponent& c, ModifierKey key, std::string_view value) {
  using C = DatetimeComponent;
  int i = -1;
  switch (key) {
    case kPadding:
      if (!takes_padding(c.name)) return false;
      i = choice(value, std::array<std::string_view, 3>{"zero", "space", "none"});
      // The cast waits for a match, since -1 would become a value outside the type.
      if (i >= 0) c.padding = static_cast<DatetimePadding>(i);
      break;
    case kRepr:
      switch (c.name) {
        case C::Year:
          i = choice(value, std::array<std::string_view, 2>{"full", "last_two"});
          break;
        case C::Month:
          i = choice(value, std::array<std::string_view, 3>{"numerical", "long", "short"});
          break;
        case C::WeekNumber:
          i = choice(value, std::array<std::string_view, 3>{"ISO", "sunday", "monday"});
          break;
        case C::Weekday:
          i = choice(value, std::array<std::string_view, 4>{"long", "short", "sunday", "monday"});
          break;
        case C::Hour:
          i = choice(value, std::array<std::string_view, 2>{"24", "12"});
          break;
        // These have a single form, so any repr value is refused, whatever it says.
        case C::Day:
        case C::Period:
        case C::Minute:
        case C::Second:
          return false;
      }
      if (i >= 0) c.repr = static_cast<uint8_t>(i);
      break;
    case kBase:
      if (c.name != C::Year) return false;
      i = choice(value, std::array<std::string_view, 2>{"calendar", "iso_week"});
      // An unknown value also sets the flag to false, but the function then returns false and the
      // parser drops the component, so the flag is not used.
      c.iso_week_base = i == 1;
      break;
    case kSign:
      if (c.name != C::Year) return false;
      i = choice(value, std::array<std::string_view, 2>{"automatic", "mandatory"});
      c.sign_mandatory = i == 1;
      break;
    case kOneIndexed:
      if (c.name != C::Weekday) return false;
      i = choice(value, std::array<std::string_view, 2>{"false", "true"});
      c.one_indexed = i == 1;
      break;
    case kCase:
      if (c.name != C::Period) return false;
      i = choice(value, std::array<std::string_view, 2>{"upper", "lower"});
      c.lower_case = i == 1;
      break;
    case kNoKey:
      return false;
  }
  return i >= 0;
}

ModifierKey modifier_key(std::string_view key) {
  constexpr std::array<std::string_view, 6> kKeys{"padding", "repr",        "base",
                                                  "sign",    "one_indexed", "case"};
  int i = choice(key, kKeys);
  return i < 0 ? kNoKey : static_cast<ModifierKey>(i);
}

// Reads a pattern left to right, handing each literal run and component to
// the sink as soon as it is read; the sink may stop the walk with a message.
template <class Sink>
class PatternParser {
 public:
  // The pattern and the sink are not copied, so both must outlive the parser.
  PatternParser(std::string_view p, Sink& sink) : p_(p), sink_(sink) {}

  // Items before a fault have already reached the sink when the error is returned, so a sink that
  // acts at once has acted on them.
  Outcome parse() {
    while (at_ < p_.size()) {
      char c = p_[at_];
      if (c == '[') {
        FormatComponent component;
        LW_TRY_VOID(parse_component(component));
        LW_TRY_VOID(sink_.component(component));
      } else if (c == '\\') {
        // A backslash must be followed by a bracket or another backslash. A lone one at the end
        // reports its own index; a wrong follower reports the follower's, so a\x fails at index 2.
        if (at_ + 1 >= p_.size())
          return support::err(at_index("expected valid escape sequence", at_));
        char next = p_[at_ + 1];
        if (next != '[' && next != ']' && next != '\\')
          return support::err(at_index("expected valid escape sequence", at_ + 1));
        // The sink gets a view into the pattern itself and not a separate character, because
        // Recorder works out offsets from its address.
        sink_.literal(p_.substr(at_ + 1, 1));
        at_ += 2;
      } else if (c == ']') {
        // Outside a component a closing bracket is plain text and needs no escape.
        sink_.literal(p_.substr(at_, 1));
        ++at_;
      } else {
        // The current character is not a special one, so the run holds at least one byte and the
        // outer loop moves on.
        size_t start = at_;
        while (at_ < p_.size() && p_[at_] != '[' && p_[at_] != ']' && p_[at_] != '\\') ++at_;
        sink_.literal(p_.substr(start, at_ - start));
      }
    }
    return {};
  }

 private:
  void skip_blanks() {
    while (at_ < p_.size() && is_blank(p_[at_])) ++at_;
  }
  std::string_view token() {
    size_t start = at_;
    while (at_ < p_.size() && !ends_token(p_[at_])) ++at_;
    return p_.substr(start, at_ - start);
  }

  // Expects at_ on the opening bracket and leaves it just past the closing one. On an error, out
  // may be half filled, and parse returns without passing it on.
  Outcome parse_component(FormatComponent& out) {
    size_t open = at_++;
    skip_blanks();
    size_t name_at = at_;
    std::string_view name = token();
    // Covers [] and [ ] as well as a bracket that ends the pattern; the error points to the
    // opening bracket.
    if (name.empty()) return support::err(at_index("expected component name", open));
    std::optional<DatetimeComponent> known = component_named(name);
    if (!known)
      return support::err(at_index("invalid component name '" + std::string(name) + "'", name_at));
    out.name = *known;
    unsigned seen = 0;
    while (at_ < p_.size() && is_blank(p_[at_])) {
      skip_blanks();
      size_t modifier_at = at_;
      std::string_view modifier = token();
      // Blanks before the closing bracket end up here and are accepted. An opening bracket also
      // gives an empty token and is then reported as a missing closing bracket.
      if (modifier.empty()) break;
      size_t colon = modifier.find(':');
      ModifierKey key =
          colon == std::string_view::npos ? kNoKey : modifier_key(modifier.substr(0, colon));
      // A modifier without a colon has kNoKey, so the test stops before colon + 1 could wrap round
      // to 0. The value is applied before the duplicate test, so a repeated key with a bad value
      // is reported as invalid, not as duplicate.
      if (key == kNoKey || !apply_modifier(out, key, modifier.substr(colon + 1)))
        return support::err(
            at_index("invalid modifier '" + std::string(modifier) + "'", modifier_at));
      // Repeating a key fails even with the same value: [day padding:none padding:none] is refused
      // at index 18.
      if (seen & (1u << key))
        return support::err("failed to parse datetime format (duplicate modifier `" +
                            std::string(modifier.substr(0, colon)) + "` at index " +
                            std::to_string(modifier_at) + ")");
      seen |= 1u << key;
    }
    if (at_ >= p_.size() || p_[at_] != ']')
      return support::err(at_index("missing closing bracket for bracket", open));
    ++at_;
    return {};
  }

  std::string_view p_;
  Sink& sink_;
  // The next unread byte. Error indexes count bytes from the start of the whole pattern.
  size_t at_ = 0;
};

// ---- Formatting ----

constexpr std::array<std::string_view, 12> kMonthNames{
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
// Indexed from Monday as 0, which is the ISO weekday less 1. The short form is the first three
// letters.
constexpr std::array<std::string_view, 7> kWeekdayNames{
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// The digits are laid out back to front in a buffer and appended at once,
// rather than character by character.
void write_number(std::string& out, uint64_t n, unsigned width, DatetimePadding padding) {
  char buffer[24];  // 20 digits at most; the widths asked for are below that
  char* end = buffer + sizeof buffer;
  char* at = end;
  do {
    *--at = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  // Fills up to the width but never cuts: with width 2, 7 gives 07, a space and 7, or plain 7,
  // while 123 stays whole.
  if (padding != DatetimePadding::None) {
    char fill = padding == DatetimePadding::Zero ? '0' : ' ';
    while (static_cast<unsigned>(end - at) < width) *--at = fill;
  }
  out.append(at, static_cast<size_t>(end - at));
}

bool needs_date(DatetimeComponent c) {
  switch (c) {
    case DatetimeComponent::Year:
    case DatetimeComponent::Month:
    case DatetimeComponent::Day:
    case DatetimeComponent::WeekNumber:
    case DatetimeComponent::Weekday:
      return true;
    case DatetimeComponent::Hour:
    case DatetimeComponent::Period:
    case DatetimeComponent::Minute:
    case DatetimeComponent::Second:
      return false;
  }
  return false;
}

void write_year(std::string& out, const Datetime& d, const FormatComponent& c) {
  // The ISO year can differ from the calendar year near New Year: 2021-01-01 is a Friday whose
  // week has its Thursday in 2020, so it gives 2020.
  int32_t year = c.iso_week_base ? date_iso_week(d).year : d.year();
  uint64_t magnitude = static_cast<uint64_t>(std::abs(static_cast<int64_t>(year)));
  // This form has no sign, even when one is mandatory: 1907 gives 07.
  if (static_cast<YearRepr>(c.repr) == YearRepr::LastTwo) {
    write_number(out, magnitude % 100, 2, c.padding);
    return;
  }
  // Years beyond four digits carry their sign, so they read back unambiguously.
  if (year < 0)
    out += '-';
  else if (c.sign_mandatory || year > 9999)
    out += '+';
  // The width leaves out the sign, which comes before any padding: -5 gives -0005, and 12345 gives
  // +12345.
  write_number(out, magnitude, 4, c.padding);
}

void write_component(std::string& out, const Datetime& d, const FormatComponent& c) {
  switch (c.name) {
    case DatetimeComponent::Year:
      return write_year(out, d, c);
    case DatetimeComponent::Month:
      switch (static_cast<MonthRepr>(c.repr)) {
        case MonthRepr::Numerical:
          return write_number(out, d.month(), 2, c.padding);
        case MonthRepr::Long:
          out += kMonthNames[d.month() - 1];
          return;
        case MonthRepr::Short:
          out += kMonthNames[d.month() - 1].substr(0, 3);
          return;
      }
      return;
    case DatetimeComponent::Day:
      return write_number(out, d.day(), 2, c.padding);
    case DatetimeComponent::WeekNumber: {
      unsigned from_monday = date_weekday(d) - 1;
      unsigned ordinal = d.ordinal();
      switch (static_cast<WeekNumberRepr>(c.repr)) {
        case WeekNumberRepr::Iso:
          return write_number(out, date_iso_week(d).week, 2, c.padding);
        case WeekNumberRepr::Sunday:
          // Weeks start on Sunday, and days before the first Sunday are in week 0. For Sunday
          // 2023-01-01, from_monday is 6, so this is (1 + 6 - 0) / 7 = 1. The Monday form below
          // gives (1 + 6 - 6) / 7 = 0 for that day, and 1 for the next. The ordinal is at least 1,
          // so the unsigned subtraction cannot wrap.
          return write_number(out, (ordinal + 6 - (from_monday + 1) % 7) / 7, 2, c.padding);
        case WeekNumberRepr::Monday:
          return write_number(out, (ordinal + 6 - from_monday) / 7, 2, c.padding);
      }
      return;
    }
    case DatetimeComponent::Weekday: {
      unsigned from_monday = date_weekday(d) - 1;
      unsigned base = c.one_indexed ? 1 : 0;
      switch (static_cast<WeekdayRepr>(c.repr)) {
        case WeekdayRepr::Long:
          out += kWeekdayNames[from_monday];
          return;
        case WeekdayRepr::Short:
          out += kWeekdayNames[from_monday].substr(0, 3);
          return;
        case WeekdayRepr::Sunday:
          // Rotates the week so that Sunday comes first: by default Sunday is 1 and Saturday 7,
          // and with one_indexed:false they are 0 and 6.
          return write_number(out, (from_monday + 1) % 7 + base, 1, DatetimePadding::None);
        case WeekdayRepr::Monday:
          return write_number(out, from_monday + base, 1, DatetimePadding::None);
      }
      return;
    }
    case DatetimeComponent::Hour: {
      unsigned hour = d.hour;
      // Midnight and noon both show as 12, and 13 as 1.
      if (static_cast<HourRepr>(c.repr) == HourRepr::Twelve) hour = hour % 12 == 0 ? 12 : hour % 12;
      return write_number(out, hour, 2, c.padding);
    }
    case DatetimeComponent::Period:
      out += d.hour < 12 ? (c.lower_case ? "am" : "AM") : (c.lower_case ? "pm" : "PM");
      return;
    case DatetimeComponent::Minute:
      return write_number(out, d.minute, 2, c.padding);
    case DatetimeComponent::Second:
      return write_number(out, d.second, 2, c.padding);
  }
}

// Takes the walk's items without writing anything.
struct Checker {
  void literal(std::string_view) {}
  Outcome component(const FormatComponent&) { return {}; }
};

// Writes each item as it comes.
struct Writer {
  const Datetime& d;
  std::string& out;
  void literal(std::string_view text) { out += text; }
  Outcome component(const FormatComponent& c) {
    // A date without a time cannot supply [hour], nor a time without a date [year]. Text written
    // before this error stays in out.
    if (needs_date(c.name) ? !d.has_date() : !d.has_time())
      return support::err(std::string("failed to format datetime (insufficient information)"));
    write_component(out, d, c);
    return {};
  }
};

// Documents display many datetimes with one pattern: the last sound pattern
// read on this thread is kept with its items, so checking it again costs a
// comparison and writing it skips the parse.
constexpr size_t kKeptPattern = 256;

struct PatternItem {
  FormatComponent component;
  bool is_literal = false;
  // Sixteen bits are enough because patterns longer than kKeptPattern are not recorded.
  uint16_t start = 0;  // a literal's bytes in the kept pattern
  uint16_t size = 0;
};

// The two fields must change together, as the literals' offsets count into this text.
struct KeptPattern {
  std::string text;  // the empty pattern is sound and has no items
  std::vector<PatternItem> items;
};

// Each thread has its own, so no lock is needed. The next pattern kept on the same thread replaces
// what the reference shows.
KeptPattern& kept_pattern() {
  thread_local KeptPattern kept;
  return kept;
}

// Records the items; literals point into the pattern read.
struct Recorder {
  std::string_view pattern;
  std::vector<PatternItem>& items;
  void literal(std::string_view text) {
    PatternItem item;
    item.is_literal = true;
    // Pattern must be the very view the parser walks, or this difference means nothing. In
    // [year]-[month] the dash gets start 6 and size 1. An offset, unlike a pointer, stays right
    // once the text is copied into the kept pattern.
    item.start = static_cast<uint16_t>(text.data() - pattern.data());
    item.size = static_cast<uint16_t>(text.size());
    items.push_back(item);
  }
  Outcome component(const FormatComponent& c) {
    PatternItem item;
    item.component = c;
    items.push_back(item);
    return {};
  }
};

// Reads `pattern` into the kept one, which is left as it was when the
// pattern is faulty or too long to keep; the outcome is the check's.
Outcome keep_pattern(std::string_view pattern) {
  // A long pattern is only checked and the kept one stays, which format_datetime detects by
  // comparing the texts again.
  if (pattern.size() > kKeptPattern) {
    Checker checker;
    return PatternParser<Checker>(pattern, checker).parse();
  }
  thread_local std::vector<PatternItem> read;
  // The vector still holds items from an earlier faulty pattern or from the swap below.
  read.clear();
  Recorder recorder{pattern, read};
  Outcome checked = PatternParser<Recorder>(pattern, recorder).parse();
  if (!checked) return checked;
  KeptPattern& kept = kept_pattern();
  kept.text.assign(pattern);
  // Hands over the new items and takes the old storage for the next read, so repeated changes of
  // pattern can reuse memory.
  kept.items.swap(read);
  return {};
}

}  // namespace

Outcome check_datetime_pattern(std::string_view pattern) {
  if (pattern == kept_pattern().text) return {};
  return keep_pattern(pattern);
}

// Each pattern asks just for the parts its kind of datetime has. The views point to string
// literals, so they stay valid.
std::string_view default_datetime_pattern(const Datetime& d) {
  switch (d.kind) {
    case Datetime::Date:
      return "[year]-[month]-[day]";
    case Datetime::Time:
      return "[hour]:[minute]:[second]";
    default:
      return "[year]-[month]-[day] [hour]:[minute]:[second]";
  }
}

// Appends to out and keeps what is already there. After an error, out may hold the part written
// before it.
Outcome format_datetime(const Datetime& d, std::string_view pattern, std::string& out) {
  // Most patterns write about as many bytes as they hold.
  out.reserve(out.size() + pattern.size() + 8);
  Writer writer{d, out};
  // A reference, so after keep_pattern it shows the new pattern, and the second comparison tells
  // whether the pattern was kept or was too long.
  const KeptPattern& kept = kept_pattern();
  if (pattern != kept.text) {
    // A faulty pattern is written as it is read, so that a component the
    // datetime cannot supply still fails before a later fault.
    if (!keep_pattern(pattern) || pattern != kept.text)
      return PatternParser<Writer>(pattern, writer).parse();
  }
  // Here the kept text equals the pattern, so the stored offsets fit and syntax errors are ruled
  // out; only a component the datetime lacks can still fail.
  for (const PatternItem& item : kept.items) {
    if (item.is_literal) {
      writer.literal(std::string_view(kept.text).substr(item.start, item.size));
    } else {
      LW_TRY_VOID(writer.component(item.component));
    }
  }
  return {};
}

}  // namespace orvel::library
