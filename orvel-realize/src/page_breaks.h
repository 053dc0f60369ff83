// The two shared page breaks a page set rule puts around its content: the
// weak one before (carrying the new page styles) and the boundary one after.
#pragma once

#include "orvel-library/foundations/value.h"

namespace orvel::realize {

// Null while the library has no page break element.
const library::Value* weak_page_break();
const library::Value* boundary_page_break();

}  // namespace orvel::realize
