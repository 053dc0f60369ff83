// Table rows for the calculation module's tests: a function, its argument
// list and the outcome text (native_call.h's spans: the call at 100,
// argument i's value at 10 + i).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "native_call.h"
#include "value_makers.h"
#include "orvel-library/foundations/decimal_math.h"

namespace orvel::library::testing {

inline constexpr const char* kCalcTooLarge = "error: the result is too large @100";
inline constexpr const char* kCalcMixError =
    "error: cannot apply this operation to a decimal and a float @100 | if loss of precision is "
    "acceptable, explicitly cast the decimal to a float with `float(value)`";

struct CalcCase {
  const FunctionRecord& f;
  std::vector<std::pair<const char*, Value>> args;
  std::string expected;
};

inline Args calc_args(const std::vector<std::pair<const char*, Value>>& items) {
  Args a(kCallSpan, {});
  SpanBits i = 0;
  for (const auto& [name, v] : items) {
    a.items.push_back(Arg{name ? std::optional<Str>(Str(name)) : std::nullopt, v, 10 + i, 20 + i});
    ++i;
  }
  return a;
}

inline SourceResult<Value> calc_call(const CalcCase& c) {
  return call_native(c.f, calc_args(c.args));
}

// Each row's outcome, with the function and the row number on failure.
inline void expect_rows(const std::vector<CalcCase>& rows) {
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(outcome(calc_call(rows[i])), rows[i].expected)
        << "calc." << rows[i].f.name << ", row " << i;
}

}  // namespace orvel::library::testing
