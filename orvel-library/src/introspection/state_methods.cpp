// The state type: its constructor and its methods in scope order.
#include "foundations/method_params.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/introspection/state.h"
#include "orvel-library/introspection/state_records.h"

namespace orvel::library {

namespace {


// Positional only, so `init: 1` is left over and refused.
struct InitParam {
  using Out = Value;
  std::string_view name;
  std::string_view docs;
  // A missing argument is no error here: the state then starts as `none`, which must agree with
  // the default given in describe.
  SourceResult<Value> take(Args& args) const {
    auto taken = args.take_positional_value();
    return taken ? std::move(taken->value) : Value::none();
  }
  void describe(ParamInfo& p) const {
    p.input = CastInfo::any();
    p.positional = true;
    p.default_value = [] { return Value::none(); };
  }
};


// A function, type or symbol updates through a call; any other value sets.
struct StateUpdateParam {
  using Out = StateUpdate;
  std::string_view name;
  std::string_view docs;
  // The kind of update is settled here, from the type of the argument, and compute_sequence relies
  // on it later. A bare function is therefore called and not stored; to make a function the
  // state's value, pass a function that returns it.
  SourceResult<StateUpdate> take(Args& args) const {
    auto taken = args.take_positional_value();
    if (!taken) return support::err(args.missing_argument_error(name));
    // This test has to come before the value is moved out, and it also takes in types and symbols,
    // not just plain functions.
    if (!Cast<FuncValue>::accepts(taken->value))
      return StateUpdate{StateUpdate::Kind::Set, std::move(taken->value)};
    auto f = func_from_value(std::move(taken->value));
    // Being accepted above does not guarantee a conversion, so a failure is reported at the
    // argument's own span, with its hints kept.
    if (!f) return support::err(hinted_error_at(taken->span, std::move(f).error()));
    return StateUpdate{StateUpdate::Kind::Func, std::move(*f)};
  }
  void describe(ParamInfo& p) const {
    p.input = CastInfo::any() + CastInfo::of(ValueKind::Func);
    p.positional = p.required = true;
  }
};

// Creating a state touches neither the document nor the engine. Calling it twice with equal
// arguments gives equal values that share their updates, because a state is identified by its
// contents.
struct StateConstruct {
  static constexpr NativeInfo info{
      .name = "state",
      .title = "Construct",
      .docs = "Create a new state identified by a key.",
      .qualified_name = "State::construct",
  };
  static auto params() {
    return std::tuple{KeyParam{"key", "The key that identifies this state."},
                      InitParam{"init", "The initial value of the state."}};
  }
  static CastInfo returns() { return Cast<State>::describe(); }
  static SourceResult<Value> call(Call&, Str key, Value init) {
    return state_value(State{std::move(key), std::move(init)});
  }
};

// Reads at the location the call itself has in the document. If there is no such location, the
// error returns before anything is read or recorded.
struct StateGet {
  static constexpr NativeInfo info{
      .name = "get",
      .title = "Get",
      .docs = "Retrieves the value of the state at the current location.",
      .qualified_name = "State::get",
      .contextual = true,
  };
  static auto params() { return std::tuple{Self<State>()}; }
  static CastInfo returns() { return CastInfo::any(); }
  static SourceResult<Value> call(Call& call, State self) {
    LW_TRY(Location location, call_location(call));
    return state_at_recorded(self, call.engine, location, call.span);
  }
};

// Differs from StateGet just in where the location comes from: the selector is resolved against
// the document first, and a failure to resolve it ends the call without a record. The record holds
// the resolved location, not the selector.
struct StateAt {
  static constexpr NativeInfo info{
      .name = "at",
      .title = "At",
      .docs = "Retrieves the value of the state at the given selector's unique match.",
      .qualified_name = "State::at",
      .contextual = true,
  };
  static auto params() {
    return std::tuple{Self<State>(),
                      LocatableSelectorParam{"selector",
                                    "The place at which the state's value should be retrieved."}};
  }
  static CastInfo returns() { return CastInfo::any(); }
  static SourceResult<Value> call(Call& call, State self, Selector selector) {
    LW_TRY(Location location, locatable_selector_resolve(selector, call.engine,
                                                         TrackedCallContext(call.context),
                                                         call.span));
    return state_at_recorded(self, call.engine, location, call.span);
  }
};

// Needs no location, as it takes the last entry of the sequence, but still requires a context that
// permits introspection.
struct StateFinal {
  static constexpr NativeInfo info{
      .name = "final",
      .title = "Final",
      .docs = "Retrieves the value of the state at the end of the document.",
      .qualified_name = "State::final_",
      .contextual = true,
  };
  static auto params() { return std::tuple{Self<State>()}; }
  static CastInfo returns() { return CastInfo::any(); }
  static SourceResult<Value> call(Call& call, State self) {
    // Checked by hand because no location is looked up here whose failure would refuse the call.
    auto allowed = context_introspect_tracked(TrackedCallContext(call.context));
    if (!allowed) return support::err(hinted_error_at(call.span, std::move(allowed).error()));
    // Kept as a result and not unwrapped, so that the record below is pushed for an error too.
    auto value = state_final_value(self, call.engine);
    sink_push_record_tracked(call.engine,
                             RecordRef(make_rc<StateFinalIntrospection>(self, call.span)));
    return value;
  }
};

// Calling this changes nothing by itself: it returns content, and the update counts from wherever
// that content is placed. Content that is dropped has no effect, and content placed twice updates
// twice. It needs no context, since it reads nothing.
struct StateUpdateMethod {
  static constexpr NativeInfo info{
      .name = "update",
      .title = "Update",
      .docs = "Updates the value of the state. The update will be in effect at the position "
              "where the returned content is inserted into the document.",
      .qualified_name = "State::update",
  };
  static auto params() {
    return std::tuple{Self<State>(),
                      StateUpdateParam{"update", "A value to update to or a function to update with."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Content); }
  static SourceResult<Value> call(Call& call, State self, StateUpdate update) {
    // The key alone travels with the update; the initial value is left behind. Every state with
    // this key therefore sees the update, whatever value it started from.
    return state_update_content(std::move(self.key), std::move(update), call.span);
  }
};

// Built on the first call and kept for the life of the program, so the returned pointer stays
// valid. The methods are defined in the order in which the scope should list them.
const Scope* state_scope() {
  static const Scope* scope = [] {
    auto* s = new Scope();
    define_native(*s, "get", native_record<StateGet>());
    define_native(*s, "at", native_record<StateAt>());
    define_native(*s, "final", native_record<StateFinal>());
    define_native(*s, "update", native_record<StateUpdateMethod>());
    return s;
  }();
  return scope;
}

const FunctionRecord* state_constructor_ptr() { return &native_record<StateConstruct>(); }

}  // namespace

const TypeRecord& state_type_record() {
  // Holds the addresses of the two functions, not their results, so building this record does not
  // build the scope or the constructor's record.
  static const TypeRecord record = {
      "state", "state", "State",
      "Manages stateful parts of the document. A state changes where its `update` content is "
      "placed and is read with `get`, `at` and `final`.",
      &state_constructor_ptr, &state_scope};
  return record;
}

}  // namespace orvel::library
