// `query`: every element a locatable selector matches in the laid-out
// document, in document order, as an array of content. The selector is
// checked before the context, so a selector that cannot be located fails
// the same way wherever it is asked.
#pragma once

#include "orvel-library/foundations/func.h"

namespace orvel::library {

const FunctionRecord& query_function();

}  // namespace orvel::library
