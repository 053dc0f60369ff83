// Locating elements with the running engine: inside a measurement, the
// location of an element is the one the introspector filed for it under
// the measurement's base, and each such lookup is recorded for the
// convergence check (a measured element that moves between the last two
// layout runs warns).
#pragma once

#include "orvel-library/foundations/func.h"
#include "orvel-library/layout/locator.h"

namespace orvel::library {

// `locator_next_location` asking the engine's introspector (tracked) and
// pushing a `MeasureIntrospection` onto the engine's records.
Location locator_next_location_in(SplitLocator& split, EngineContext& engine, Hash128 key,
                                  SpanBits span);

}  // namespace orvel::library
