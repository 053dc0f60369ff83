#pragma once

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/str.h"

namespace orvel::html::testing {

// A text element holding `s`.
inline library::Value text(const char* s) { return library::text_element_content(library::Str(s)); }

}  // namespace orvel::html::testing
