// `here` and `locate`: the location a call stands at, and the location of
// the one element a selector designates. Both ask through the tracked
// handles, so a memoized caller depends on their answers; `locate` also
// leaves its unique query's record for the compile loop to re-check.
#pragma once

#include "orvel-library/foundations/func.h"

namespace orvel::library {

const FunctionRecord& here_function();
const FunctionRecord& locate_function();

}  // namespace orvel::library
