// Argument readers that constructors and set rules all over the library
// share: named readers that take every argument of one name (the last one
// wins, the first failing cast ends the read), the required list of
// content children, and two-item arrays read as an axis pair.
//
// Contract: the readers remove what they read from the argument list and
// leave the rest for the caller's final check of unread arguments; their
// errors are placed at the argument's value. A name that does not occur
// reads as absent and leaves the list unchanged.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "orvel-library/foundations/args.h"
#include "orvel-library/layout/geometry.h"
#include "orvel-library/layout/smart.h"

namespace orvel::library {

// Every named argument `name` removed and cast with `cast` (a value to a
// HintedResult<T>).
template <class T, class F>
SourceResult<std::optional<T>> take_named_with(Args& args, std::string_view name, F&& cast) {
  std::optional<T> result;
  size_t i = 0;
  while (i < args.items.size()) {
    if (!args.items[i].name || args.items[i].name->view() != name) {
      ++i;
      continue;
    }
    Arg arg = args.items.remove(i);
    auto cast_result = cast(std::move(arg.value));
    if (!cast_result)
      return support::err(hinted_error_at(arg.value_span, std::move(cast_result).error()));
    result = std::move(*cast_result);
  }
  return result;
}

SourceResult<std::optional<Smart<Length>>> take_named_auto_length(Args& args,
                                                                 std::string_view name);
// None, or a string (a symbol gives its text).
SourceResult<std::optional<std::optional<Str>>> take_named_optional_str(Args& args,
                                                                       std::string_view name);

}  // namespace orvel::library
