// Warnings about deprecated bindings and symbol variants: the texts a
// deprecation reads as, and the warning the evaluator emits with them.
#pragma once

#include "orvel-library/foundations/records.h"

namespace orvel::library {

struct EngineContext;

// The message, then "it will be removed in Orvel " and the version when the
// deprecation names one.
HintedMessage deprecation_text(const Deprecation& d);

// A warning at `span` whose message is the first text and whose hints are
// the others, each with a detached span; it goes through the tracked sink,
// so a reused memoized evaluation warns again. `texts` holds at least the
// message.
void warn_deprecated(EngineContext& engine, SpanBits span, const HintedMessage& texts);

}  // namespace orvel::library
