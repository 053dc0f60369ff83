// The collector of one run's warnings. A warning with the span and message
// of one already recorded is dropped. Library functions warn through the
// tracked handle of their EngineContext, so a memoized result replays its
// warnings on a cache hit.
#pragma once

#include <unordered_set>
#include <vector>

#include "orvel-library/foundations/diag.h"
#include "orvel-utils/memo.h"

namespace orvel::library {

struct EngineContext;

class DiagnosticSink {
 public:
  void warn(const Diagnostic& warning);
  const std::vector<Diagnostic>& warnings() const { return warnings_; }

 private:
  std::vector<Diagnostic> warnings_;
  std::unordered_set<Hash128> seen_;  // span and message of each warning kept
};

// Records the warning through the engine's tracked sink; without a sink
// (a call made outside a compilation) the warning goes nowhere.
void sink_warn_tracked(EngineContext& engine, Diagnostic warning);

}  // namespace orvel::library

template <>
struct orvel::utils::TrackTraits<orvel::library::DiagnosticSink> {
  using Write = orvel::library::Diagnostic;
  static void apply(orvel::library::DiagnosticSink& sink, const Write& w) { sink.warn(w); }
};
