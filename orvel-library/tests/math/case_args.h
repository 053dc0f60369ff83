// Argument lists for tables of cases: make_args's spans (the list at 100,
// value i at 10 + i, argument i at 20 + i) from a stored list of items.
#pragma once

#include <utility>
#include <vector>

#include "../foundations/native_call.h"

namespace orvel::library::testing {

using CaseArgs = std::vector<std::pair<const char*, Value>>;

inline Args case_args(const CaseArgs& items) {
  Args args(kCallSpan, {});
  SpanBits i = 0;
  for (const auto& [name, v] : items) {
    args.items.push_back(
        Arg{name ? std::optional<Str>(Str(name)) : std::nullopt, v, 10 + i, 20 + i});
    ++i;
  }
  return args;
}

}  // namespace orvel::library::testing
