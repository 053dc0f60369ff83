/*
 * Works out the value a state has at a place in the document by replaying its updates. A state is
 * a key with an initial value; its updates are content elements carrying the same key, found
 * through the introspector. compute_sequence lists the values in order, state_sequence_cached
 * memoizes that list, and the reads pick an entry from it: by the number of updates before a
 * location, or the last one. state_at_recorded also leaves a record in the sink, from which the
 * read can be repeated.
 */
#include "orvel-library/introspection/state.h"

#include <atomic>

#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/introspection/engine_scratch.h"
#include "orvel-library/introspection/state_records.h"
#include "orvel-library/introspection/tag.h"

namespace orvel::library {

// ---- Values ----

bool state_equal(const State& a, const State& b) {
  // Two states with one key but different initial values are unequal, although update_selector
  // finds the same updates for both.
  return a.key == b.key && value_equal(a.init, b.init);
}

void hash_state(DynHasher& h, const State& s) {
  h.write_str(s.key.view());
  hash_value_dyn(h, s.init);
}

std::string state_repr(const State& s) {
  return "state(" + repr_string(Value::str(s.key)) + ", " + repr_string(s.init) + ")";
}

std::string state_debug(const State& s) {
  return "State { key: " + repr_string(Value::str(s.key)) + ", init: " + repr_string(s.init) +
         " }";
}

Value state_value(State s) { return Value::dyn(Rc<DynamicValue>(make_rc<StateValue>(std::move(s)))); }

const TypeRecord& StateValue::type() const { return state_type_record(); }

void hash_state_update(DynHasher& h, const StateUpdate& u) {
  h.write_u64(static_cast<uint64_t>(u.kind));
  hash_value_dyn(h, u.value);
  // A function's span is hashed too, so equal functions from different places in the source hash
  // apart.
  if (u.kind == StateUpdate::Kind::Func) h.write_u64(u.value.span());
}

std::string debug_state_update(const StateUpdate& u) {
  return std::string(u.kind == StateUpdate::Kind::Set ? "Set" : "Func") + "(" +
         repr_string(u.value) + ")";
}

// ---- The update element ----

SourceResult<Value> StateUpdateElem::construct(EngineContext& engine, Args& args) {
  return cannot_construct(engine, args);
}

void StateUpdateElem::hash(const ContentHeader& c, DynHasher& h) {
  const auto& e = static_cast<const StateUpdateElem&>(c);
  h.write_str(e.key.view());
  h.write_u8(0xFF);
  hash_state_update(h, e.update);
}

std::string StateUpdateElem::debug(const ContentHeader& c) {
  const auto& e = static_cast<const StateUpdateElem&>(c);
  return "StateUpdateElem { key: " + repr_string(Value::str(e.key)) +
         ", update: " + debug_state_update(e.update) + " }";
}

template const ElementRecord& element_record<StateUpdateElem>();

Value state_update_content(Str key, StateUpdate update, SpanBits span) {
  StateUpdateElem e;
  e.key = std::move(key);
  e.update = std::move(update);
  Value v = make_content(std::move(e));
  v.set_span(span);
  return v;
}

// ---- Sequences and reads ----

namespace {

std::atomic<uint64_t> state_runs{0};

Selector update_selector(const State& state) {
  std::vector<FieldFilter> filters;
  filters.push_back(FieldFilter{0, Value::str(state.key)});
  return Selector::elem(&element_record<StateUpdateElem>(), std::move(filters));
}

SourceResult<StateSequence> compute_sequence(const State& state, EngineContext& engine) {
  // Counts real computations, since a cache hit in state_sequence_cached does not get here.
  // Relaxed order is enough because no other data is published through the counter.
  state_runs.fetch_add(1, std::memory_order_relaxed);
  // Update functions run one route level deeper and know no context, so
  // they cannot read states and count towards the caller's call depth.
  NestingRoute level(route_outer_for_memoized(*engine.route), std::nullopt, 0);
  utils::Tracked<NestingRoute> level_handle(level);
  // The copy differs from the caller's engine in its route alone. That route points at a local, so
  // level and level_handle must stay alive for all the calls below.
  EngineContext derived = engine;
  derived.route = &level_handle;
  Value current = state.init;
  StateSequence sequence;
  // The initial value is entry 0, so the sequence is never empty and entry n is the value after n
  // updates.
  sequence.push_back(current);
  for (const Value& element :
       introspector_query_tracked(engine_introspector(engine), update_selector(state))) {
    const auto& update = static_cast<const StateUpdateElem&>(*element.as_content().header).update;
    if (update.kind == StateUpdate::Kind::Set) {
      current = update.value;
    } else {
      CallContext none;
      // A failing update function ends the computation with its error; no partial sequence is
      // returned.
      LW_TRY(Value next, call_func_with_value(update.value, derived, none, current));
      current = std::move(next);
    }
    sequence.push_back(current);
  }
  return sequence;
}

}  // namespace

uint64_t state_sequence_runs() { return state_runs.load(std::memory_order_relaxed); }

SourceResult<StateSequence> state_sequence_cached(const State& state, EngineContext& engine) {
  using Result = SourceResult<StateSequence>;
  static utils::MemoCache<Result, TrackedIntrospector, utils::Tracked<World>,
                          utils::Tracked<NestingRoute>, utils::TrackedMut<DiagnosticSink>>
      cache("state_sequence");
  EngineScratch scratch(engine);
  Hash128 key = utils::hash128([&](Hasher& h) {
    hash_state(h, state);
    // The presence flag keeps the key for an engine without a world distinct from the key for one
    // with a library.
    h.write_presence(engine.world != nullptr);
    if (engine.world) h.write_hash(world_library_tracked(*engine.world).hash());
  });
  return utils::memoized(
      cache, key,
      [&](const TrackedIntrospector& i, const utils::Tracked<World>& w,
          const utils::Tracked<NestingRoute>& r, const utils::TrackedMut<DiagnosticSink>& s) {
        // Computes on an engine rebuilt from the handles the cache passes in, so that lookups go
        // through those handles and not through the outer engine.
        EngineContext inner = scratch.inner(i, w, r, s);
        return compute_sequence(state, inner);
      },
      scratch.introspector(), scratch.world(), scratch.route(), scratch.sink());
}

// With the initial value 0, an update to 5 and then a function adding 1, the sequence is 0, 5, 6.
// A location with one update before it gives n = 1 and so reads 5.
SourceResult<Value> state_value_at(const State& state, EngineContext& engine, Location location) {
  LW_TRY(StateSequence sequence, state_sequence_cached(state, engine));
  uint64_t n = introspector_query_count_before_tracked(engine_introspector(engine),
                                                       update_selector(state), location);
  // The count uses the same selector as the sequence, which has one entry more than there are
  // updates, so even a location after the last update stays in range.
  support::expect(n < sequence.size(), "the count before a location indexes the sequence");
  return sequence[n];
}

SourceResult<Value> state_final_value(const State& state, EngineContext& engine) {
  LW_TRY(StateSequence sequence, state_sequence_cached(state, engine));
  return sequence.back();
}

SourceResult<Value> state_at_recorded(const State& state, EngineContext& engine,
                                      Location location, SpanBits span) {
  auto value = state_value_at(state, engine, location);
  // Pushed before the result is looked at, so a read that failed is recorded as well.
  sink_push_record_tracked(engine, RecordRef(make_rc<StateAtIntrospection>(state, location, span)));
  return value;
}

}  // namespace orvel::library
