// The error of a state a correct program never reaches, in the engine's
// bug-report form.
#pragma once

#include <source_location>
#include <string_view>

#include "orvel-library/foundations/diag.h"

namespace orvel {

// "internal error: {message} (occurred at {file}:{line}:{column})" with the
// hint "please report this as a bug", at the detached span.
library::DiagList internal_error(std::string_view message,
                                 std::source_location where = std::source_location::current());

}  // namespace orvel
