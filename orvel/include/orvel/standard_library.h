// The standard library value every compile reads through its World: the
// global module, the math module, `std` and the native show rules. Its
// base styles are empty, so a compile's chain is its target style alone.
//
// Contract: `build_standard_library` builds a new library each call and
// changes nothing shared. `standard_library` (no features: what the
// application compiles with) and `html_standard_library` (the html feature:
// the `html` module in the global scope) are process-wide, each built on
// first use under a one-time guard and never changed afterwards (memoized
// evaluation keys on their hashes, which they compute once and keep).
#pragma once

#include "orvel-library/foundations/category.h"
#include "orvel-library/foundations/lookup.h"

namespace orvel {

library::Library build_standard_library(library::Features features = {});

const library::Library& standard_library();
const library::Library& html_standard_library();

}  // namespace orvel
