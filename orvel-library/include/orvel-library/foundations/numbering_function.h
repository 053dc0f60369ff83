// `numbering`: a numbering pattern or function applied to numbers, as the
// language calls it directly (page numbers in a header, for instance).
#pragma once

#include "orvel-library/foundations/func.h"

namespace orvel::library {

const FunctionRecord& numbering_function();

}  // namespace orvel::library
