#include "orvel-library/foundations/value.h"

#include <vector>

#include "orvel-library/foundations/array.h"
#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/content_methods.h"
#include "orvel-library/foundations/datetime.h"
#include "orvel-library/foundations/decimal.h"
#include "orvel-library/foundations/duration.h"
#include "orvel-library/foundations/dict.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/float.h"
#include "orvel-library/foundations/int.h"
#include "orvel-library/foundations/label.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/str.h"
#include "orvel-library/foundations/symbol.h"
#include "orvel-library/foundations/version.h"
#include "orvel-library/layout/length.h"
#include "orvel-library/visualize/color_constructors.h"
#include "orvel-library/visualize/gradient.h"
#include "orvel-library/visualize/tiling.h"

namespace orvel::library {

// ---- Type records of the fixed variants ----

namespace {

const TypeRecord kTypeRecords[] = {
    {"none", "none", "None", "A value that indicates the absence of any other value."},
    {"auto", "auto", "Auto", "A value that indicates a smart default."},
    {"bool", "boolean", "Boolean", "A type with two states."},
    {"int", "integer", "Integer", "A whole number.", &int_type_constructor, &int_type_scope},
    {"float", "float", "Float", "A floating-point number.", &float_type_constructor,
     &float_type_scope},
    {"length", "length", "Length", "A size or distance, possibly expressed with contextual units.",
     nullptr, &length_type_scope},
    {"angle", "angle", "Angle", "An angle describing a rotation.", nullptr, &angle_type_scope},
    {"ratio", "ratio", "Ratio", "A ratio of a whole."},
    {"relative", "relative length", "Relative Length",
     "A length in relation to some known length."},
    {"fraction", "fraction", "Fraction", "Defines how the remaining space is distributed."},
    {"color", "color", "Color", "A color in a specific color space.", nullptr,
     &color_type_scope},
    {"gradient", "gradient", "Gradient", "A color gradient.", nullptr, &gradient_type_scope},
    {"tiling", "tiling", "Tiling", "A repeating tiling fill.", &tiling_type_constructor},
    {"symbol", "symbol", "Symbol", "A Unicode symbol.", &symbol_type_constructor},
    {"version", "version", "Version", "A version with an arbitrary number of components.",
     &version_type_constructor, &version_type_scope},
    {"str", "string", "String",
     "A sequence of Unicode codepoints.\n\nAll lengths and indices are expressed in terms of "
     "UTF-8 bytes. Indices are zero-based and negative indices wrap around to the end of the "
     "string.",
     &str_type_constructor, &str_type_scope},
    {"bytes", "bytes", "Bytes", "A sequence of bytes.", &bytes_type_constructor,
     &bytes_type_scope},
    {"label", "label", "Label",
     "A label for an element.\n\nInserting a label into content attaches it to the closest "
     "preceding element that is not a space. The label can then be used to refer to that "
     "element and to style it.",
     &label_type_constructor},
    {"datetime", "datetime", "Datetime", "Represents a date, a time, or a combination of both.",
     &datetime_type_constructor, &datetime_type_scope},
    {"decimal", "decimal", "Decimal", "A fixed-point decimal number type.",
     &decimal_type_constructor},
    {"duration", "duration", "Duration", "Represents a positive or negative span of time.",
     &duration_type_constructor, &duration_type_scope},
    {"content", "content", "Content", "A piece of document content.", nullptr,
     &content_type_scope},
    {"styles", "styles", "Styles", "A list of style properties."},
    {"array", "array", "Array", "A sequence of values.", &array_type_constructor,
     &array_type_scope},
    {"dictionary", "dictionary", "Dictionary", "A map from string keys to values.",
     &dict_type_constructor, &dict_type_scope},
    {"function", "function", "Function", "A mapping from argument values to a return value.",
     nullptr, &function_type_scope},
    {"arguments", "arguments", "Arguments", "Captured arguments to a function.",
     &arguments_type_constructor, &arguments_type_scope},
    {"type", "type", "Type", "Describes a kind of value.", &type_type_constructor},
    {"module", "module", "Module", "A collection of variables and functions."},
    {"dyn", "dynamic", "Dynamic", "A value of a further type."},
};
static_assert(std::size(kTypeRecords) == kValueKinds, "one type record per variant");

}  // namespace

const TypeRecord& type_record_of(ValueKind k) { return kTypeRecords[static_cast<int>(k)]; }

Type type_of_value(const Value& v) {
  if (v.is(ValueKind::Dyn)) return {&v.as_dyn()->type()};
  return {&type_record_of(v.kind())};
}

std::string_view Type::name() const { return record->name; }
std::string_view Type::long_name() const { return record->long_name; }
std::string_view Type::title() const { return record->title; }

const ClosureRecord* FuncRef::closure() const { return static_cast<const ClosureRecord*>(target); }
const PluginFuncRecord* FuncRef::plugin() const {
  return static_cast<const PluginFuncRecord*>(target);
}
const WithRecord* FuncRef::with() const { return static_cast<const WithRecord*>(target); }

// ---- Constructors ----

Value Value::color(Color colour) {
  Value out = with_tag(ValueKind::Color, static_cast<uint8_t>(colour.kind));
  if (colour.kind == ColorKind::Process) {
    out.bits_.payload.color.process = colour.process;
  } else {
    out.put(std::move(colour.colorant));
    out.bits_.payload.color.spot.tint = colour.tint;
  }
  return out;
}
Color Value::as_color() const {
  const auto& slot_colour = payload_of(ValueKind::Color, "a color value").color;
  Color colour;
  colour.kind = color_kind();
  if (colour.kind == ColorKind::Process) {
    colour.process = slot_colour.process;
  } else {
    colour.colorant = slot<Rc<SpotColorant>>();
    colour.tint = slot_colour.spot.tint;
  }
  return colour;
}
Value Value::gradient(Rc<GradientRecord> record) {
  Value out = with_tag(ValueKind::Gradient, static_cast<uint8_t>(record->kind));
  out.put(std::move(record));
  return out;
}
Value Value::tiling(Rc<TilingRecord> record) {
  Value out = with_tag(ValueKind::Tiling);
  out.put(std::move(record));
  return out;
}
Value Value::symbol_single(std::string_view text) {
  Value out = with_tag(ValueKind::Symbol, static_cast<uint8_t>(SymbolKind::Single));
  out.bits_.payload.symbol.text = text.data();
  out.bits_.payload.symbol.len = text.size();
  return out;
}
Value Value::symbol_list(const SymbolVariantEntry* list, size_t count) {
  Value out = with_tag(ValueKind::Symbol, static_cast<uint8_t>(SymbolKind::List));
  out.bits_.payload.symbol.list = list;
  out.bits_.payload.symbol.len = count;
  return out;
}
Value Value::symbol_modified(Rc<SymbolRecord> record) {
  Value out = with_tag(ValueKind::Symbol, static_cast<uint8_t>(SymbolKind::Modified));
  out.put(std::move(record));
  return out;
}
Value Value::version(EcoVec<uint32_t> components) {
  Value out = with_tag(ValueKind::Version);
  out.put(std::move(components));
  return out;
}
Value Value::bytes(Rc<ByteSource> record) {
  Value out = with_tag(ValueKind::Bytes);
  out.put(std::move(record));
  return out;
}
Value Value::label(uint64_t pico_id) {
  Value out = with_tag(ValueKind::Label);
  out.bits_.payload.label = pico_id;
  return out;
}
Value Value::datetime(Datetime when) {
  Value out = with_tag(ValueKind::Datetime);
  out.bits_.payload.datetime = when;
  return out;
}
Value Value::decimal(Decimal number) {
  Value out = with_tag(ValueKind::Decimal);
  out.bits_.payload.decimal = number;
  return out;
}
Value Value::duration(Duration elapsed) {
  Value out = with_tag(ValueKind::Duration);
  out.bits_.payload.duration = elapsed;
  return out;
}
// Built as whole words, like the plain values: a counted pointer's bits are
// the record's address, and its reference passes to the value.
Value Value::content(Rc<ContentHeader> header, const ElementRecord* element, SpanBits span) {
  return Value(head_word(ValueKind::Content), reinterpret_cast<uintptr_t>(header.release_raw()),
               reinterpret_cast<uintptr_t>(element), span);
}
Value Value::styles(EcoVec<Style> list) {
  Value out = with_tag(ValueKind::Styles);
  out.put(std::move(list));
  return out;
}
Value Value::dict(Rc<DictRecord> record) {
  if (!record) record = make_rc<DictRecord>();
  return Value(head_word(ValueKind::Dict), reinterpret_cast<uintptr_t>(record.release_raw()));
}
Value Value::func_native(const FunctionRecord* record, SpanBits span) {
  Value out = with_tag(ValueKind::Func, static_cast<uint8_t>(FuncKind::Native));
  out.bits_.payload.func.target = record;
  out.bits_.payload.func.span = span;
  return out;
}
Value Value::func_element(const ElementRecord* record, SpanBits span) {
  Value out = with_tag(ValueKind::Func, static_cast<uint8_t>(FuncKind::Element));
  out.bits_.payload.func.target = record;
  out.bits_.payload.func.span = span;
  return out;
}
Value Value::func_closure(Rc<ClosureRecord> closure, SpanBits span) {
  Value out = with_tag(ValueKind::Func, static_cast<uint8_t>(FuncKind::Closure));
  out.put(std::move(closure));
  out.bits_.payload.func.span = span;
  return out;
}
Value Value::func_plugin(Rc<PluginFuncRecord> plugin, SpanBits span) {
  Value out = with_tag(ValueKind::Func, static_cast<uint8_t>(FuncKind::Plugin));
  out.put(std::move(plugin));
  out.bits_.payload.func.span = span;
  return out;
}
Value Value::func_with(Rc<WithRecord> with, SpanBits span) {
  Value out = with_tag(ValueKind::Func, static_cast<uint8_t>(FuncKind::With));
  out.put(std::move(with));
  out.bits_.payload.func.span = span;
  return out;
}
Value Value::args(EcoVec<Arg> items, SpanBits span) {
  Value out = with_tag(ValueKind::Args);
  out.put(std::move(items));
  out.bits_.payload.args.span = span;
  return out;
}
Value Value::type(Type type_value) {
  Value out = with_tag(ValueKind::Type);
  out.bits_.payload.type = type_value.record;
  return out;
}
Value Value::module(std::optional<Str> name, Rc<ModuleRecord> rec) {
  Value out = with_tag(ValueKind::Module, name ? 1 : 0);
  out.put(name ? std::move(*name) : Str());
  new (out.bits_.payload.module.rec) Rc<ModuleRecord>(std::move(rec));
  return out;
}
Value Value::dyn(Rc<DynamicValue> object) {
  Value out = with_tag(ValueKind::Dyn);
  out.put(std::move(object));
  return out;
}

// ---- Copy and release ----
//
// The copy constructor first copies the bits; the handle found in them is
// then copy-constructed in place, which adds its count.

namespace {

template <class T>
void retain_at(const void* at) {
  T* p = std::launder(reinterpret_cast<T*>(const_cast<void*>(at)));
  T copy(*p);                  // one count more
  new (p) T(std::move(copy));  // the bits are the same; the copy's count stays
}

template <class T>
void release_at(void* at) {
  std::launder(reinterpret_cast<T*>(at))->~T();
}

}  // namespace

template <class Handle>
void Value::retain_handle() const {
  retain_at<Handle>(bits_.payload.handle);
}
template <class Handle>
void Value::release_handle() noexcept {
  release_at<Handle>(bits_.payload.handle);
}

template <>
void Value::retain_handle<void>() const {}
template <>
void Value::release_handle<void>() noexcept {}

// Native and element functions point at static records; the others hold a
// counted pointer.
template <>
void Value::retain_handle<FuncHandles>() const {
  switch (func_kind()) {
    case FuncKind::Native:
    case FuncKind::Element:
      return;
    case FuncKind::Closure:
      return retain_at<Rc<ClosureRecord>>(bits_.payload.handle);
    case FuncKind::Plugin:
      return retain_at<Rc<PluginFuncRecord>>(bits_.payload.handle);
    case FuncKind::With:
      return retain_at<Rc<WithRecord>>(bits_.payload.handle);
  }
}
template <>
void Value::release_handle<FuncHandles>() noexcept {
  switch (func_kind()) {
    case FuncKind::Native:
    case FuncKind::Element:
      return;
    case FuncKind::Closure:
      return release_at<Rc<ClosureRecord>>(bits_.payload.handle);
    case FuncKind::Plugin:
      return release_at<Rc<PluginFuncRecord>>(bits_.payload.handle);
    case FuncKind::With:
      return release_at<Rc<WithRecord>>(bits_.payload.handle);
  }
}

// A module holds its name (a compact string, maybe empty) and its record.
template <>
void Value::retain_handle<ModuleHandles>() const {
  retain_at<Str>(bits_.payload.handle);
  retain_at<Rc<ModuleRecord>>(bits_.payload.module.rec);
}
template <>
void Value::release_handle<ModuleHandles>() noexcept {
  release_at<Str>(bits_.payload.handle);
  release_at<Rc<ModuleRecord>>(bits_.payload.module.rec);
}

// Called only for a value that is not trivial, so a variant whose handle
// depends on its sub-tag (a spot colour, a modified symbol, a heap string)
// holds the handle of its column here.
void Value::retain_slow() const {
  switch (kind()) {
#define ORVEL_VALUE_KIND(kind, handle, trivial) \
  case ValueKind::kind:                         \
    return retain_handle<handle>();
#include "orvel-library/foundations/value_kinds.def"
#undef ORVEL_VALUE_KIND
  }
}

void Value::append_copies(EcoVec<Value>& items, const Value& v, size_t n) {
  if (n == 0) return;
  items.reserve(n);  // the only step that can fail, before any count is taken
  if (v.is(ValueKind::Content)) {
    v.content_header().retain_many(static_cast<int64_t>(n));
  } else if (!v.is_trivial()) {
    for (size_t i = 0; i < n; ++i) v.retain_slow();
  }
  items.append_made(n, [&](size_t) noexcept {
    Value copy;
    copy.bits_ = v.bits_;  // its count was taken above
    return copy;
  });
}

namespace {

// How far ahead, and how much of each record, a run of dictionaries is
// fetched while it is freed: a record and its first four entries.
constexpr ptrdiff_t kDictFetchAhead = 8;
constexpr size_t kDictFetchBytes = 320;

// Asks for the lines of a dictionary's record, which a long run (a
// pattern's matches) has long left the cache: its records are then awaited
// together instead of one after another. Fetching never faults, so lines
// past a smaller record cost nothing but the fetch.
void fetch_dict_record(const Value& v) noexcept {
  auto at = reinterpret_cast<uintptr_t>(v.as_dict().get());
  for (size_t line = 0; line < kDictFetchBytes; line += 64)
    __builtin_prefetch(reinterpret_cast<const void*>(at + line), 1);
}

}  // namespace

void Value::destroy_items(Value* first, Value* last) noexcept {
  // A run of records asks for its first ones at once, not only for those
  // the walk's look ahead reaches: most runs of a document's records (a
  // chapter's blocks, a block's pieces) are shorter than that look ahead.
  if (first != last && first->is(ValueKind::Dict))
    for (Value* v = first; v != last && v - first < kDictFetchAhead; ++v)
      if (v->is(ValueKind::Dict)) fetch_dict_record(*v);
  while (first != last) {
    // Numbers and measures hold nothing to release: a run of them (a range,
    // a column of figures) is passed over with one test an item.
    while (is_plain_head(first->bits_.head))
      if (++first == last) return;
    if (!first->is(ValueKind::Content)) {
      // Asked only here: a run of dictionaries has no content in it, and a
      // run of content (the pieces of lines) need not ask it of each item.
      if (last - first > kDictFetchAhead && first[kDictFetchAhead].is(ValueKind::Dict))
        fetch_dict_record(first[kDictFetchAhead]);
      (first++)->~Value();
      continue;
    }
    Value* run_end = first + 1;
    while (run_end != last && std::memcmp(run_end->raw(), first->raw(), sizeof(Value)) == 0) ++run_end;
    const auto run = run_end - first;
    if (run == 1) {
      // The buffer goes with its items, so a count given up here leaves
      // bits no one reads again.
      if (!first->content_header().release_unless_last()) first->~Value();
      ++first;
      continue;
    }
    // The copies share the first one's handle: their counts go at once, and
    // the first is released as usual (it may free the content).
    first->content_header().release_copies(run - 1);
    for (Value* v = first + 1; v != run_end; ++v) v->bits_clear();
    first->~Value();
    first = run_end;
  }
}

// Releasing the last count of a collection releases its items inside the
// collection's destructor, one frame deeper per level of nesting. Past
// kDeepRelease levels a value is handed to the outermost release on this
// thread instead, which releases what was handed to it one after another,
// so a value nested a million deep needs no more stack than one nested
// kDeepRelease deep.
namespace {

constexpr int kDeepRelease = 128;

// Trivially destructible, so that values released while the thread's
// objects are being destroyed still find them. One record, so that a
// release finds its thread's state once.
struct ReleaseState {
  int depth = 0;
  bool draining = false;
  std::vector<Value>* handed_over = nullptr;
};
thread_local ReleaseState t_release;

// Out of line, as is the drain: only a release past kDeepRelease levels
// hands values over.
[[gnu::noinline]] void hand_over(ReleaseState& state, Value& v) noexcept {
  if (!state.handed_over) state.handed_over = new std::vector<Value>();
  state.handed_over->push_back(std::move(v));
}

[[gnu::noinline]] void drain_handed_over(ReleaseState& state) noexcept {
  state.draining = true;
  while (!state.handed_over->empty()) {
    Value next = std::move(state.handed_over->back());
    state.handed_over->pop_back();
  }
  delete state.handed_over;
  state.handed_over = nullptr;
  state.draining = false;
}

}  // namespace

void Value::release_slow() noexcept {
  // A content others still hold, the commonest release (a piece shared by
  // many lists), only gives up its count: nothing is freed, so no depth is
  // counted.
  if (is(ValueKind::Content) && content_header().release_unless_last()) return;
  ReleaseState& state = t_release;
  if (state.depth >= kDeepRelease) [[unlikely]]
    return hand_over(state, *this);
  ++state.depth;
  switch (kind()) {
#define ORVEL_VALUE_KIND(kind, handle, trivial) \
  case ValueKind::kind:                         \
    release_handle<handle>();                   \
    break;
#include "orvel-library/foundations/value_kinds.def"
#undef ORVEL_VALUE_KIND
  }
  if (--state.depth > 0 || !state.handed_over || state.draining) [[likely]]
    return;
  drain_handed_over(state);
}

// ---- Collections ----

Value make_array(std::vector<Value> items) {
  EcoVec<Value> v;
  if (items.empty()) return Value::array(std::move(v));
  v.reserve(items.size());
  for (auto& item : items) v.push_back(std::move(item));
  return Value::array(std::move(v));
}

namespace {

using DictEntry = OrderedMap<Value>::Entry;
static_assert(sizeof(DictRecord) % alignof(DictEntry) == 0, "the room follows the record aligned");

size_t record_with_room_size(size_t n) { return sizeof(DictRecord) + n * sizeof(DictEntry); }

// A record at `at` whose map keeps its first `n` entries right after it.
DictRecord* record_with_room_at(unsigned char* at, size_t n) {
  // The global placement form: the class's own operator new hides it.
  auto* record = ::new (at) DictRecord();
  record->map.use_room(at + sizeof(DictRecord), n);
  return record;
}

}  // namespace

Rc<DictRecord> DictRecord::with_room(size_t n) {
  auto* block = static_cast<unsigned char*>(::operator new(record_with_room_size(n)));
  return Rc<DictRecord>::adopt_fresh(record_with_room_at(block, n));
}

DictRecordRun::DictRecordRun(size_t room, size_t count, size_t block_places) noexcept
    : room_(room),
      places_(record_with_room_size(room), alignof(DictRecord), count, block_places) {}

// A record no one holds yet, for the caller to adopt; inline in both
// callers, so a dictionary made in place costs one call.
[[gnu::always_inline]] inline DictRecord* DictRecordRun::next_record() {
  if (places_.done()) {
    auto* block = static_cast<unsigned char*>(::operator new(record_with_room_size(room_)));
    return record_with_room_at(block, room_);
  }
  // The records a few places on are asked for now: a long run writes
  // memory the cache has long dropped, and each record's first stores would
  // otherwise wait for its lines one record after another.
  constexpr size_t kAhead = 2;
  const size_t stride = record_with_room_size(room_);
  utils::BlockRun::Place place = places_.next();
  if (const unsigned char* coming = places_.ahead(kAhead - 1))
    for (size_t line = 0; line < stride; line += 64) __builtin_prefetch(coming + line, 1);
  DictRecord* record = record_with_room_at(place.at, room_);
  record->block_.block = place.block;
  return record;
}

Rc<DictRecord> DictRecordRun::next() { return Rc<DictRecord>::adopt_fresh(next_record()); }

Value DictRecordRun::next_dict() { return Value::dict(Rc<DictRecord>::adopt_fresh(next_record())); }

Value make_dict(OrderedMap<Value> map) {
  auto r = make_rc<DictRecord>();
  r->map = std::move(map);
  return Value::dict(std::move(r));
}

}  // namespace orvel::library
