#pragma once

#include "orvel-library/html/html_elem.h"

namespace orvel::html::testing {

// The body of an HTML element value.
inline const library::Value& body_of(const library::Value& html) { return (*library::html_elem_of(html).body)->v; }

}  // namespace orvel::html::testing
