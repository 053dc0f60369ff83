// Value: the one dynamic value of the Orvel language. A hand-written tagged
// union of 32 bytes: trivial variants are copied as bits, shared variants
// hold one count of a reference-counted record.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <type_traits>

#include "orvel-library/foundations/scalars.h"
#include "orvel-library/foundations/shared.h"
#include "orvel-utils/debug_expect.h"
#include "support/result.h"

namespace orvel::library {

// A 64-bit source position: file id in the top 16 bits; 1 is detached.
using SpanBits = uint64_t;
inline constexpr SpanBits kDetachedSpan = 1;

enum class ValueKind : uint8_t {
#define ORVEL_VALUE_KIND(kind, handle, trivial) kind,
#include "orvel-library/foundations/value_kinds.def"
#undef ORVEL_VALUE_KIND
};
inline constexpr int kValueKinds = 0
#define ORVEL_VALUE_KIND(kind, handle, trivial) +1
#include "orvel-library/foundations/value_kinds.def"
#undef ORVEL_VALUE_KIND
    ;

// The handle tags of value_kinds.def for the variants that hold more than
// one kind of handle.
struct FuncHandles;
struct ModuleHandles;

enum class FuncKind : uint8_t { Native = 0, Element = 1, Closure = 2, Plugin = 3, With = 4 };
enum class SymbolKind : uint8_t { Single = 0, List = 1, Modified = 2 };

class Value;
class ByteSource;
class DictRecord;
class ModuleRecord;
class ContentHeader;
class DynamicValue;
class ClosureRecord;
class PluginFuncRecord;
class WithRecord;
struct ElementRecord;
struct FunctionRecord;
struct TypeRecord;
class Scope;

// A type value: a pointer at a static type record; compared by identity.
struct Type {
  const TypeRecord* record = nullptr;
  bool operator==(const Type&) const = default;
  std::string_view name() const;
  std::string_view long_name() const;
  std::string_view title() const;
};

// The borrowed view of a Func value's parts.
struct FuncRef {
  FuncKind kind;
  const void* target;
  SpanBits span;
  const FunctionRecord* native() const { return static_cast<const FunctionRecord*>(target); }
  const ElementRecord* element() const { return static_cast<const ElementRecord*>(target); }
  const ClosureRecord* closure() const;
  const PluginFuncRecord* plugin() const;
  const WithRecord* with() const;
};

class Style;
struct Arg;

struct ContentRef {
  ContentHeader* header;
  const ElementRecord* elem;
  SpanBits span;
};

class Value {
 public:
  Value() noexcept { bits_clear(); }
  Value(const Value& other) : bits_(other.bits_) {
    // The count is taken through the copy, never the original: retaining
    // rewrites the handle's bytes in place, and the original may be read by
    // other threads at the same time.
    if (!other.is_trivial()) retain_slow();
  }
  Value(Value&& other) noexcept : bits_(other.bits_) { other.bits_clear(); }
  Value& operator=(const Value& other) {
    Value copy(other);
    swap(copy);
    return *this;
  }
  Value& operator=(Value&& other) noexcept {
    Value taken(std::move(other));
    swap(taken);
    return *this;
  }
  ~Value() {
    if (!is_trivial()) release_slow();
  }
  void swap(Value& other) noexcept { std::swap(bits_, other.bits_); }

  // ---- Constructors, one per variant ----
  // The plain variants are built inline: the evaluator's loops make one
  // per step, and a call for four stores cost more than the stores.
  static Value none() { return Value(); }
  // Each is built as whole 8-byte words: bytes stored one at a time and
  // then read back as a wider word stall the copy that follows.
  static Value auto_() { return Value(head_word(ValueKind::Auto), 0); }
  static Value boolean(bool truth) { return Value(head_word(ValueKind::Bool), truth ? 1 : 0); }
  static Value integer(int64_t number) {
    return Value(head_word(ValueKind::Int), std::bit_cast<uint64_t>(number));
  }
  static Value float_(double number) {
    return Value(head_word(ValueKind::Float), std::bit_cast<uint64_t>(number));
  }
  static Value length(Length size) {
    return Value(head_word(ValueKind::Length), std::bit_cast<uint64_t>(size.abs),
                 std::bit_cast<uint64_t>(size.em));
  }
  static Value angle(Angle turn) {
    return Value(head_word(ValueKind::Angle), std::bit_cast<uint64_t>(turn.rad));
  }
  static Value ratio(Ratio part) {
    return Value(head_word(ValueKind::Ratio), std::bit_cast<uint64_t>(part.v));
  }
  static Value relative(Rel size) {
    return Value(head_word(ValueKind::Relative), std::bit_cast<uint64_t>(size.len.abs),
                 std::bit_cast<uint64_t>(size.len.em), std::bit_cast<uint64_t>(size.ratio.v));
  }
  static Value fraction(Fr share) {
    return Value(head_word(ValueKind::Fraction), std::bit_cast<uint64_t>(share.v));
  }
  static Value color(Color colour);
  static Value gradient(Rc<GradientRecord> record);
  static Value tiling(Rc<TilingRecord> record);
  static Value symbol_single(std::string_view static_text);
  static Value symbol_list(const SymbolVariantEntry* list, size_t count);
  static Value symbol_modified(Rc<SymbolRecord> record);
  static Value version(EcoVec<uint32_t> components);
  static Value str(Str text) {
    auto words = text.release_words();
    return Value(head_word(ValueKind::Str), words[0], words[1]);
  }
  static Value bytes(Rc<ByteSource> record);
  static Value label(uint64_t pico_id);
  static Value datetime(Datetime when);
  static Value decimal(Decimal number);
  static Value duration(Duration elapsed);
  static Value content(Rc<ContentHeader> header, const ElementRecord* element, SpanBits span);
  static Value styles(EcoVec<Style> list);
  static Value array(EcoVec<Value> items) {
    Value out = with_tag(ValueKind::Array);
    out.put(std::move(items));
    return out;
  }
  static Value dict(Rc<DictRecord> record);
  static Value func_native(const FunctionRecord* record, SpanBits span = kDetachedSpan);
  static Value func_element(const ElementRecord* record, SpanBits span = kDetachedSpan);
  static Value func_closure(Rc<ClosureRecord> closure, SpanBits span);
  static Value func_plugin(Rc<PluginFuncRecord> plugin, SpanBits span);
  static Value func_with(Rc<WithRecord> with, SpanBits span);
  static Value args(EcoVec<Arg> items, SpanBits span);
  static Value type(Type type_value);
  static Value module(std::optional<Str> name, Rc<ModuleRecord> rec);
  static Value dyn(Rc<DynamicValue> object);

  // ---- Inspection ----
  // Whether a value whose first word is `head` is a number or a measure,
  // which own nothing (the kinds up to Fraction).
  static bool is_plain_head(uint64_t head) noexcept {
    return static_cast<uint8_t>(head) <= static_cast<uint8_t>(ValueKind::Fraction);
  }
  ValueKind kind() const { return static_cast<ValueKind>(tag()); }
  bool is(ValueKind k) const { return kind() == k; }
  bool as_bool() const { return payload_of(ValueKind::Bool, "a boolean value").boolean; }
  int64_t as_int() const { return payload_of(ValueKind::Int, "an integer value").integer; }
  double as_float() const { return payload_of(ValueKind::Float, "a float value").floating; }
  Length as_length() const { return payload_of(ValueKind::Length, "a length value").length; }
  Angle as_angle() const { return payload_of(ValueKind::Angle, "an angle value").angle; }
  Ratio as_ratio() const { return payload_of(ValueKind::Ratio, "a ratio value").ratio; }
  Rel as_relative() const {
    return payload_of(ValueKind::Relative, "a relative length value").relative;
  }
  Fr as_fraction() const { return payload_of(ValueKind::Fraction, "a fraction value").fraction; }
  ColorKind color_kind() const { return static_cast<ColorKind>(sub()); }
  Color as_color() const;
  GradientRecord::Kind gradient_kind() const {
    return static_cast<GradientRecord::Kind>(sub());
  }
  const Rc<GradientRecord>& as_gradient() const { return slot<Rc<GradientRecord>>(); }
  const Rc<TilingRecord>& as_tiling() const { return slot<Rc<TilingRecord>>(); }
  SymbolKind symbol_kind() const { return static_cast<SymbolKind>(sub()); }
  std::string_view symbol_text() const {
    const auto& symbol = payload_of(ValueKind::Symbol, "a symbol value").symbol;
    return {symbol.text, symbol.len};
  }
  const SymbolVariantEntry* symbol_list() const {
    return payload_of(ValueKind::Symbol, "a symbol value").symbol.list;
  }
  size_t symbol_list_count() const {
    return payload_of(ValueKind::Symbol, "a symbol value").symbol.len;
  }
  const Rc<SymbolRecord>& symbol_record() const { return slot<Rc<SymbolRecord>>(); }
  const EcoVec<uint32_t>& as_version() const { return slot<EcoVec<uint32_t>>(); }
  const Str& as_str() const { return slot<Str>(); }
  const Rc<ByteSource>& as_bytes() const { return slot<Rc<ByteSource>>(); }
  uint64_t as_label() const { return payload_of(ValueKind::Label, "a label value").label; }
  const Datetime& as_datetime() const {
    return payload_of(ValueKind::Datetime, "a datetime value").datetime;
  }
  const Decimal& as_decimal() const {
    return payload_of(ValueKind::Decimal, "a decimal value").decimal;
  }
  const Duration& as_duration() const {
    return payload_of(ValueKind::Duration, "a duration value").duration;
  }
  ContentRef as_content() const {
    const auto& content = payload_of(ValueKind::Content, "a content value").content;
    return {slot<Rc<ContentHeader>>().get(), content.elem, content.span};
  }
  const Rc<ContentHeader>& content_header() const { return slot<Rc<ContentHeader>>(); }
  const EcoVec<Style>& as_styles() const { return slot<EcoVec<Style>>(); }
  const EcoVec<Value>& as_array() const { return slot<EcoVec<Value>>(); }
  const Rc<DictRecord>& as_dict() const { return slot<Rc<DictRecord>>(); }
  FuncRef as_func() const {
    const auto& func = payload_of(ValueKind::Func, "a function value").func;
    return {func_kind(), func.target, func.span};
  }
  const EcoVec<Arg>& as_args() const { return slot<EcoVec<Arg>>(); }
  SpanBits args_span() const { return payload_of(ValueKind::Args, "an arguments value").args.span; }
  Type as_type() const { return {payload_of(ValueKind::Type, "a type value").type}; }
  bool module_has_name() const { return sub() != 0; }
  const Str& module_name() const { return slot<Str>(); }
  const Rc<ModuleRecord>& as_module() const {
    const auto& module = payload_of(ValueKind::Module, "a module value").module;
    return *std::launder(reinterpret_cast<const Rc<ModuleRecord>*>(module.rec));
  }
  const Rc<DynamicValue>& as_dyn() const { return slot<Rc<DynamicValue>>(); }

  // Mutable access for copy-on-write changes of the owned collections.
  EcoVec<Value>& array_mut() { return slot_mut<EcoVec<Value>>(); }
  // A string's text, so a join can move it out instead of sharing it.
  Str& str_mut() { return slot_mut<Str>(); }
  EcoVec<Arg>& args_mut() { return slot_mut<EcoVec<Arg>>(); }
  Rc<ByteSource>& bytes_mut() { return slot_mut<Rc<ByteSource>>(); }
  Rc<DictRecord>& dict_mut() { return slot_mut<Rc<DictRecord>>(); }

  // The span of a content or function value; detached for other kinds.
  SpanBits span() const {
    if (is(ValueKind::Content)) return bits_.payload.content.span;
    if (is(ValueKind::Func)) return bits_.payload.func.span;
    return kDetachedSpan;
  }
  // Sets the span of a content or function value; other kinds have none.
  void set_span(SpanBits span) {
    if (is(ValueKind::Content))
      bits_.payload.content.span = span;
    else if (is(ValueKind::Func))
      bits_.payload.func.span = span;
  }

  // Appends n copies of `v` to `items`, taking their counts in one step.
  static void append_copies(EcoVec<Value>& items, const Value& v, size_t n);
  // Destroys the values in [first, last) (a vector's items): a run of copies
  // of one content drops its counts in one step.
  static void destroy_items(Value* first, Value* last) noexcept;
  // Whether a value holds no count: a vector of such values is freed
  // without a walk over its items.
  static bool owns_nothing(const Value& v) noexcept { return v.is_trivial(); }

  // The raw 32 bytes, for bitwise tests.
  const void* raw() const { return &bits_; }

 private:
  // The payload: plain data, or the bits of one owning handle (a counted
  // pointer, a shared vector or a compact string) placed at its start.
  union Payload {
    Payload() noexcept {}
    bool boolean;
    int64_t integer;
    double floating;
    Length length;
    Angle angle;
    Ratio ratio;
    Rel relative;
    Fr fraction;
    union ColorSlot {
      ColorSlot() noexcept {}
      ProcessColor process;
      struct {
        alignas(8) unsigned char colorant[8];
        double tint;
      } spot;
    } color;
    struct {
      const char* text;
      size_t len;
      const SymbolVariantEntry* list;
    } symbol;
    alignas(8) unsigned char handle[16];
    uint64_t words[3];  // the payload as plain words, as the plain values are built
    uint64_t label;
    Datetime datetime;
    Decimal decimal;
    Duration duration;
    struct {
      alignas(8) unsigned char header[8];
      const ElementRecord* elem;
      SpanBits span;
    } content;
    struct {
      const void* target;  // a static record, or the bits of a counted pointer
      SpanBits span;
    } func;
    struct {
      alignas(8) unsigned char items[8];
      SpanBits span;
    } args;
    const TypeRecord* type;
    struct {
      alignas(8) unsigned char name[16];
      alignas(8) unsigned char rec[8];
    } module;
  };
  struct Bits {
    // The tag in the low byte, the sub-tag in the next, the rest zero: one
    // word, so it is stored whole.
    uint64_t head;
    Payload payload;
  };
  static_assert(sizeof(Payload) == 3 * sizeof(uint64_t), "the payload is three words");

  // The payload of a value of kind `k`.
  const Payload& payload_of([[maybe_unused]] ValueKind k, [[maybe_unused]] const char* what) const {
    ORVEL_DEBUG_EXPECT(kind() == k, what);
    return bits_.payload;
  }
  // Whether the payload starts with a handle of type T (the list's second
  // column; a module's name is a compact string in front of its record).
  template <class T>
  bool holds_handle() const {
    switch (kind()) {
#define ORVEL_VALUE_KIND(kind, handle, trivial) \
  case ValueKind::kind:                         \
    return std::is_same_v<T, handle>;
#include "orvel-library/foundations/value_kinds.def"
#undef ORVEL_VALUE_KIND
    }
    return false;
  }
  template <class T>
  const T& slot() const {
    ORVEL_DEBUG_EXPECT(holds_handle<T>() || (is(ValueKind::Module) && std::is_same_v<T, Str>),
                       "a value holding this handle");
    return *std::launder(reinterpret_cast<const T*>(bits_.payload.handle));
  }
  template <class T>
  T& slot_mut() {
    ORVEL_DEBUG_EXPECT(holds_handle<T>(), "a value holding this handle");
    return *std::launder(reinterpret_cast<T*>(bits_.payload.handle));
  }
  void bits_clear() noexcept { std::memset(static_cast<void*>(&bits_), 0, sizeof bits_); }
  uint8_t tag() const noexcept { return static_cast<uint8_t>(bits_.head); }
  uint8_t sub() const noexcept { return static_cast<uint8_t>(bits_.head >> 8); }
  static constexpr uint64_t head_word(ValueKind k, uint8_t sub = 0) noexcept {
    return static_cast<uint64_t>(k) | static_cast<uint64_t>(sub) << 8;
  }
  // A plain value from its words.
  Value(uint64_t head, uint64_t w0, uint64_t w1 = 0, uint64_t w2 = 0) noexcept {
    bits_.head = head;
    bits_.payload.words[0] = w0;
    bits_.payload.words[1] = w1;
    bits_.payload.words[2] = w2;
  }
  FuncKind func_kind() const { return static_cast<FuncKind>(sub()); }
  // Variants whose copy is a copy of the bits (the list's third column).
  bool is_trivial() const noexcept {
    // Numbers and measures, the commonest values, answer with one compare.
    if (is_plain_head(bits_.head)) return true;
    switch (kind()) {
#define ORVEL_VALUE_KIND(kind, handle, trivial) \
  case ValueKind::kind:                         \
    return trivial;
#include "orvel-library/foundations/value_kinds.def"
#undef ORVEL_VALUE_KIND
    }
    return true;  // no tag outside the list is ever stored
  }
  void retain_slow() const;
  void release_slow() noexcept;
  // The copy and release of one variant's handle (the list's second column).
  template <class Handle>
  void retain_handle() const;
  template <class Handle>
  void release_handle() noexcept;
  static Value with_tag(ValueKind k, uint8_t sub = 0) { return Value(head_word(k, sub), 0); }
  template <class T>
  void put(T handle) {
    new (bits_.payload.handle) T(std::move(handle));
  }

  Bits bits_;
};

// One argument of a call: optional name, value and its spans.
struct Arg {
  std::optional<Str> name;  // absent for a positional argument
  Value value;
  SpanBits value_span = kDetachedSpan;
  SpanBits span = kDetachedSpan;
  bool positional() const { return !name.has_value(); }
};

static_assert(sizeof(Value) <= 32, "a value fits in 32 bytes");
static_assert(std::is_standard_layout_v<Value>, "a value's head is its first word");

}  // namespace orvel::library

// A value's first word is its head, whose low byte is the kind: a head of
// 0xFF is no value, so a result holding a value needs no index of its own.
template <>
struct support::ResultNiche<orvel::library::Value> {
  static constexpr bool kAvailable = true;
  static constexpr std::uint64_t kErrorHead = 0xFF;
  static_assert(orvel::library::kValueKinds < 0xFF, "the error head is no kind");
  static bool holds_value(const void* first_word) noexcept {
    std::uint64_t head;
    std::memcpy(&head, first_word, sizeof head);
    return static_cast<std::uint8_t>(head) != kErrorHead;
  }
  static void mark_error(void* first_word) noexcept {
    std::memcpy(first_word, &kErrorHead, sizeof kErrorHead);
  }
  static bool needs_no_destruction(const void* first_word) noexcept {
    std::uint64_t head;
    std::memcpy(&head, first_word, sizeof head);
    return orvel::library::Value::is_plain_head(head);
  }
  static_assert(static_cast<std::uint8_t>(orvel::library::ValueKind::Fraction) < kErrorHead,
                "an error is never taken for a plain value");
};

namespace orvel::library {

// The static descriptor of one native value type.
struct TypeRecord {
  std::string_view name;       // "int"
  std::string_view long_name;  // "integer": names the type in every message
  std::string_view title;      // "Integer"
  std::string_view docs;
  // The constructor's record, or nullptr; asked on first use.
  const FunctionRecord* (*constructor)() = nullptr;
  // Builds the type's scope once; nullptr for an empty scope.
  const Scope* (*scope)() = nullptr;
};

// The fixed type record of each variant 0 to 28 (Dyn asks its object).
const TypeRecord& type_record_of(ValueKind k);
Type type_of_value(const Value& v);

}  // namespace orvel::library
