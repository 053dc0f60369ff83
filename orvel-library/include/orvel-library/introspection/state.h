// States: the language's `state` value, a named value that changes along
// the laid-out document, the update element that changes it, and the reads
// that compute its values from the introspector.
//
// Contract: a state is immutable; all states with one key share their
// updates, each starting from its own initial value. A read computes the
// whole sequence once per (key, init, library) through the memo, with the
// introspector, world, route and sink tracked, and picks its entry by a
// counting query. Update functions run without a call context (so they
// cannot read states) in a derived engine context one route level deeper.
// `state_at_recorded` and `final` push their records whatever the outcome.
#pragma once

#include <string>

#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/introspection/selector.h"

namespace orvel::library {

struct State {
  Str key;
  Value init;
};

bool state_equal(const State& a, const State& b);
// The key's bytes, then the initial value.
void hash_state(DynHasher& h, const State& s);
// "state(\"key\", init)".
std::string state_repr(const State& s);
std::string state_debug(const State& s);

class StateValue final : public DynamicValue {
 public:
  static constexpr Hash128 kTypeId = {0x7374617465212121ULL, 0x0000000000000001ULL};
  explicit StateValue(State s) : state(std::move(s)) {}
  State state;

  std::string debug() const override { return state_debug(state); }
  std::string repr() const override { return state_repr(state); }
  Hash128 type_id() const override { return kTypeId; }
  bool eq_same_type(const DynamicValue& other) const override {
    return state_equal(state, static_cast<const StateValue&>(other).state);
  }
  const TypeRecord& type() const override;
  void hash(DynHasher& h) const override {
    h.write_hash(kTypeId);
    hash_state(h, state);
  }
};

Value state_value(State s);
const TypeRecord& state_type_record();

template <>
struct Cast<State> {
  static bool accepts(const Value& v) { return dyn_cast<StateValue>(v) != nullptr; }
  static HintedResult<State> cast(Value v) {
    if (const auto* s = dyn_cast<StateValue>(v)) return s->state;
    return support::err(cast_mismatch_error(describe(), v));
  }
  static CastInfo describe() { return CastInfo::type(Type{&state_type_record()}); }
};

struct StateUpdate {
  enum class Kind : uint8_t { Set = 0, Func = 1 };
  Kind kind = Kind::Set;
  Value value;  // the new value, or the function with its span
};

void hash_state_update(DynHasher& h, const StateUpdate& u);
std::string debug_state_update(const StateUpdate& u);

class StateUpdateElem : public ContentHeader {
 public:
  Str key;
  StateUpdate update;  // internal: no field record

  static constexpr ElementInfo info{"state-update", "State Update",
                                    "Executes an update of a state.", "StateUpdateElem",
                                    "introspection/state"};
  static auto fields() {
    return FieldList{
        Required<&StateUpdateElem::key>{"key", "The key that identifies the state."}};
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable};
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static void hash(const ContentHeader& c, DynHasher& h);
  static std::string debug(const ContentHeader& c);
};
extern template const ElementRecord& element_record<StateUpdateElem>();

Value state_update_content(Str key, StateUpdate update, SpanBits span);

// Entry 0 is init; entry i the value after the i-th update in document order.
using StateSequence = EcoVec<Value>;

SourceResult<StateSequence> state_sequence_cached(const State& state, EngineContext& engine);
SourceResult<Value> state_value_at(const State& state, EngineContext& engine, Location location);
SourceResult<Value> state_final_value(const State& state, EngineContext& engine);
// state_value_at, then a StateAtIntrospection record whatever the outcome.
SourceResult<Value> state_at_recorded(const State& state, EngineContext& engine,
                                      Location location, SpanBits span);

// How many times a state sequence was computed, for tests of the memo.
uint64_t state_sequence_runs();

}  // namespace orvel::library
