// The display patterns of datetimes: a parser of the pattern language
// ("[year]-[month repr:short]", with the escapes "\[", "\]" and "\\") into
// a list of items, and a formatter of a datetime after such a list.
//
// The language is the authors': its syntax and every message are fixed.
// Positions in messages are byte positions in the pattern, from 0. Literal
// items are byte ranges of the pattern, so a list is formatted together with
// the text it was parsed from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "orvel-library/foundations/scalars.h"
#include "support/result.h"

namespace orvel::library {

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

enum class DatetimePadding : uint8_t { Zero, Space, None };

// The `repr` choices; each component's default is its 0.
enum class YearRepr : uint8_t { Full, LastTwo };
enum class MonthRepr : uint8_t { Numerical, Long, Short };
enum class WeekNumberRepr : uint8_t { Iso, Sunday, Monday };
enum class WeekdayRepr : uint8_t { Long, Short, Sunday, Monday };
enum class HourRepr : uint8_t { TwentyFour, Twelve };

struct FormatComponent {
  DatetimeComponent name = DatetimeComponent::Year;
  DatetimePadding padding = DatetimePadding::Zero;
  uint8_t repr = 0;
  bool iso_week_base = false;   // year
  bool sign_mandatory = false;  // year
  bool one_indexed = true;      // weekday
  bool lower_case = false;      // period
};

struct FormatItem {
  bool is_component = false;
  uint32_t start = 0, len = 0;  // a literal's bytes in the pattern
  FormatComponent component;
};

// The items of a written pattern, or the message of its first fault.
support::Result<std::vector<FormatItem>, std::string> parse_datetime_pattern(
    std::string_view pattern);

// The pattern of a datetime written without one: "[year]-[month]-[day]",
// "[hour]:[minute]:[second]", or both joined by a space.
std::string_view default_datetime_pattern(const Datetime& d);

// Appends the datetime written after the items of `pattern`, or gives the
// message of a component the datetime cannot supply.
support::Result<void, std::string> format_datetime(const Datetime& d, std::string_view pattern,
                                                   const std::vector<FormatItem>& items,
                                                   std::string& out);

}  // namespace orvel::library
