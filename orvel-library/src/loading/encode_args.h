// The `value` argument of an encoder whose body reads its arguments itself:
// the first positional argument with its span, or the missing-argument
// error for "value".
#pragma once

#include "orvel-library/foundations/args.h"

namespace orvel::library {

inline SourceResult<ValueWithSpan> expect_value_arg(Args& args) {
  std::optional<ValueWithSpan> taken = args.take_positional_value();
  if (!taken) return support::err(args.missing_argument_error("value"));
  return std::move(*taken);
}

// "failed to encode value as FORMAT (detail)" at the value.
inline DiagList encode_failure(SpanBits at, std::string_view format, std::string_view detail) {
  return error_at(at, Str("failed to encode value as " + std::string(format) + " (" +
                          std::string(detail) + ")"));
}

}  // namespace orvel::library
