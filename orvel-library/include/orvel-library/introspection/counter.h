// Counters: the language's `counter` value over a shared key, the states
// it passes through along the laid-out document, the updates that change
// it, and the reads that compute its sequence from the introspector.
//
// Contract: keys, states, updates and sequences are immutable once built
// and shared by reference count, so they may be read from any thread. A
// counter changes only where a `counter-update` element (or an element the
// counter's selector matches) stands in layout order. A read computes the
// whole sequence once per distinct input (`counter_sequence_cached` is
// memoized on the key, the update selector and the routines, with the
// introspector, world, route and sink tracked) and picks its entry by a
// counting query, never by a walk. `counter_state_at` and the `final`
// method push their convergence records whatever the outcome; the
// recomputations of the records push nothing.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "orvel-library/foundations/cast.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/introspection/selector.h"

namespace orvel::library {

// ---- Keys ----

class CounterKey {
 public:
  enum class Kind : uint8_t { Page = 0, Selector = 1, Str = 2 };

  static CounterKey page() { return CounterKey(Kind::Page); }
  static CounterKey selector(Selector s);
  static CounterKey str(Str name);

  Kind kind() const { return kind_; }
  const Selector& as_selector() const;
  const Str& as_str() const { return str_; }

 private:
  explicit CounterKey(Kind k) : kind_(k) {}
  Kind kind_;
  Rc<SelectorList> selector_;  // one item; shared, so copies of a key stay cheap
  Str str_;
};

bool counter_key_equal(const CounterKey& a, const CounterKey& b);
// The variant index, then the selector's hash or the string's bytes and 0xFF.
void hash_counter_key(DynHasher& h, const CounterKey& key);
std::string debug_counter_key(const CounterKey& key);
// The key as the `key` field reads it: the page element function, a
// selector value or a string.
Value counter_key_to_value(const CounterKey& key);
// "counter(page)", "counter(heading)", "counter(\"name\")".
std::string counter_repr(const CounterKey& key);

// ---- States ----

// The numbers of a counter at one point; three are kept inline.
class CounterState {
 public:
  CounterState() = default;
  CounterState(std::initializer_list<uint64_t> numbers);

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  uint64_t operator[](size_t i) const { return i < kInline ? inline_[i] : heap_[i - kInline]; }
  uint64_t& operator[](size_t i) { return i < kInline ? inline_[i] : heap_[i - kInline]; }
  void push_back(uint64_t n);
  void truncate(size_t n);
  std::vector<uint64_t> to_vector() const;

  friend bool operator==(const CounterState& a, const CounterState& b);

 private:
  static constexpr size_t kInline = 3;
  std::array<uint64_t, kInline> inline_{};
  std::vector<uint64_t> heap_;
  size_t size_ = 0;
};

std::string debug_counter_state(const CounterState& s);
void hash_counter_state(Hasher& h, const CounterState& s);

// Deeper levels than this fail the sequence instead of growing a state
// without bound.
inline constexpr uint64_t kMaxCounterLevel = 1024;

// Sets number `level` (from 1) to its sum with `amount`, saturating, after
// padding with zeros up to the level; numbers beyond it are removed.
void counter_state_step(CounterState& state, uint64_t level, uint64_t amount);
// An integer as one number, an array as its items; each must be a
// non-negative integer.
HintedResult<CounterState> cast_value_to_counter_state(const Value& v);
// One integer per number; a number above the signed range becomes a float.
Value counter_state_to_array(const CounterState& s);

// ---- Updates ----

struct CounterUpdate {
  enum class Kind : uint8_t { Set = 0, Step = 1, Func = 2 };
  Kind kind = Kind::Step;
  CounterState set;
  uint64_t level = 1;
  Value func;  // with its span

  static CounterUpdate of_set(CounterState s);
  static CounterUpdate of_step(uint64_t level);
  static CounterUpdate of_func(Value f);
};

void hash_counter_update(DynHasher& h, const CounterUpdate& u);
std::string debug_counter_update(const CounterUpdate& u);

template <>
struct Cast<CounterKey> {
  static bool accepts(const Value& v);
  static HintedResult<CounterKey> cast(Value v);
  // string, label, function, location, selector.
  static CastInfo describe();
};
template <>
struct FieldType<CounterKey> {
  static Value to_value(const CounterKey& k) { return counter_key_to_value(k); }
  static void hash(DynHasher& h, const CounterKey& k) { hash_counter_key(h, k); }
  static bool eq(const CounterKey& a, const CounterKey& b) { return counter_key_equal(a, b); }
  static std::string debug(const CounterKey& k) { return debug_counter_key(k); }
};

class CounterUpdateElem : public ContentHeader {
 public:
  CounterKey key = CounterKey::page();
  CounterUpdate update;  // internal: no field record

  static constexpr ElementInfo info{"counter-update", "Counter Update",
                                    "Executes an update of a counter.", "CounterUpdateElem",
                                    "introspection/counter"};
  static auto fields() {
    return FieldList{
        Required<&CounterUpdateElem::key>{"key", "The key that identifies the counter."}};
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable};
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static void hash(const ContentHeader& c, DynHasher& h);
  static std::string debug(const ContentHeader& c);
  // Counted: its own update.
  static std::optional<CounterUpdate> counter_update(const ContentRef& c);
};
extern template const ElementRecord& element_record<CounterUpdateElem>();

Value counter_update_content(CounterKey key, CounterUpdate update, SpanBits span);

// The update an element makes to a counter that counts it: a counted
// element's own (none for one that leaves the counter as it is); any other
// element steps level 1.
std::optional<CounterUpdate> counted_update(const ContentRef& c);

// ---- The language value ----

// A counter as other code holds it: its key, shared.
class Counter {
 public:
  explicit Counter(CounterKey key) : key_(std::move(key)) {}
  const CounterKey& key() const { return key_; }

 private:
  CounterKey key_;
};

class CounterValue final : public DynamicValue {
 public:
  static constexpr Hash128 kTypeId = {0x636f756e74657221ULL, 0x0000000000000001ULL};
  explicit CounterValue(CounterKey k) : key(std::move(k)) {}
  CounterKey key;

  std::string debug() const override { return "Counter(" + debug_counter_key(key) + ")"; }
  std::string repr() const override { return counter_repr(key); }
  Hash128 type_id() const override { return kTypeId; }
  bool eq_same_type(const DynamicValue& other) const override {
    return counter_key_equal(key, static_cast<const CounterValue&>(other).key);
  }
  const TypeRecord& type() const override;
  void hash(DynHasher& h) const override {
    h.write_hash(kTypeId);
    hash_counter_key(h, key);
  }
};

Value counter_value(CounterKey key);
const TypeRecord& counter_type_record();

// The receiver of the counter methods.
template <>
struct Cast<Counter> {
  static bool accepts(const Value& v) { return dyn_cast<CounterValue>(v) != nullptr; }
  static HintedResult<Counter> cast(Value v) {
    if (const auto* c = dyn_cast<CounterValue>(v)) return Counter(c->key);
    return support::err(cast_mismatch_error(describe(), v));
  }
  static CastInfo describe() { return CastInfo::type(Type{&counter_type_record()}); }
};

// The first positional argument as a locatable selector, at its value's
// span; its absence is the missing-argument error for `name`.
SourceResult<Selector> take_locatable_selector(Args& args, std::string_view name);
// The call context's location, or the missing-context error at the call.
SourceResult<Location> call_location(Call& call);
// A positional, required locatable-selector parameter of the native
// declaration form, taken with take_locatable_selector.
struct LocatableSelectorParam {
  using Out = Selector;
  std::string_view name;
  std::string_view docs = "";
  SourceResult<Selector> take(Args& args) const { return take_locatable_selector(args, name); }
  void describe(ParamInfo& p) const;
};

// A value as a selector that may only designate locatable elements: a
// location, a label, an element function or a selector value. Text (a
// string, a symbol or a regular expression) is refused as not locatable.
HintedResult<Selector> value_to_locatable_selector(const Value& v);
// The locatable-selector parameter's description: label, function,
// location, selector.
CastInfo locatable_selector_info();

// ---- Sequences and reads ----

struct CounterEntry {
  CounterState state;
  uint64_t page = 1;
};
// Entry 0 is the initial state on page 1; entry i belongs to the i-th
// element the update selector matches.
using CounterSequence = EcoVec<CounterEntry>;

Selector counter_update_selector(const CounterKey& key, const TrackedIntrospector& introspector,
                                 Location location);
SourceResult<CounterSequence> counter_sequence_cached(const CounterKey& key,
                                                      const Selector& selector,
                                                      EngineContext& engine);
// The state at the location, without a record (what the records recompute).
SourceResult<CounterState> counter_state_at_unrecorded(const CounterKey& key,
                                                       EngineContext& engine, Location location);
// The same, then a CounterAtIntrospection record whatever the outcome.
SourceResult<CounterState> counter_state_at(const CounterKey& key, EngineContext& engine,
                                            Location location, SpanBits span);
SourceResult<CounterState> counter_final_state(const CounterKey& key, EngineContext& engine,
                                               Location location);
SourceResult<void> counter_update_apply(CounterState& state, EngineContext& engine,
                                        const CounterUpdate& update, SpanBits span);
// Calls the function with one integer per number, each spanned with the
// function's span, in the given call context.
SourceResult<Value> call_with_numbers(const Value& func, EngineContext& engine,
                                      CallContext& context, const std::vector<uint64_t>& numbers);
// The value of one number as the language sees it.
Value counter_number_value(uint64_t n);

// How many times a sequence was computed, for tests of the memo.
uint64_t counter_sequence_runs();

}  // namespace orvel::library
