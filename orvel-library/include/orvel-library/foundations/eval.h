// `eval`: a string of Orvel source evaluated as markup, math or code.
//
// Contract: the text sees only the world, the routines, the caller's sink
// (its warnings reach the caller) and the caller's nesting route (its calls
// count towards the caller's depth, so a string that evaluates itself is
// stopped at the depth limit). It gets no styles, no location and a fresh
// empty introspector: it never sees the document. Every node of the parsed
// text carries the span of the `source` argument.
#pragma once

#include "orvel-library/foundations/func.h"

namespace orvel::library {

const FunctionRecord& eval_function();

}  // namespace orvel::library
