/*
 * Provides the parts that counters are made of: keys that identify a counter, states with one
 * number per level, updates that change a state, and an element that carries a key and an update
 * through content. User values become keys through Cast<CounterKey>, which hands elements, labels,
 * locations and selectors to value_to_locatable_selector. counter_update_content wraps a key and
 * an update as content, and counted_update later reads from an element which update it causes.
 * Keys and updates are tagged by kind, and only the part that belongs to the kind is meaningful.
 */
#include "orvel-library/introspection/counter.h"

#include <limits>

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/placeholder.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/introspection/location_value.h"
#include "orvel-library/introspection/tag.h"

namespace orvel::library {

// ---- Keys ----

CounterKey CounterKey::selector(Selector s) {
  // The selector is stored as the single item of a reference-counted list, which is where
  // as_selector reads it.
  CounterKey k(Kind::Selector);
  k.selector_ = make_rc<SelectorList>();
  k.selector_.make_mut().items.push_back(std::move(s));
  return k;
}

CounterKey CounterKey::str(Str name) {
  CounterKey k(Kind::Str);
  k.str_ = std::move(name);
  return k;
}

const Selector& CounterKey::as_selector() const {
  // Keys of other kinds have no list set, so the kind must be checked before the list is read.
  support::expect(kind_ == Kind::Selector, "a selector key");
  return selector_->items.front();
}

bool counter_key_equal(const CounterKey& a, const CounterKey& b) {
  // Kinds must match first, because as_selector fails its expectation on a key of another kind.
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case CounterKey::Kind::Page:
      return true;
    case CounterKey::Kind::Selector:
      return selector_equal(a.as_selector(), b.as_selector());
    case CounterKey::Kind::Str:
      return a.as_str() == b.as_str();
  }
  return false;
}

void hash_counter_key(DynHasher& h, const CounterKey& key) {
  // The kind goes first to keep a string key apart from a selector key. The page key has no
  // further data.
  h.write_u64(static_cast<uint64_t>(key.kind()));
  if (key.kind() == CounterKey::Kind::Selector) {
    h.write_hash(hash_selector(key.as_selector()));
  } else if (key.kind() == CounterKey::Kind::Str) {
    h.write_str(key.as_str().view());
    // Marks the end of the text; the byte 0xFF does not occur in UTF-8.
    h.write_u8(0xFF);
  }
}

std::string debug_counter_key(const CounterKey& key) {
  switch (key.kind()) {
    case CounterKey::Kind::Page:
      return "Page";
    case CounterKey::Kind::Selector:
      return "Selector(" + SelectorValue(key.as_selector()).debug() + ")";
    case CounterKey::Kind::Str:
      return "Str(" + repr_string(Value::str(key.as_str())) + ")";
  }
  return {};
}

namespace {

// The page element is told apart by its name, so whichever record the
// global scope binds under "page" keys the page counter.
bool is_page_element(const ElementRecord* record) { return record->name == "page"; }
// The record handed out when a page key is turned back into a value. Since the cast recognises the
// page by name and not by address, it need not be the record bound in the global scope.
const ElementRecord& page_element() { return placeholder_element<"page">(); }

}  // namespace

Value counter_key_to_value(const CounterKey& key) {
  switch (key.kind()) {
    case CounterKey::Kind::Page:
      return Value::func_element(&page_element());
    case CounterKey::Kind::Selector:
      return selector_value(key.as_selector());
    case CounterKey::Kind::Str:
      return Value::str(key.as_str());
  }
  return Value::none();
}

std::string counter_repr(const CounterKey& key) {
  switch (key.kind()) {
    case CounterKey::Kind::Page:
      return "counter(page)";
    case CounterKey::Kind::Selector:
      return "counter(" + repr_selector(key.as_selector()) + ")";
    case CounterKey::Kind::Str:
      return "counter(" + repr_string(Value::str(key.as_str())) + ")";
  }
  return {};
}

// ---- States ----

CounterState::CounterState(std::initializer_list<uint64_t> numbers) {
  for (uint64_t n : numbers) push_back(n);
}

// The first kInline numbers go into inline_ and later ones into heap_, so number i beyond the
// inline part sits at heap_[i - kInline]. size_ counts both parts together.
void CounterState::push_back(uint64_t n) {
  if (size_ < kInline)
    inline_[size_] = n;
  else
    heap_.push_back(n);
  ++size_;
}

// Shrinks only; a larger n changes nothing. Inline slots past the new size keep their old numbers,
// which push_back overwrites before they count again. The heap part really has to be cut, because
// push_back appends to it.
void CounterState::truncate(size_t n) {
  if (n >= size_) return;
  size_ = n;
  heap_.resize(n > kInline ? n - kInline : 0);
}

std::vector<uint64_t> CounterState::to_vector() const {
  std::vector<uint64_t> out;
  out.reserve(size_);
  for (size_t i = 0; i < size_; ++i) out.push_back((*this)[i]);
  return out;
}

// Compares through the index and only up to size_, since truncate may leave old numbers in the
// inline slots beyond it.
bool operator==(const CounterState& a, const CounterState& b) {
  if (a.size_ != b.size_) return false;
  for (size_t i = 0; i < a.size_; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

std::string debug_counter_state(const CounterState& s) {
  std::string out = "CounterState([";
  for (size_t i = 0; i < s.size(); ++i) {
    if (i) out += ", ";
    out += std::to_string(s[i]);
  }
  return out + "])";
}

void hash_counter_state(Hasher& h, const CounterState& s) {
  h.write_len(s.size());
  for (size_t i = 0; i < s.size(); ++i) h.write_u64(s[i]);
}

// Levels count from 1. Missing levels are filled with 0, the chosen number is raised, and deeper
// levels are dropped: with an amount of 1, stepping 1, 2, 3 at level 2 gives 1, 3, and stepping 1
// at level 3 gives 1, 0, 1.
void counter_state_step(CounterState& state, uint64_t level, uint64_t amount) {
  // The upper limit also bounds how many zeros the filling loop can add.
  support::expect(level >= 1 && level <= kMaxCounterLevel, "a counter level from 1 to the limit");
  while (state.size() < level) state.push_back(0);
  uint64_t& n = state[level - 1];
  // Saturates instead of wrapping. The test subtracts from the maximum because n + amount could
  // itself overflow before being compared.
  n = n > std::numeric_limits<uint64_t>::max() - amount ? std::numeric_limits<uint64_t>::max()
                                                        : n + amount;
  // Dropping the deeper levels makes them start again from 0 the next time they are stepped.
  state.truncate(level);
}

// An integer gives a state with one level and an array gives one level per item, so an empty array
// gives an empty state. The first item that does not convert ends the cast with its error.
HintedResult<CounterState> cast_value_to_counter_state(const Value& v) {
  if (v.is(ValueKind::Int)) {
    LW_TRY(uint64_t n, usize_from_value(v));
    // The braces select the initializer-list constructor, so n is the number on the first level
    // and not a size.
    return CounterState{n};
  }
  if (v.is(ValueKind::Array)) {
    CounterState s;
    for (const Value& item : v.as_array()) {
      LW_TRY(uint64_t n, usize_from_value(item));
      s.push_back(n);
    }
    return s;
  }
  return support::err(
      cast_mismatch_error(CastInfo::of(ValueKind::Int) + CastInfo::of(ValueKind::Array), v));
}

Value counter_number_value(uint64_t n) {
  // Numbers above the signed 64-bit maximum cannot be held as an integer value and become floats,
  // which may round them: 2^63 is the first to take this path.
  if (n > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return Value::float_(static_cast<double>(n));
  return Value::integer(static_cast<int64_t>(n));
}

Value counter_state_to_array(const CounterState& s) {
  EcoVec<Value> items;
  for (size_t i = 0; i < s.size(); ++i) items.push_back(counter_number_value(s[i]));
  return Value::array(std::move(items));
}

// ---- Updates ----

CounterUpdate CounterUpdate::of_set(CounterState s) {
  CounterUpdate u;
  u.kind = Kind::Set;
  u.set = std::move(s);
  return u;
}

CounterUpdate CounterUpdate::of_step(uint64_t level) {
  CounterUpdate u;
  u.kind = Kind::Step;
  u.level = level;
  return u;
}

CounterUpdate CounterUpdate::of_func(Value f) {
  CounterUpdate u;
  u.kind = Kind::Func;
  u.func = std::move(f);
  return u;
}

// Hashes the kind and then just the field that the kind uses, so leftovers in the other fields
// have no effect. A set writes its length before its numbers.
void hash_counter_update(DynHasher& h, const CounterUpdate& u) {
  h.write_u64(static_cast<uint64_t>(u.kind));
  switch (u.kind) {
    case CounterUpdate::Kind::Set:
      h.write_len(u.set.size());
      for (size_t i = 0; i < u.set.size(); ++i) h.write_u64(u.set[i]);
      return;
    case CounterUpdate::Kind::Step:
      h.write_u64(u.level);
      return;
    case CounterUpdate::Kind::Func:
      hash_value_dyn(h, u.func);
      return;
  }
}

std::string debug_counter_update(const CounterUpdate& u) {
  switch (u.kind) {
    case CounterUpdate::Kind::Set:
      return "Set(" + debug_counter_state(u.set) + ")";
    case CounterUpdate::Kind::Step:
      return "Step(" + std::to_string(u.level) + ")";
    case CounterUpdate::Kind::Func:
      return "Func(" + repr_string(u.func) + ")";
  }
  return {};
}

// ---- Selectors from values ----

namespace {

// Succeeds only if the whole selector tree can be located. An element must have the Locatable
// capability and must not be NotSelectable; text and capability selectors fail wherever they
// appear. The first error found is the one returned.
HintedResult<std::monostate> check_locatable(const Selector& s) {
  switch (s.kind()) {
    case SelectorKind::Elem:
      if (!s.element()->has(Capability::Locatable) || s.element()->has(Capability::NotSelectable))
        return support::err(
            error_from_message(std::string(s.element()->name) + " is not locatable"));
      return std::monostate{};
    case SelectorKind::Location:
    case SelectorKind::Label:
      return std::monostate{};
    case SelectorKind::Regex:
      return support::err(error_from_message("text is not locatable"));
    case SelectorKind::Can:
      return support::err(error_from_message("capability is not locatable"));
    case SelectorKind::Or:
    case SelectorKind::And:
      // Each member has to pass, even under Or, where one unlocatable alternative is enough to
      // refuse the whole selector.
      for (const Selector& m : s.members()) {
        LW_TRY_VOID(check_locatable(m));
      }
      return std::monostate{};
    case SelectorKind::Before:
    case SelectorKind::After:
    case SelectorKind::Within:
      // Both sides are checked: the selector being narrowed and the one it is narrowed by.
      LW_TRY_VOID(check_locatable(s.inner()));
      return check_locatable(s.other());
  }
  return std::monostate{};
}

}  // namespace

CastInfo locatable_selector_info() {
  return CastInfo::of(ValueKind::Label) + CastInfo::of(ValueKind::Func) +
         CastInfo::type(Type{&location_type_record()}) +
         CastInfo::type(Type{&selector_type_record()});
}

// Builds a selector according to the kind of value and then checks the result. Functions count
// only if they are element functions, and text gets its own message in place of the general type
// mismatch.
HintedResult<Selector> value_to_locatable_selector(const Value& v) {
  std::optional<Selector> s;
  if (v.is(ValueKind::Label)) {
    s = Selector::label(v.as_label());
  } else if (v.is(ValueKind::Func)) {
    if (v.as_func().kind != FuncKind::Element) return support::err(error_from_message("expected element"));
    s = Selector::elem(v.as_func().element());
  } else if (const auto* l = dyn_cast<LocationValue>(v)) {
    s = Selector::location(l->location);
  } else if (const auto* sel = dyn_cast<SelectorValue>(v)) {
    s = sel->selector;
  } else if (v.is(ValueKind::Str) || v.is(ValueKind::Symbol) || dyn_cast<RegexRecord>(v)) {
    // A string or regular expression selects text, which has no location.
    return support::err(error_from_message("text is not locatable"));
  } else {
    return support::err(cast_mismatch_error(locatable_selector_info(), v));
  }
  // Needed even for a ready-made selector, which may hold a regular expression or an unlocatable
  // element deep inside.
  LW_TRY_VOID(check_locatable(*s));
  return std::move(*s);
}

// Accepts more than cast can convert. Types and functions that are not elements pass here so that
// cast can answer them with "expected element" instead of a general mismatch.
bool Cast<CounterKey>::accepts(const Value& v) {
  return v.is(ValueKind::Str) || v.is(ValueKind::Symbol) || v.is(ValueKind::Label) ||
         v.is(ValueKind::Func) || v.is(ValueKind::Type) || dyn_cast<LocationValue>(v) ||
         dyn_cast<SelectorValue>(v);
}

CastInfo Cast<CounterKey>::describe() {
  return cast_info_union(CastInfo::of(ValueKind::Str), locatable_selector_info());
}

// The order of the branches matters. Text is taken first, because value_to_locatable_selector
// would refuse it, and the page element is caught before other elements, which would otherwise
// make it an ordinary selector key.
HintedResult<CounterKey> Cast<CounterKey>::cast(Value v) {
  if (v.is(ValueKind::Str) || v.is(ValueKind::Symbol)) {
    // A symbol is converted to text here, so it names the same counter as a string with that text.
    LW_TRY(Str text, cast_value_to_str(std::move(v)));
    return CounterKey::str(std::move(text));
  }
  if (v.is(ValueKind::Type)) return support::err(error_from_message("expected element"));
  if (v.is(ValueKind::Func) && v.as_func().kind == FuncKind::Element &&
      is_page_element(v.as_func().element()))
    return CounterKey::page();
  if (v.is(ValueKind::Label) || v.is(ValueKind::Func) || dyn_cast<LocationValue>(v) ||
      dyn_cast<SelectorValue>(v)) {
    LW_TRY(Selector s, value_to_locatable_selector(v));
    return CounterKey::selector(std::move(s));
  }
  return support::err(cast_mismatch_error(describe(), v));
}

// ---- The update element ----

SourceResult<Value> CounterUpdateElem::construct(EngineContext& engine, Args& args) {
  return cannot_construct(engine, args);
}

// The downcast is unchecked, so the header must belong to a CounterUpdateElem.
void CounterUpdateElem::hash(const ContentHeader& c, DynHasher& h) {
  const auto& e = static_cast<const CounterUpdateElem&>(c);
  hash_counter_key(h, e.key);
  hash_counter_update(h, e.update);
}

std::string CounterUpdateElem::debug(const ContentHeader& c) {
  const auto& e = static_cast<const CounterUpdateElem&>(c);
  return "CounterUpdateElem { key: " + debug_counter_key(e.key) +
         ", update: " + debug_counter_update(e.update) + " }";
}

template const ElementRecord& element_record<CounterUpdateElem>();

Value counter_update_content(CounterKey key, CounterUpdate update, SpanBits span) {
  CounterUpdateElem e;
  e.key = std::move(key);
  e.update = std::move(update);
  Value v = make_content(std::move(e));
  v.set_span(span);
  return v;
}

// Returns a copy of the stored update and relies on the caller to pass content of this element
// type, since the downcast is not checked.
std::optional<CounterUpdate> CounterUpdateElem::counter_update(const ContentRef& c) {
  return static_cast<const CounterUpdateElem&>(*c.header).update;
}

// An element with the CountedOps capability decides for itself and may return nullopt. Any other
// element counts as one step on the first level, which would take a state of 2, 1 to 3 when
// stepped by 1.
std::optional<CounterUpdate> counted_update(const ContentRef& c) {
  if (const CountedOps* ops = c.elem->capability<CountedOps>()) return ops->counter_update(c);
  return CounterUpdate::of_step(1);
}

}  // namespace orvel::library
