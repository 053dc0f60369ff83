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

// One source or several, always held as a list in the order given.
using OneOrMultiple = std::vector<LoadSource>;

// string, path, bytes or array: what cast_value_to_load_sources accepts.
CastInfo load_sources_input();
// A string (or symbol), a path value or bytes as one source; an array as
// one source per item, each item cast alike (an array item fails). An
// empty array gives no sources.
HintedResult<OneOrMultiple> cast_value_to_load_sources(Value v);
// Every source read with resolve_load_path at `span`, in order; the first
// failure is the result.
SourceResult<std::vector<LoadedData>> load_sources(const OneOrMultiple& sources, SpanBits span,
                                                   EngineContext& engine);

}  // namespace orvel::library
