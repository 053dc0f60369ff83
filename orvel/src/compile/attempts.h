// The compile attempts every target shares: at most five runs of an attempt
// body (the first reads the empty introspector, each later one the
// introspector of the run before), stopping at the first whose introspector
// answers every question the run asked as the previous one did; after a
// fifth unstable run, the warnings that explain what kept changing.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/introspection/introspector.h"

namespace orvel {

struct AttemptOutput {
  // The caller's, alive until the loop has ended.
  const library::Introspector* introspector = nullptr;
  // The questions the run asked, as the run's recorder took them.
  std::vector<library::TrackedIntrospector::Query> asked;
};

// One run: the engine (whose introspector is the previous run's, tracked
// into `calls`) in, the run's introspector and questions out.
using AttemptBody = std::function<library::SourceResult<AttemptOutput>(
    library::EngineContext& engine, library::TrackedIntrospector::Recorder& calls)>;

struct AttemptsOutcome {
  // The failing run's errors, or none.
  std::optional<library::DiagList> errors;
  size_t attempts = 0;
};

// The stable run's warnings (or the fifth's, with the explanation) go into
// `run_sink`; a failing run's stay in its own sink, dropped.
AttemptsOutcome run_compile_attempts(const utils::Tracked<library::World>& world,
                                     const library::Routines* routines,
                                     std::optional<library::SpanBits> traced,
                                     library::DiagnosticSink& run_sink, const AttemptBody& body);

// A failed compile's errors, each told once: a run reports the same error
// from every place that evaluates the same code.
library::DiagList deduplicated(const library::DiagList& errors);

}  // namespace orvel
