// The debug text of a selector, as convergence records print it.
#pragma once

#include <string>

#include "orvel-library/introspection/selector.h"

namespace orvel::library {

// The selector's structure: "Elem(footnote, None)", "Location(Location(..))",
// "Within { selector: .., ancestor: .. }" and the like, the members of Or
// and And in a bracketed list.
std::string debug_selector(const Selector& s);

}  // namespace orvel::library
