// Tag and attribute names of HTML elements: the validation that makes a
// text a name, and the interned handle it becomes.
//
// Contract: both validators are pure apart from interning an accepted name
// (`intern_pico_string`, so equal texts give equal handles); a rejected text
// interns nothing. The error is the message alone; the caller places it.
#pragma once

#include <string_view>

#include "orvel-library/foundations/shared.h"
#include "orvel-utils/pico.h"
#include "support/result.h"

namespace orvel::library {

// ASCII letters and digits, plus the custom element rules for a name with a
// hyphen-minus. Capitals are kept as written.
support::Result<utils::PicoString, Str> validate_tag_name(std::string_view text);
// Anything but controls, the space, quotes, "/", "=", ">" and noncharacters.
support::Result<utils::PicoString, Str> validate_attribute_name(std::string_view text);

}  // namespace orvel::library
