// A counter's value at a location, shown through a numbering: what headings,
// outline entries, references, footnotes and captions display.
#pragma once

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/location.h"
#include "orvel-library/foundations/styles.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/introspection/numbering.h"

namespace orvel::library {

// The counter's state at `location` (recorded for the convergence check),
// the numbering applied to its numbers in a context that knows the
// location and the styles (a pattern through its kinds, warning at `span`
// for numbers a kind cannot write; a function called with the numbers),
// and the result made content. Errors of the state or of a numbering
// function are returned as they are.
SourceResult<Value> counter_display_at(const Counter& counter, EngineContext& engine,
                                       Location location, const StyleChain& styles,
                                       const Numbering& numbering, SpanBits span);

}  // namespace orvel::library
