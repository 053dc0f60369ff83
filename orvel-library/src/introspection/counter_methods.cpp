// The counter type: its constructor and its methods in scope order.
#include "orvel-library/foundations/array.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/introspection/counter_display.h"
#include "orvel-library/introspection/counter_records.h"

namespace orvel::library {

// Wraps the key alone: a counter value holds no numbers, and its state is worked out from the key
// whenever it is read.
Value counter_value(CounterKey key) {
  return Value::dyn(Rc<DynamicValue>(make_rc<CounterValue>(std::move(key))));
}

const TypeRecord& CounterValue::type() const { return counter_type_record(); }

namespace {

// A type of its own, so that the level gets a stricter cast than a plain integer.
struct PositiveLevel {
  uint64_t level;
};

}  // namespace

template <>
struct Cast<PositiveLevel> {
  // Tests the kind only. The range is left to cast, so a zero level passes here and gets its
  // verdict from value_to_positive_int.
  static bool accepts(const Value& v) { return v.is(ValueKind::Int); }
  static HintedResult<PositiveLevel> cast(Value v) {
    LW_TRY(int64_t n, value_to_positive_int(v));
    // The conversion keeps the value because `n` has been checked as positive. Without that check,
    // -1 would turn into 18446744073709551615.
    return PositiveLevel{static_cast<uint64_t>(n)};
  }
  static CastInfo describe() { return CastInfo::of(ValueKind::Int); }
};

// Reads the next positional argument as a selector that can be located. A missing argument is
// reported under `name`, and one that doesn't convert is reported at its own span instead of the
// span of the whole call.
SourceResult<Selector> take_locatable_selector(Args& args, std::string_view name) {
  auto taken = args.take_positional_value();
  if (!taken) return support::err(args.missing_argument_error(name));
  auto s = value_to_locatable_selector(taken->value);
  if (!s) return support::err(hinted_error_at(taken->span, std::move(s).error()));
  return std::move(*s);
}

void LocatableSelectorParam::describe(ParamInfo& p) const {
  p.input = locatable_selector_info();
  // Matches take_locatable_selector, which reads by position and fails if nothing is there.
  p.positional = p.required = true;
}

// Gives the location of the calling context, or an error at the call's span if the context has
// none. `get` and `final` go through it, while `at` resolves a selector instead.
SourceResult<Location> call_location(Call& call) {
  auto location = context_location_tracked(TrackedCallContext(call.context));
  if (!location) return support::err(hinted_error_at(call.span, std::move(location).error()));
  return *location;
}

namespace {


// An integer or array sets the counter; a function, type or symbol updates
// it through a call.
struct UpdateParam {
  using Out = CounterUpdate;
  std::string_view name;
  std::string_view docs;
  // Tries the function cast first, then integers and arrays, and reports anything else as a
  // mismatch. Unlike the numbering of `display`, the argument has no default, so leaving it out is
  // an error.
  SourceResult<CounterUpdate> take(Args& args) const {
    auto taken = args.take_positional_value();
    if (!taken) return support::err(args.missing_argument_error(name));
    // A reference into `taken`, so moving from it in the function branch empties the argument.
    // That branch returns on both outcomes, which leaves the value intact for the checks and the
    // mismatch error below.
    Value& v = taken->value;
    if (Cast<FuncValue>::accepts(v)) {
      auto f = func_from_value(std::move(v));
      if (!f) return support::err(hinted_error_at(taken->span, std::move(f).error()));
      return CounterUpdate::of_func(std::move(*f));
    }
    if (v.is(ValueKind::Int) || v.is(ValueKind::Array)) {
      // An integer and an array both become a whole counter state, so setting replaces all levels
      // at once.
      auto state = cast_value_to_counter_state(v);
      if (!state) return support::err(hinted_error_at(taken->span, std::move(state).error()));
      return CounterUpdate::of_set(std::move(*state));
    }
    return support::err(hinted_error_at(
        taken->span, cast_mismatch_error(input(), v)));
  }
  // Used for the description as well as the mismatch error, which keeps the two in step.
  static CastInfo input() {
    return CastInfo::of(ValueKind::Int) + CastInfo::of(ValueKind::Array) +
           CastInfo::of(ValueKind::Func);
  }
  void describe(ParamInfo& p) const {
    p.input = input();
    p.positional = p.required = true;
  }
};

// Not marked contextual: creating a counter only stores the key and reads nothing from the
// document, so it needs no location.
struct CounterConstruct {
  static constexpr NativeInfo info{
      .name = "counter",
      .title = "Construct",
      .docs = "Create a new counter identified by a key.",
      .qualified_name = "Counter::construct",
  };
  static auto params() {
    return std::tuple{Positional<CounterKey>{
        "key",
        "The key that identifies this counter globally.\n\n- If it is a string, creates a "
        "custom counter that is only affected by manual updates.\n- If it is the `page` "
        "function, counts through pages.\n- If it is a selector, counts through elements that "
        "match the selector."}};
  }
  static CastInfo returns() { return Cast<Counter>::describe(); }
  static SourceResult<Value> call(Call&, CounterKey key) { return counter_value(std::move(key)); }
};

struct CounterGet {
  static constexpr NativeInfo info{
      .name = "get",
      .title = "Get",
      .docs = "Retrieves the value of the counter at the current location. Always returns an "
              "array of integers, even if the counter has just one number.",
      .qualified_name = "Counter::get",
      .contextual = true,
  };
  static auto params() { return std::tuple{Self<Counter>()}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  // The location is settled before the counter is touched, so a call without one fails with the
  // context error. The call's span goes along to counter_state_at, which ties the read to this
  // place in the source.
  static SourceResult<Value> call(Call& call, Counter self) {
    LW_TRY(Location location, call_location(call));
    LW_TRY(CounterState state, counter_state_at(self.key(), call.engine, location, call.span));
    return counter_state_to_array(state);
  }
};

struct CounterAt {
  static constexpr NativeInfo info{
      .name = "at",
      .title = "At",
      .docs = "Retrieves the value of the counter at the given location. Always returns an "
              "array of integers, even if the counter has just one number.",
      .qualified_name = "Counter::at",
      .contextual = true,
  };
  static auto params() {
    return std::tuple{Self<Counter>(),
                      LocatableSelectorParam{
                          "selector", "The place at which the counter's value should be retrieved."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  // Differs from `get` only in where the location comes from: the selector is resolved to a single
  // place, and the state there is read in the same way.
  static SourceResult<Value> call(Call& call, Counter self, Selector selector) {
    LW_TRY(Location location, locatable_selector_resolve(selector, call.engine,
                                                         TrackedCallContext(call.context),
                                                         call.span));
    LW_TRY(CounterState state, counter_state_at(self.key(), call.engine, location, call.span));
    return counter_state_to_array(state);
  }
};

struct CounterFinal {
  static constexpr NativeInfo info{
      .name = "final",
      .title = "Final",
      .docs = "Retrieves the value of the counter at the end of the document. Always returns an "
              "array of integers, even if the counter has just one number.",
      .qualified_name = "Counter::final_",
      .contextual = true,
  };
  static auto params() { return std::tuple{Self<Counter>()}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  // A location is required even though the value belongs to the end of the document, because both
  // the state lookup and the record take it.
  static SourceResult<Value> call(Call& call, Counter self) {
    LW_TRY(Location location, call_location(call));
    auto state = counter_final_state(self.key(), call.engine, location);
    // The result is still wrapped at this point. Unwrapping it first would return early on an
    // error and leave that read without a record, and CounterRecord::diagnose could not compare it
    // between runs.
    sink_push_record_tracked(
        call.engine, RecordRef(make_rc<CounterFinalIntrospection>(self.key(), location, call.span)));
    LW_TRY(CounterState s, std::move(state));
    return counter_state_to_array(s);
  }
};

// Changes nothing by itself: it returns content that carries the update. That is why it isn't
// contextual and needs no location.
struct CounterStep {
  static constexpr NativeInfo info{
      .name = "step",
      .title = "Step",
      .docs = "Increases the value of the counter by one. The update will be in effect at the "
              "position where the returned content is inserted into the document.",
      .qualified_name = "Counter::step",
  };
  static auto params() {
    return std::tuple{Self<Counter>(),
                      Named<PositiveLevel>{"level",
                                           "The depth at which to step the counter. Defaults "
                                           "to `{1}`."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Content); }
  static SourceResult<Value> call(Call& call, Counter self, std::optional<PositiveLevel> level) {
    // An omitted level means 1, so `step()` and `step(level: 1)` build the same update, while
    // `step(level: 2)` steps the second level.
    return counter_update_content(self.key(),
                                  CounterUpdate::of_step(level ? level->level : 1), call.span);
  }
};

// Works like `step` in that it returns content with the update inside. By the time call runs,
// UpdateParam has already turned the argument into either a set or a function update.
struct CounterUpdateMethod {
  static constexpr NativeInfo info{
      .name = "update",
      .title = "Update",
      .docs = "Updates the value of the counter. Just like with `step`, the update only occurs "
              "if you put the resulting content into the document.",
      .qualified_name = "Counter::update",
  };
  static auto params() {
    return std::tuple{
        Self<Counter>(),
        UpdateParam{"update",
                    "If given an integer or array of integers, sets the counter to that value. "
                    "If given a function, that function receives the previous counter value "
                    "(with each number as a separate argument) and has to return the new "
                    "value (integer or array)."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Content); }
  static SourceResult<Value> call(Call& call, Counter self, CounterUpdate update) {
    return counter_update_content(self.key(), std::move(update), call.span);
  }
};

// Built on the first call and not freed, so the pointer, and any reference into the scope, holds
// until the program ends. A new method has to be registered here to be reachable on a counter.
const Scope* counter_scope() {
  static const Scope* scope = [] {
    auto* s = new Scope();
    define_native(*s, "get", native_record<CounterGet>());
    // The record comes through an accessor because its type is private to the file that defines
    // it.
    define_native(*s, "display", counter_display_record());
    define_native(*s, "at", native_record<CounterAt>());
    define_native(*s, "final", native_record<CounterFinal>());
    define_native(*s, "step", native_record<CounterStep>());
    define_native(*s, "update", native_record<CounterUpdateMethod>());
    return s;
  }();
  return scope;
}

// Handed to the type record as a function, so the constructor's record is looked up when asked
// for.
const FunctionRecord* counter_constructor_ptr() { return &native_record<CounterConstruct>(); }

}  // namespace

// One record for the whole program, also returned by CounterValue::type. Its last two entries are
// function addresses, so initializing it runs neither of them and the scope is built later, on
// demand.
const TypeRecord& counter_type_record() {
  static const TypeRecord record = {
      "counter", "counter", "Counter",
      "Counts through pages, elements, and more. A counter is changed by putting its `step` "
      "or `update` content into the document, and read with `get`, `at`, `final` and "
      "`display`.",
      &counter_constructor_ptr, &counter_scope};
  return record;
}

}  // namespace orvel::library
