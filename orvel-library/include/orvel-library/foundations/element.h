// The element model: element and field records, capabilities, and the
// declarative form from which an element's records and glue are made.
//
// An element is declared once, as a struct of its stored members plus a
// field list (kind, member, name, docs, default, fold) and its texts;
// `ElementDecl<E>` produces the ElementRecord with construct and set in
// field order, hashing in declaration order with presence markers,
// field-by-field equality and the content representation, and one
// FieldRecord per field with its eight operations. See docs/architecture.md.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "orvel-library/foundations/args.h"
#include "orvel-library/foundations/cast.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/styles.h"

namespace orvel::library {

struct EngineContext;

// ---- Capabilities ----

struct CapabilityId {
  Hash128 id;
  bool operator==(const CapabilityId&) const = default;
};

namespace capability {
inline constexpr CapabilityId Locatable{{0x4f52564c43415001ULL, 1}};
inline constexpr CapabilityId NotSelectable{{0x4f52564c43415001ULL, 2}};
inline constexpr CapabilityId Tagged{{0x4f52564c43415001ULL, 3}};
inline constexpr CapabilityId MathOnly{{0x4f52564c43415001ULL, 4}};
inline constexpr CapabilityId LabelSkipped{{0x4f52564c43415001ULL, 5}};
inline constexpr CapabilityId PlainText{{0x4f52564c43415001ULL, 6}};
inline constexpr CapabilityId FigureBodyKind{{0x4f52564c43415001ULL, 7}};
inline constexpr CapabilityId DeriveFields{{0x4f52564c43415001ULL, 8}};
inline constexpr CapabilityId ShowStyles{{0x4f52564c43415001ULL, 9}};
inline constexpr CapabilityId Counted{{0x4f52564c43415001ULL, 10}};
inline constexpr CapabilityId Referenceable{{0x4f52564c43415001ULL, 11}};
inline constexpr CapabilityId Outlinable{{0x4f52564c43415001ULL, 12}};
}  // namespace capability

// The operation table of a marker capability: its presence is the answer.
inline constexpr int kMarkerTable = 0;

// ---- Records ----

struct FieldRecord {
  std::string_view name;
  std::string_view docs;
  std::string_view qualified_name;
  bool positional = false, variadic = false, required = false, settable = false,
       synthesized = false;
  CastInfo (*input)() = nullptr;
  std::optional<Value> (*default_value)() = nullptr;  // nullptr when there is none
  bool (*has)(const ContentHeader&) = nullptr;
  std::optional<Value> (*get)(const ContentHeader&) = nullptr;
  std::optional<Value> (*get_or_style)(const ContentHeader&, const StyleChain&) = nullptr;
  std::optional<Value> (*get_from_styles)(const StyleChain&) = nullptr;
  void (*materialize)(Value& content, const StyleChain&) = nullptr;
  bool (*eq)(const ContentHeader&, const ContentHeader&) = nullptr;
};

struct ElementRecord {
  std::string_view name = {};
  std::string_view title = {};
  std::string_view docs = {};
  std::string_view source_module = {};
  std::string_view type_name = {};
  std::span<const std::string_view> keywords = {};
  std::span<const FieldRecord> fields = {};
  std::optional<uint8_t> (*field_id)(std::string_view name) = nullptr;
  // Builds the element from the arguments it knows, leaving the rest.
  SourceResult<Value> (*construct)(EngineContext& engine, Args& args) = nullptr;
  // One property per given settable field, in field order.
  SourceResult<Styles> (*set)(EngineContext& engine, Args& args) = nullptr;
  std::optional<std::string_view> (*local_name)(std::string_view lang) = nullptr;
  const Scope* (*scope)() = nullptr;
  // The capability's operation table, or nullptr.
  const void* (*capability)(CapabilityId id) = nullptr;
  ContentHeader* (*clone)(const ContentHeader&) = nullptr;
  // Feeds the element's stored members in declaration order.
  void (*hash)(const ContentHeader&, DynHasher&) = nullptr;
  std::string (*debug)(const ContentHeader&) = nullptr;
  // Custom equality; nullptr compares the fields.
  bool (*eq)(const ContentHeader&, const ContentHeader&) = nullptr;
  // Custom representation; nullptr uses repr_content.
  std::string (*repr)(const ContentHeader&) = nullptr;
};

// The content representation from the fields that are set.
std::string repr_content(const ContentRef& c);
// Copies the allocation when another holder shares it; returns the now
// exclusive header. The cached hash is not touched.
ContentHeader* make_content_unique(Value& content);

// ---- Field value types ----

// What the element machinery needs of a field's value type: into and out
// of a Value, its description, hashing, equality and debug text.
template <class T>
struct FieldType;

template <>
struct FieldType<Value> {
  static Value to_value(const Value& v) { return v; }
  static void hash(DynHasher& h, const Value& v) { hash_value_dyn(h, v); }
  static bool eq(const Value& a, const Value& b);
  static std::string debug(const Value& v);
};
template <>
struct FieldType<Rel> {
  static Value to_value(Rel v) { return Value::relative(v); }
  static void hash(DynHasher& h, Rel v) {
    h.write_u64(std::bit_cast<uint64_t>(v.ratio.v));
    h.write_u64(std::bit_cast<uint64_t>(v.len.abs));
    h.write_u64(std::bit_cast<uint64_t>(v.len.em));
  }
  static bool eq(Rel a, Rel b);
  static std::string debug(Rel v);
};
template <>
struct FieldType<bool> {
  static Value to_value(bool v) { return Value::boolean(v); }
  static void hash(DynHasher& h, bool v) { h.write_u8(v ? 1 : 0); }
  static bool eq(bool a, bool b) { return a == b; }
  static std::string debug(bool v) { return v ? "true" : "false"; }
};
template <>
struct FieldType<int64_t> {
  static Value to_value(int64_t v) { return Value::integer(v); }
  static void hash(DynHasher& h, int64_t v) { h.write_u64(static_cast<uint64_t>(v)); }
  static bool eq(int64_t a, int64_t b) { return a == b; }
  static std::string debug(int64_t v) { return std::to_string(v); }
};
template <>
struct FieldType<ContentValue> {
  static Value to_value(const ContentValue& v) { return v.v; }
  static void hash(DynHasher& h, const ContentValue& v) { hash_content_dyn(h, v.v.as_content()); }
  static bool eq(const ContentValue& a, const ContentValue& b);
  static std::string debug(const ContentValue& v);
};
template <>
struct FieldType<ValueOf<ValueKind::Styles>> {
  using T = ValueOf<ValueKind::Styles>;
  static Value to_value(const T& v) { return v.v; }
  static void hash(DynHasher& h, const T& v) {
    h.write_len(v.v.as_styles().size());
    for (const Style& s : v.v.as_styles()) h.write_hash(s.hash());
  }
  static bool eq(const T& a, const T& b);
  static std::string debug(const T&) { return "Styles"; }
};
template <>
struct FieldType<ArrayValue> {
  static Value to_value(const ArrayValue& v) { return v.v; }
  static void hash(DynHasher& h, const ArrayValue& v) { hash_value_dyn(h, v.v); }
  static bool eq(const ArrayValue& a, const ArrayValue& b);
  static std::string debug(const ArrayValue& v);
};

template <>
struct FieldType<Str> {
  static Value to_value(const Str& v) { return Value::str(v); }
  static void hash(DynHasher& h, const Str& v) { h.write_str(v); }
  static bool eq(const Str& a, const Str& b) { return a == b; }
  static std::string debug(const Str& v);
};

// A list of content children, given as an array whose items become content.
struct ContentList {
  EcoVec<Value> items;
};
template <>
struct Cast<ContentList> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Array); }
  static HintedResult<ContentList> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Array); }
};
template <>
struct FieldType<ContentList> {
  static Value to_value(const ContentList& v) { return Value::array(v.items); }
  static void hash(DynHasher& h, const ContentList& v);
  static bool eq(const ContentList& a, const ContentList& b);
  static std::string debug(const ContentList& v);
};

// One Unicode scalar, given as a one-character string (or a symbol).
struct Scalar {
  char32_t c = 0;
};
template <>
struct Cast<Scalar> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Str) || v.is(ValueKind::Content); }
  static HintedResult<Scalar> cast(Value v);
  static CastInfo describe() {
    return CastInfo::of(ValueKind::Str) + CastInfo::of(ValueKind::Content);
  }
};
template <>
struct FieldType<Scalar> {
  static Value to_value(Scalar v);
  static void hash(DynHasher& h, Scalar v) { h.write_u64(v.c); }
  static bool eq(Scalar a, Scalar b) { return a.c == b.c; }
  static std::string debug(Scalar v);
};

// A boxed property of type T.
template <class T>
class TypedProperty final : public PropertyValue {
 public:
  explicit TypedProperty(T v) : value(std::move(v)) {}
  static Hash128 id() {
    static const char tag = 0;
    return {reinterpret_cast<uintptr_t>(&tag), 0x70726f7065727479ULL};
  }
  std::string debug() const override { return FieldType<T>::debug(value); }
  Hash128 type_id() const override { return id(); }
  const void* as_opaque() const override { return &value; }
  void hash(DynHasher& h) const override {
    h.write_u64(id().hi);
    FieldType<T>::hash(h, value);
  }
  T value;
};

// ---- Declaring elements ----

enum class FieldKind : uint8_t {
  Settable,            // named, optional in the element
  PositionalRequired,  // always present
  PositionalSettable,  // optional, given positionally
  Variadic,            // a list, always present
  Synthesized,         // filled only by the element's own derivation
  External,            // an argument, never stored
};

// One field: its kind, the member that stores it, texts, default and fold.
template <FieldKind K, auto Member, class T>
struct Field {
  static constexpr FieldKind kKind = K;
  using Type = T;
  static constexpr auto kMember = Member;
  std::string_view name;
  std::string_view docs = "";
  T (*default_value)() = nullptr;
  // Combines an inner value with the outer one (folding field types).
  T (*fold)(T inner, T outer) = nullptr;
};

template <auto Member, class T>
using Settable = Field<FieldKind::Settable, Member, T>;
template <auto Member, class T>
using Required = Field<FieldKind::PositionalRequired, Member, T>;
template <auto Member, class T>
using PositionalSettable = Field<FieldKind::PositionalSettable, Member, T>;
template <auto Member, class T>
using VariadicField = Field<FieldKind::Variadic, Member, T>;
template <auto Member, class T>
using Synthesized = Field<FieldKind::Synthesized, Member, T>;

}  // namespace orvel::library

#include "orvel-library/foundations/element_glue.h"
