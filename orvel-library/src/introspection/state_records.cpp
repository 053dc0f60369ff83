/*
 * Finds out whether a recorded state read settled over the layout runs, and describes the two
 * kinds of read. diagnose repeats the read against each introspector in the history through
 * recompute, which the two record types answer with state_value_at or state_final_value. Those do
 * not record anything themselves, so a repeated read leaves no new records of its own. Equality
 * and hashing cover the state, the span and, for reads at a place, the location.
 */
#include "orvel-library/introspection/state_records.h"

#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/introspection/engine_scratch.h"

namespace orvel::library {

std::optional<Diagnostic> StateRecord::diagnose(const DiagnoseInputs& inputs,
                                                const IntrospectionHistory& history) const {
  std::array<Hash128, kHistoryRuns> hashes{};
  std::array<std::string, kHistoryRuns> shown;
  for (size_t i = 0; i < kHistoryRuns; ++i) {
    TrackedIntrospector introspector(*history.runs[i]);
    // Each run gets its own sink and route; whatever the repeated read reports into this sink is
    // dropped at the end of the loop pass.
    DiagnosticSink sink;
    utils::TrackedMut<DiagnosticSink> sink_handle(sink);
    NestingRoute route;
    utils::Tracked<NestingRoute> route_handle(route);
    EngineContext engine;
    engine.routines = inputs.routines;
    engine.world = inputs.world;
    engine.introspector = &introspector;
    engine.sink = &sink_handle;
    engine.route = &route_handle;
    SourceResult<Value> r = recompute(engine);
    Hasher h;
    // The flag comes first so that a value and an error cannot feed the same input to the hasher.
    h.write_bool(r.ok());
    if (r.ok()) {
      hash_value(h, r.value());
      shown[i] = "`" + repr_string(r.value()) + "`";
    } else {
      h.write_hash(hash_diagnostics(r.error()));
      shown[i] = "(errored)";
    }
    hashes[i] = h.finish();
  }
  // Runs 4 and 5 alone decide. Results such as 1, 2, 3, 4, 4, 4 count as converged, while a change
  // between these two produces the warning, which then lists what every run gave.
  if (hashes[4] == hashes[5]) return std::nullopt;

  Diagnostic d;
  d.severity = Severity::Warning;
  d.span = span_;
  d.message = Str("value of `state(" + repr_string(Value::str(state_.key)) + ")` did not converge");
  std::string list = "the following values were observed:";
  for (size_t i = 0; i < kHistoryRuns; ++i) list += "\n- " + history_label(i) + ": " + shown[i];
  d.hints.push_back(DiagnosticHint{kDetachedSpan, 0, Str(list)});
  d.hints.push_back(DiagnosticHint{
      kDetachedSpan, 0, Str("see " + std::string(kStateConvergenceHelp) + " for help")});
  return d;
}

std::string StateAtIntrospection::debug() const {
  return "StateAtIntrospection(" + state_debug(state_) + ", " + debug_location(location_) +
         ", Span(" + std::to_string(span_) + "))";
}

// The cast is unchecked, so the caller must have made sure that both records are of this type.
bool StateAtIntrospection::eq_same_type(const RecordedIntrospection& other) const {
  const auto& o = static_cast<const StateAtIntrospection&>(other);
  return state_equal(state_, o.state_) && location_ == o.location_ && span_ == o.span_;
}

void StateAtIntrospection::hash_fields(DynHasher& h) const {
  hash_state(h, state_);
  h.write_hash(location_.hash);
  h.write_u64(span_);
}

SourceResult<Value> StateAtIntrospection::recompute(EngineContext& engine) const {
  return state_value_at(state_, engine, location_);
}

std::string StateFinalIntrospection::debug() const {
  return "StateFinalIntrospection(" + state_debug(state_) + ", Span(" + std::to_string(span_) +
         "))";
}

bool StateFinalIntrospection::eq_same_type(const RecordedIntrospection& other) const {
  const auto& o = static_cast<const StateFinalIntrospection&>(other);
  return state_equal(state_, o.state_) && span_ == o.span_;
}

void StateFinalIntrospection::hash_fields(DynHasher& h) const {
  hash_state(h, state_);
  h.write_u64(span_);
}

SourceResult<Value> StateFinalIntrospection::recompute(EngineContext& engine) const {
  return state_final_value(state_, engine);
}

}  // namespace orvel::library
