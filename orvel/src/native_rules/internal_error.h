// The error of a state a correct program never reaches, in the engine's
// bug-report form.
#pragma once

#include <string>
#include <string_view>

#include "orvel-library/foundations/diag.h"

namespace orvel {

// "internal error: {message} (occurred at {where})" with the hint "please
// report this as a bug", at the detached span; `where` is the caller's
// utils::source_position("orvel/").
library::DiagList internal_error(std::string_view message, const std::string& where);

}  // namespace orvel
