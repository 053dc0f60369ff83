#include "orvel-library/foundations/value.h"

#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/records.h"

namespace orvel::library {

// ---- Type records of the fixed variants ----

namespace {

const TypeRecord kTypeRecords[] = {
    {"none", "none", "None", "A value that indicates the absence of any other value."},
    {"auto", "auto", "Auto", "A value that indicates a smart default."},
    {"bool", "boolean", "Boolean", "A type with two states."},
    {"int", "integer", "Integer", "A whole number."},
    {"float", "float", "Float", "A floating-point number."},
    {"length", "length", "Length", "A size or distance, possibly expressed with contextual units."},
    {"angle", "angle", "Angle", "An angle describing a rotation."},
    {"ratio", "ratio", "Ratio", "A ratio of a whole."},
    {"relative", "relative length", "Relative Length",
     "A length in relation to some known length."},
    {"fraction", "fraction", "Fraction", "Defines how the remaining space is distributed."},
    {"color", "color", "Color", "A color in a specific color space."},
    {"gradient", "gradient", "Gradient", "A color gradient."},
    {"tiling", "tiling", "Tiling", "A repeating tiling fill."},
    {"symbol", "symbol", "Symbol", "A Unicode symbol."},
    {"version", "version", "Version", "A version with an arbitrary number of components."},
    {"str", "string", "String", "A sequence of Unicode codepoints."},
    {"bytes", "bytes", "Bytes", "A sequence of bytes."},
    {"label", "label", "Label", "A label for an element."},
    {"datetime", "datetime", "Datetime", "Represents a date, a time, or a combination of both."},
    {"decimal", "decimal", "Decimal", "A fixed-point decimal number type."},
    {"duration", "duration", "Duration", "Represents a positive or negative span of time."},
    {"content", "content", "Content", "A piece of document content."},
    {"styles", "styles", "Styles", "A list of style properties."},
    {"array", "array", "Array", "A sequence of values."},
    {"dictionary", "dictionary", "Dictionary", "A map from string keys to values."},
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

Value Value::auto_() { return with_tag(ValueKind::Auto); }
Value Value::boolean(bool b) {
  Value v = with_tag(ValueKind::Bool);
  v.w_.p.b = b;
  return v;
}
Value Value::integer(int64_t i) {
  Value v = with_tag(ValueKind::Int);
  v.w_.p.i = i;
  return v;
}
Value Value::float_(double f) {
  Value v = with_tag(ValueKind::Float);
  v.w_.p.f = f;
  return v;
}
Value Value::length(Length l) {
  Value v = with_tag(ValueKind::Length);
  v.w_.p.len = l;
  return v;
}
Value Value::angle(Angle a) {
  Value v = with_tag(ValueKind::Angle);
  v.w_.p.ang = a;
  return v;
}
Value Value::ratio(Ratio r) {
  Value v = with_tag(ValueKind::Ratio);
  v.w_.p.ratio = r;
  return v;
}
Value Value::relative(Rel r) {
  Value v = with_tag(ValueKind::Relative);
  v.w_.p.rel = r;
  return v;
}
Value Value::fraction(Fr f) {
  Value v = with_tag(ValueKind::Fraction);
  v.w_.p.fr = f;
  return v;
}
Value Value::color(Color c) {
  Value v = with_tag(ValueKind::Color, static_cast<uint8_t>(c.kind));
  if (c.kind == ColorKind::Process) {
    v.w_.p.color.process = c.process;
  } else {
    v.put(std::move(c.colorant));
    v.w_.p.color.spot.tint = c.tint;
  }
  return v;
}
Color Value::as_color() const {
  Color c;
  c.kind = color_kind();
  if (c.kind == ColorKind::Process) {
    c.process = w_.p.color.process;
  } else {
    c.colorant = slot<Rc<SpotColorant>>();
    c.tint = w_.p.color.spot.tint;
  }
  return c;
}
Value Value::gradient(Rc<GradientRecord> g) {
  Value v = with_tag(ValueKind::Gradient, static_cast<uint8_t>(g->kind));
  v.put(std::move(g));
  return v;
}
Value Value::tiling(Rc<TilingRecord> t) {
  Value v = with_tag(ValueKind::Tiling);
  v.put(std::move(t));
  return v;
}
Value Value::symbol_single(std::string_view text) {
  Value v = with_tag(ValueKind::Symbol, static_cast<uint8_t>(SymbolKind::Single));
  v.w_.p.sym.text = text.data();
  v.w_.p.sym.len = text.size();
  return v;
}
Value Value::symbol_list(const SymbolVariantEntry* list, size_t count) {
  Value v = with_tag(ValueKind::Symbol, static_cast<uint8_t>(SymbolKind::List));
  v.w_.p.sym.list = list;
  v.w_.p.sym.len = count;
  return v;
}
Value Value::symbol_modified(Rc<SymbolRecord> r) {
  Value v = with_tag(ValueKind::Symbol, static_cast<uint8_t>(SymbolKind::Modified));
  v.put(std::move(r));
  return v;
}
Value Value::version(EcoVec<uint32_t> components) {
  Value v = with_tag(ValueKind::Version);
  v.put(std::move(components));
  return v;
}
Value Value::str(Str s) {
  Value v = with_tag(ValueKind::Str);
  v.put(std::move(s));
  return v;
}
Value Value::bytes(Rc<BytesRecord> b) {
  Value v = with_tag(ValueKind::Bytes);
  v.put(std::move(b));
  return v;
}
Value Value::label(uint64_t id) {
  Value v = with_tag(ValueKind::Label);
  v.w_.p.label = id;
  return v;
}
Value Value::datetime(Datetime d) {
  Value v = with_tag(ValueKind::Datetime);
  v.w_.p.dt = d;
  return v;
}
Value Value::decimal(Decimal d) {
  Value v = with_tag(ValueKind::Decimal);
  v.w_.p.dec = d;
  return v;
}
Value Value::duration(Duration d) {
  Value v = with_tag(ValueKind::Duration);
  v.w_.p.dur = d;
  return v;
}
Value Value::content(Rc<ContentHeader> header, const ElementRecord* elem, SpanBits span) {
  Value v = with_tag(ValueKind::Content);
  v.put(std::move(header));
  v.w_.p.content.elem = elem;
  v.w_.p.content.span = span;
  return v;
}
Value Value::styles(EcoVec<Style> s) {
  Value v = with_tag(ValueKind::Styles);
  v.put(std::move(s));
  return v;
}
Value Value::array(EcoVec<Value> items) {
  Value v = with_tag(ValueKind::Array);
  v.put(std::move(items));
  return v;
}
Value Value::dict(Rc<DictRecord> d) {
  Value v = with_tag(ValueKind::Dict);
  v.put(d ? std::move(d) : make_rc<DictRecord>());
  return v;
}
Value Value::func_native(const FunctionRecord* r, SpanBits span) {
  Value v = with_tag(ValueKind::Func, static_cast<uint8_t>(FuncKind::Native));
  v.w_.p.func.target = r;
  v.w_.p.func.span = span;
  return v;
}
Value Value::func_element(const ElementRecord* r, SpanBits span) {
  Value v = with_tag(ValueKind::Func, static_cast<uint8_t>(FuncKind::Element));
  v.w_.p.func.target = r;
  v.w_.p.func.span = span;
  return v;
}
Value Value::func_closure(Rc<ClosureRecord> c, SpanBits span) {
  Value v = with_tag(ValueKind::Func, static_cast<uint8_t>(FuncKind::Closure));
  v.put(std::move(c));
  v.w_.p.func.span = span;
  return v;
}
Value Value::func_plugin(Rc<PluginFuncRecord> p, SpanBits span) {
  Value v = with_tag(ValueKind::Func, static_cast<uint8_t>(FuncKind::Plugin));
  v.put(std::move(p));
  v.w_.p.func.span = span;
  return v;
}
Value Value::func_with(Rc<WithRecord> w, SpanBits span) {
  Value v = with_tag(ValueKind::Func, static_cast<uint8_t>(FuncKind::With));
  v.put(std::move(w));
  v.w_.p.func.span = span;
  return v;
}
Value Value::args(EcoVec<Arg> items, SpanBits span) {
  Value v = with_tag(ValueKind::Args);
  v.put(std::move(items));
  v.w_.p.args.span = span;
  return v;
}
Value Value::type(Type t) {
  Value v = with_tag(ValueKind::Type);
  v.w_.p.type = t.record;
  return v;
}
Value Value::module(std::optional<Str> name, Rc<ModuleRecord> rec) {
  Value v = with_tag(ValueKind::Module, name ? 1 : 0);
  v.put(name ? std::move(*name) : Str());
  new (v.w_.p.module.rec) Rc<ModuleRecord>(std::move(rec));
  return v;
}
Value Value::dyn(Rc<DynamicValue> d) {
  Value v = with_tag(ValueKind::Dyn);
  v.put(std::move(d));
  return v;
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
  retain_at<Handle>(w_.p.handle);
}
template <class Handle>
void Value::release_handle() noexcept {
  release_at<Handle>(w_.p.handle);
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
      return retain_at<Rc<ClosureRecord>>(w_.p.handle);
    case FuncKind::Plugin:
      return retain_at<Rc<PluginFuncRecord>>(w_.p.handle);
    case FuncKind::With:
      return retain_at<Rc<WithRecord>>(w_.p.handle);
  }
}
template <>
void Value::release_handle<FuncHandles>() noexcept {
  switch (func_kind()) {
    case FuncKind::Native:
    case FuncKind::Element:
      return;
    case FuncKind::Closure:
      return release_at<Rc<ClosureRecord>>(w_.p.handle);
    case FuncKind::Plugin:
      return release_at<Rc<PluginFuncRecord>>(w_.p.handle);
    case FuncKind::With:
      return release_at<Rc<WithRecord>>(w_.p.handle);
  }
}

// A module holds its name (a compact string, maybe empty) and its record.
template <>
void Value::retain_handle<ModuleHandles>() const {
  retain_at<Str>(w_.p.handle);
  retain_at<Rc<ModuleRecord>>(w_.p.module.rec);
}
template <>
void Value::release_handle<ModuleHandles>() noexcept {
  release_at<Str>(w_.p.handle);
  release_at<Rc<ModuleRecord>>(w_.p.module.rec);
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

void Value::release_slow() noexcept {
  switch (kind()) {
#define ORVEL_VALUE_KIND(kind, handle, trivial) \
  case ValueKind::kind:                         \
    return release_handle<handle>();
#include "orvel-library/foundations/value_kinds.def"
#undef ORVEL_VALUE_KIND
  }
}

// ---- Collections ----

Value make_array(std::vector<Value> items) {
  EcoVec<Value> v;
  if (items.empty()) return Value::array(std::move(v));
  v.reserve(items.size());
  for (auto& item : items) v.push_back(std::move(item));
  return Value::array(std::move(v));
}

Value make_dict(OrderedMap<Value> map) {
  auto r = make_rc<DictRecord>();
  r->map = std::move(map);
  return Value::dict(std::move(r));
}

}  // namespace orvel::library
