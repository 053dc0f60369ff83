// The display patterns of datetimes: the pattern language ("[year]-[month
// repr:short]", with the escapes "\[", "\]" and "\\") checked, and a datetime
// written after a pattern.
//
// The language is the authors': its syntax and every message are fixed.
// Positions in messages are byte positions in the pattern, from 0. One
// parser serves both; the last sound pattern of each thread is kept with
// its items, so it is neither checked nor parsed again.
#pragma once

#include <string>
#include <string_view>

#include "orvel-library/foundations/scalars.h"
#include "support/result.h"

namespace orvel::library {

// The first fault of a written pattern, or nothing.
support::Result<void, std::string> check_datetime_pattern(std::string_view pattern);

// The pattern of a datetime written without one: "[year]-[month]-[day]",
// "[hour]:[minute]:[second]", or both joined by a space.
std::string_view default_datetime_pattern(const Datetime& d);

// Appends the datetime written after `pattern`, or gives the message of the
// pattern's first fault or of the first component the datetime cannot
// supply. The pattern is read as it is written, so a check first is what
// puts its faults before everything else.
support::Result<void, std::string> format_datetime(const Datetime& d, std::string_view pattern,
                                                   std::string& out);

}  // namespace orvel::library
