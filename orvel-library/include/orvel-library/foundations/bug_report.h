// The report of an internal failure, as the PDF export words it: the
// message with the place in the engine's code that noticed it, and a
// request to report it.
#pragma once

#include <cstdint>
#include <string_view>
#include "orvel-library/foundations/diag.h"

namespace orvel::library {

// Where in the engine's code a failure was noticed.
struct SourcePosition {
  std::string_view file;
  uint32_t line = 0, column = 0;
};

// "internal error: " message " (occurred at " file:line:column ")", then
// the hint "please report this as a bug".
HintedMessage bug_report_error(std::string_view message, const SourcePosition& at);
// The same with the position already written as text.
HintedMessage bug_report_error(std::string_view message, std::string_view position);

}  // namespace orvel::library
