// The tracked handles a memoized introspective computation runs with: the
// engine's own, or for a call made outside a compilation (which has none of
// them) stand-ins that answer nothing and keep nothing.
//
// Contract: lives on the caller's stack for the duration of one memoized
// call; `inner` builds the engine context the body runs in from the chained
// handles the memo passes it, keeping the caller's routines and traced
// request, and no world where the caller had none.
#pragma once

#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/introspection/introspector.h"
#include "orvel-library/introspection/nesting_route.h"

namespace orvel::library {

class EngineScratch {
 public:
  explicit EngineScratch(const EngineContext& engine);
  EngineScratch(const EngineScratch&) = delete;
  EngineScratch& operator=(const EngineScratch&) = delete;

  const utils::Tracked<Introspector>& introspector() const {
    return engine_.introspector ? *engine_.introspector : introspector_;
  }
  const utils::Tracked<World>& world() const { return engine_.world ? *engine_.world : world_; }
  const utils::Tracked<NestingRoute>& route() const {
    return engine_.route ? *engine_.route : route_handle_;
  }
  const utils::TrackedMut<DiagnosticSink>& sink() const {
    return engine_.sink ? *engine_.sink : sink_handle_;
  }

  EngineContext inner(const utils::Tracked<Introspector>& introspector,
                      const utils::Tracked<World>& world,
                      const utils::Tracked<NestingRoute>& route,
                      const utils::TrackedMut<DiagnosticSink>& sink) const;

 private:
  const EngineContext& engine_;
  utils::Tracked<Introspector> introspector_;
  utils::Tracked<World> world_;
  NestingRoute route_;
  utils::Tracked<NestingRoute> route_handle_;
  DiagnosticSink sink_;
  utils::TrackedMut<DiagnosticSink> sink_handle_;
};

// A 128-bit hash of a list of diagnostics (severity, span, message, hints),
// for comparing failed recomputations.
Hash128 hash_diagnostics(const DiagList& list);

}  // namespace orvel::library
