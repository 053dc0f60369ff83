// `panic` and `repr`: the two functions of the global scope that turn any
// value into text, one to stop the compile with it, one to hand it back as
// a string in the language's syntax.
#pragma once

#include "orvel-library/foundations/func.h"

namespace orvel::library {

// Fails with "panicked", or "panicked with: " and the values joined by
// ", " (strings as their text, other values as their representation).
const FunctionRecord& panic_function();
// The value's code representation as a string.
const FunctionRecord& repr_function();

}  // namespace orvel::library
