// The convergence records of state reads.
//
// Contract: each record recomputes its value against every introspector of
// the history in a fresh engine context (the compile's world, library and
// routines, a discarded sink, an empty route, no traced request) and warns
// when the last run and the final layout disagree, listing the six values.
#pragma once

#include "orvel-library/introspection/recorded_introspection.h"
#include "orvel-library/introspection/state.h"

namespace orvel::library {

// The help page on documents whose state values never settle; the compile
// loop's hint when a document does not converge points at it too.
inline constexpr std::string_view kStateConvergenceHelp =
    "https://larkwell.studio/help/state-convergence";

class StateRecord : public RecordedIntrospection {
 public:
  std::optional<Diagnostic> diagnose(const DiagnoseInputs& inputs,
                                     const IntrospectionHistory& history) const override;
  const State& state() const { return state_; }
  SpanBits span() const { return span_; }

 protected:
  StateRecord(State state, SpanBits span) : state_(std::move(state)), span_(span) {}
  // The value against one fresh engine context.
  virtual SourceResult<Value> recompute(EngineContext& engine) const = 0;

  State state_;
  SpanBits span_;
};

class StateAtIntrospection final : public StateRecord {
 public:
  static constexpr Hash128 kTypeId = {0x7374617465617421ULL, 0x0000000000000001ULL};
  StateAtIntrospection(State state, Location location, SpanBits span)
      : StateRecord(std::move(state), span), location_(location) {}

  std::string debug() const override;
  Hash128 type_id() const override { return kTypeId; }
  bool eq_same_type(const RecordedIntrospection& other) const override;
  void hash_fields(DynHasher& h) const override;
  Location location() const { return location_; }

 private:
  SourceResult<Value> recompute(EngineContext& engine) const override;
  Location location_;
};

class StateFinalIntrospection final : public StateRecord {
 public:
  static constexpr Hash128 kTypeId = {0x7374617465666e6cULL, 0x0000000000000001ULL};
  StateFinalIntrospection(State state, SpanBits span) : StateRecord(std::move(state), span) {}

  std::string debug() const override;
  Hash128 type_id() const override { return kTypeId; }
  bool eq_same_type(const RecordedIntrospection& other) const override;
  void hash_fields(DynHasher& h) const override;

 private:
  SourceResult<Value> recompute(EngineContext& engine) const override;
};

}  // namespace orvel::library
