/*
 * Runs an attempt body again and again until its introspector agrees with the one it was given.
 * Each pass sets up a fresh recorder, sink, route and engine, hands them to the body, then replays
 * the recorded questions against the new introspector. Agreement ends the loop and passes the sink
 * on; a difference makes the new introspector the input of the next pass. Introspectors are held
 * by plain pointer, so the body's owner has to keep every one of them alive until the loop
 * returns, because the final explanation looks at all of them.
 */
#include "attempts.h"

#include <string>
#include <unordered_set>

#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/introspection/recorded_introspection.h"
#include "orvel/compile.h"

namespace orvel {

namespace {

using library::Diagnostic;
using library::DiagnosticSink;

// The hint agrees in number with the count: 1 gives "see 1 additional warning for more details", 3
// gives "see 3 additional warnings for more details".
Diagnostic convergence_warning(size_t explained) {
  Diagnostic d;
  d.severity = library::Severity::Warning;
  d.message = library::Str("document did not converge within five attempts");
  std::string more = "see " + std::to_string(explained) + " additional warning" +
                     (explained == 1 ? "" : "s") + " for more details";
  d.hints.push_back(library::DiagnosticHint{library::kDetachedSpan, 0, library::Str(more)});
  d.hints.push_back(library::DiagnosticHint{
      library::kDetachedSpan, 0, library::Str("see " + std::string(kConvergenceHelp) + " for help")});
  return d;
}

// The warnings that say why the fifth run still differed: one per record
// of that run that explains itself, behind the convergence warning;
// nothing when no record does.
std::vector<Diagnostic> explain_divergence(const utils::Tracked<library::World>& world,
                                           const library::Routines* routines,
                                           const DiagnosticSink& fifth,
                                           const std::vector<const library::Introspector*>& runs) {
  library::IntrospectionHistory history;
  history.runs[0] = &library::empty_introspector();
  // Slot 0 is the empty introspector the first run read, so the introspector made by run i (from
  // 0) goes to slot i + 1. After five runs slots 0 to 5 are filled, and run i read slot i.
  for (size_t i = 0; i < runs.size(); ++i) history.runs[i + 1] = runs[i];
  library::DiagnoseInputs inputs{&world, routines};
  DiagnosticSink explained;
  for (const library::RecordRef& record : fifth.records())
    if (std::optional<Diagnostic> w = record->diagnose(inputs, history))
      library::sink_warn(explained, *w);
  std::vector<Diagnostic> warnings = explained.take().warnings;
  if (warnings.empty()) return warnings;
  // The count is taken before the insertion, so it leaves out the convergence warning itself.
  warnings.insert(warnings.begin(), convergence_warning(warnings.size()));
  return warnings;
}

}  // namespace

AttemptsOutcome run_compile_attempts(const utils::Tracked<library::World>& world,
                                     const library::Routines* routines,
                                     std::optional<library::SpanBits> traced,
                                     DiagnosticSink& run_sink, const AttemptBody& body) {
  std::vector<const library::Introspector*> runs;
  runs.reserve(kMaxLayouts);
  for (size_t attempt = 1; attempt <= kMaxLayouts; ++attempt) {
    const library::Introspector& previous =
        runs.empty() ? library::empty_introspector() : *runs.back();
    // Every distinct question this run asks, with its answer's hash.
    library::TrackedIntrospector::Recorder calls(nullptr);
    library::TrackedIntrospector tracked_previous(previous, nullptr, &calls);
    // A sink of its own for each run lets the warnings of an unstable run vanish with it at the
    // end of the pass.
    DiagnosticSink sink;
    utils::TrackedMut<DiagnosticSink> tracked_sink(sink);
    library::NestingRoute route;
    utils::Tracked<library::NestingRoute> tracked_route(route);
    library::EngineContext engine;
    engine.routines = routines;
    engine.world = &world;
    engine.introspector = &tracked_previous;
    engine.traced = traced;
    engine.sink = &tracked_sink;
    engine.route = &tracked_route;

    library::SourceResult<AttemptOutput> done = body(engine, calls);
    // The count includes the run that failed: an error in the third run gives 3, although only two
    // introspectors were kept.
    if (!done) return AttemptsOutcome{std::move(done.error()), attempt};
    runs.push_back(done->introspector);

    // Stable when the new introspector answers every question as the old
    // one did (checked in recording order, up to the first difference).
    bool stable = library::TrackedIntrospector(*runs.back()).validate(done->asked);
    if (stable) {
      library::sink_extend(run_sink, sink.take());
      break;
    }
    // Explaining reads the records of the sink, so it comes before take() hands the contents over.
    // The explanation is added after the run's own warnings.
    if (attempt == kMaxLayouts) {
      std::vector<Diagnostic> explanation = explain_divergence(world, routines, sink, runs);
      library::sink_extend(run_sink, sink.take());
      for (const Diagnostic& w : explanation) library::sink_warn(run_sink, w);
    }
  }
  // Every kept run succeeded, so this is 2 when the second run was stable and 5 when none was.
  return AttemptsOutcome{std::nullopt, runs.size()};
}

// insert() reports true just for the first error with a given key, so the order is kept: A, B, A
// becomes A, B.
library::DiagList deduplicated(const library::DiagList& errors) {
  library::DiagList out;
  std::unordered_set<utils::Hash128> seen;
  for (const library::Diagnostic& e : errors)
    if (seen.insert(library::warning_key(e)).second) out.push_back(e);
  return out;
}

}  // namespace orvel
