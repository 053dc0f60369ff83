// The standard library value every compile reads through its World: the
// global module, the math module, `std` and the native show rules. Its
// base styles are empty, so a compile's chain is its target style alone.
//
// Contract: `build_standard_library` builds a new library each call and
// changes nothing shared. `standard_library` is the process-wide one, built
// on first use under a one-time guard and never changed afterwards (memoized
// evaluation keys on its hash, which it computes once and keeps).
#pragma once

#include "orvel-library/foundations/lookup.h"

namespace orvel {

library::Library build_standard_library();

const library::Library& standard_library();

}  // namespace orvel
