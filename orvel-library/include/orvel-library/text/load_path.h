// The one place where a loading function's source becomes bytes: bytes are
// taken as they are, a path is resolved against the file that holds the
// call and read through the tracked world, so the answer is recorded for
// the memoized computation the call runs in.
#pragma once

#include "orvel-library/diag/load_error.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/path.h"

namespace orvel::library {

// The data at `source.span`, or one error there: "cannot access file system
// from here" for a path in code without a file (or outside a compilation),
// the resolution's message with its hints, or the world's file error (with
// "network access is not supported" for a path text starting with
// "http://" or "https://").
SourceResult<LoadedData> resolve_load_path(const Spanned<LoadSource>& source,
                                           EngineContext& engine);

}  // namespace orvel::library
