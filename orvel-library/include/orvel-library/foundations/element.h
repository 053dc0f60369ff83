// The element model: element and field records, capabilities, the
// declaration form of elements and typed access to their fields.
//
// An element is declared once, as a class of its stored members plus a
// field list (kind, member, name, docs, default, fold) and its texts.
// `element_record<E>()` is the ElementRecord made from it: construct and set
// in field order, hashing in declaration order with presence markers,
// field-by-field equality, the debug text and one FieldRecord per field with
// its eight operations. The record is made once, in the element's own .cpp,
// which includes element_glue.h and instantiates it; the element's header
// declares that instantiation `extern`, so code that only reads elements
// includes this header alone. See docs/architecture.md.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "orvel-library/foundations/args.h"
#include "orvel-library/foundations/cast.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/styles.h"

namespace orvel::library {

struct EngineContext;
class Numbering;      // introspection/numbering.h
class Counter;        // introspection/counter.h
struct CounterUpdate;  // introspection/counter.h
struct Lang;
struct Region;

// ---- Capabilities ----

// The marker capabilities: an element has one or it does not.
enum class Capability : uint8_t {
  Locatable,
  NotSelectable,
  Tagged,
  MathOnly,
  LabelSkipped,
  PlainText,
  FigureBodyKind,
  DeriveFields,
  ShowStyles,
  Counted,
  Referenceable,
  Outlinable,
};

// A set of marker capabilities, one bit each.
class CapabilitySet {
 public:
  constexpr CapabilitySet() = default;
  constexpr CapabilitySet(std::initializer_list<Capability> members) {
    for (Capability c : members) bits_ |= bit(c);
  }
  constexpr bool has(Capability c) const { return (bits_ & bit(c)) != 0; }
  constexpr CapabilitySet with(Capability c) const {
    CapabilitySet s = *this;
    s.bits_ |= bit(c);
    return s;
  }
  constexpr bool operator==(const CapabilitySet&) const = default;

 private:
  static constexpr uint32_t bit(Capability c) { return uint32_t{1} << static_cast<unsigned>(c); }
  uint32_t bits_ = 0;
};

// The capabilities with operations: one table each, filled from static
// functions of the element (element_glue.h), every operation taking the
// element first.
struct PlainTextOps {
  // Appends the element's plain text.
  void (*plain_text)(const ContentRef& elem, std::string& out);
};
struct ShowStylesOps {
  // The properties in force while the element is shown.
  Styles (*show_styles)(const ContentRef& elem, const StyleChain& styles);
};
struct DeriveFieldsOps {
  // Computes the fields that depend on styles or introspection; `elem` is
  // a content value the operation may make unique and change.
  SourceResult<void> (*derive_fields)(Value& elem, EngineContext& engine,
                                      const StyleChain& styles);
};
struct CountedOps {
  // The update the element applies to the counter of its own type.
  std::optional<CounterUpdate> (*counter_update)(const ContentRef& elem);
};
struct ReferenceableOps {
  Value (*supplement)(const ContentRef& elem);  // content
  Counter (*counter)(const ContentRef& elem);
  std::optional<Numbering> (*numbering)(const ContentRef& elem);
};
struct OutlinableOps {
  ReferenceableOps referenceable;
  bool (*outlined)(const ContentRef& elem);
  uint64_t (*level)(const ContentRef& elem);  // from 1
  Value (*prefix)(const ContentRef& elem, Value numbers);  // content to content
  Value (*body)(const ContentRef& elem);                   // content
};

struct CapabilityTables {
  const PlainTextOps* plain_text = nullptr;
  const ShowStylesOps* show_styles = nullptr;
  const DeriveFieldsOps* derive_fields = nullptr;
  const CountedOps* counted = nullptr;
  const ReferenceableOps* referenceable = nullptr;
  const OutlinableOps* outlinable = nullptr;
};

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
  // The element's name in a language and region (text/translations.h);
  // nullptr for elements that have none.
  std::string_view (*local_name)(const Lang& lang, const std::optional<Region>& region) = nullptr;
  const Scope* (*scope)() = nullptr;
  // Every capability the element answers, markers and tables alike; a
  // capability with operations also has its table here.
  CapabilitySet capabilities = {};
  CapabilityTables tables = {};
  ContentHeader* (*clone)(const ContentHeader&) = nullptr;
  // Feeds the element's stored members in declaration order.
  void (*hash)(const ContentHeader&, DynHasher&) = nullptr;
  std::string (*debug)(const ContentHeader&) = nullptr;
  // Custom equality; nullptr compares the fields.
  bool (*eq)(const ContentHeader&, const ContentHeader&) = nullptr;
  // Custom representation; nullptr uses repr_content.
  std::string (*repr)(const ContentHeader&) = nullptr;

  bool has(Capability c) const { return capabilities.has(c); }
  // The table of a capability with operations, or nullptr:
  // `record.capability<PlainTextOps>()`.
  template <class Ops>
  const Ops* capability() const;
};

template <>
inline const PlainTextOps* ElementRecord::capability<PlainTextOps>() const {
  return tables.plain_text;
}
template <>
inline const ShowStylesOps* ElementRecord::capability<ShowStylesOps>() const {
  return tables.show_styles;
}
template <>
inline const DeriveFieldsOps* ElementRecord::capability<DeriveFieldsOps>() const {
  return tables.derive_fields;
}
template <>
inline const CountedOps* ElementRecord::capability<CountedOps>() const {
  return tables.counted;
}
template <>
inline const ReferenceableOps* ElementRecord::capability<ReferenceableOps>() const {
  return tables.referenceable;
}
template <>
inline const OutlinableOps* ElementRecord::capability<OutlinableOps>() const {
  return tables.outlinable;
}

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
struct FieldType<Length> {
  static Value to_value(Length v) { return Value::length(v); }
  static void hash(DynHasher& h, Length v) {
    h.write_u64(std::bit_cast<uint64_t>(v.abs));
    h.write_u64(std::bit_cast<uint64_t>(v.em));
  }
  static bool eq(Length a, Length b);
  static std::string debug(Length v);
};
template <>
struct FieldType<bool> {
  static Value to_value(bool v) { return Value::boolean(v); }
  static void hash(DynHasher& h, bool v) { h.write_u8(v ? 1 : 0); }
  static bool eq(bool a, bool b) { return a == b; }
  static std::string debug(bool v) { return v ? "true" : "false"; }
};
// An optional boolean held as a value of its own (math's italic setting):
// unset, true or false. Every such property shares this one kind.
template <>
struct FieldType<std::optional<bool>> {
  static Value to_value(std::optional<bool> v) { return v ? Value::boolean(*v) : Value(); }
  static void hash(DynHasher& h, std::optional<bool> v) {
    h.write_u8(v ? 1 : 0);
    if (v) h.write_u8(*v ? 1 : 0);
  }
  static bool eq(std::optional<bool> a, std::optional<bool> b) { return a == b; }
  static std::string debug(std::optional<bool> v) {
    if (!v) return "None";
    return *v ? "Some(true)" : "Some(false)";
  }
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
  StyleOnly,           // a property of style lists alone, never stored
};

namespace element_detail {

// The element class and the stored type of a member pointer.
template <auto Member>
struct MemberOf;
template <class E, class M, M E::*P>
struct MemberOf<P> {
  using Elem = E;
  using Stored = M;
};

// The value type of a field stored as M: optional fields store
// std::optional<T>, variadic ones std::vector<T>, required ones T.
template <FieldKind K, class M>
struct FieldValue {
  using Type = M;
};
template <FieldKind K, class T>
requires(K == FieldKind::Settable || K == FieldKind::PositionalSettable ||
         K == FieldKind::Synthesized) struct FieldValue<K, std::optional<T>> {
  using Type = T;
};
template <class T>
struct FieldValue<FieldKind::Variadic, std::vector<T>> {
  using Type = T;
};

}  // namespace element_detail

// One field: its kind, the member that stores it (whose type gives the
// field's value type), texts, default and fold.
template <FieldKind K, auto Member>
struct Field {
  static constexpr FieldKind kKind = K;
  using Type =
      typename element_detail::FieldValue<K,
                                          typename element_detail::MemberOf<Member>::Stored>::Type;
  static constexpr auto kMember = Member;
  std::string_view name;
  std::string_view docs = "";
  Type (*default_value)() = nullptr;
  // Combines an inner value with the outer one (folding field types), in
  // place: the outer value is read where it is stored, in a style list or
  // the element, so a fold copies only the parts the inner value lacks.
  void (*fold)(Type& inner, const Type& outer) = nullptr;
};

// A fold written as a function of two values, `T f(T inner, const T& outer)`,
// as a field's in-place fold: `fold_with<&alignment_fold>`.
template <auto F>
struct FoldWith;
template <class T, T (*F)(T, const T&)>
struct FoldWith<F> {
  static void apply(T& inner, const T& outer) { inner = F(std::move(inner), outer); }
};
template <auto F>
inline constexpr auto fold_with = &FoldWith<F>::apply;

template <auto Member>
using Settable = Field<FieldKind::Settable, Member>;
template <auto Member>
using Required = Field<FieldKind::PositionalRequired, Member>;
template <auto Member>
using PositionalSettable = Field<FieldKind::PositionalSettable, Member>;
template <auto Member>
using VariadicField = Field<FieldKind::Variadic, Member>;
template <auto Member>
using Synthesized = Field<FieldKind::Synthesized, Member>;

// A shorthand argument that stands for other fields: taken by name in
// construct and handed to `apply`; never stored.
template <class E, class T>
struct External {
  static constexpr FieldKind kKind = FieldKind::External;
  using Type = T;
  static constexpr std::nullptr_t kMember = nullptr;
  std::string_view name;
  std::string_view docs = "";
  T (*default_value)() = nullptr;
  void (*apply)(E& elem, T value) = nullptr;
  void (*fold)(T& inner, const T& outer) = nullptr;
};

// A settable property that lives only in style lists (the text element's):
// the element never stores it, so has is false, get absent and field
// equality true; reads go through the style chain.
template <class E, class T>
struct StyleOnly {
  static constexpr FieldKind kKind = FieldKind::StyleOnly;
  using Type = T;
  static constexpr std::nullptr_t kMember = nullptr;
  std::string_view name;
  std::string_view docs = "";
  T (*default_value)() = nullptr;
  void (*fold)(T& inner, const T& outer) = nullptr;
};

namespace element_detail {

// One field's description at its position in the list.
template <size_t I, class D>
struct FieldSlot {
  D desc;
};
template <class Seq, class... D>
struct FieldSlots;
template <size_t... I, class... D>
struct FieldSlots<std::index_sequence<I...>, D...> : FieldSlot<I, D>... {
  constexpr explicit FieldSlots(D... d) : FieldSlot<I, D>{std::move(d)}... {}
};

// Field I of a list: the base that holds position I, found by deduction.
template <size_t I, class D>
constexpr const D& slot(const FieldSlot<I, D>& s) {
  return s.desc;
}
template <size_t I, class D>
D slot_type(const FieldSlot<I, D>&);  // only named in decltype

}  // namespace element_detail

// An element's field descriptions in field order, returned by its
// `fields()`: `return FieldList{Settable<&E::size>{"size"}, ...};`.
// Every file that reads an element's header deduces this type, so it is a
// flat list with one plain constructor: with std::tuple, the checks of its
// constrained constructors were a large part of compiling those headers.
template <class... D>
struct FieldList : element_detail::FieldSlots<std::index_sequence_for<D...>, D...> {
  static constexpr size_t kSize = sizeof...(D);
  constexpr FieldList(D... d)
      : element_detail::FieldSlots<std::index_sequence_for<D...>, D...>(std::move(d)...) {}
};

struct ElementInfo {
  std::string_view name;
  std::string_view title;
  std::string_view docs;
  std::string_view type_name;
  std::string_view source_module = "";
};

// The element's static record, made once in the element's own .cpp
// (element_glue.h).
template <class E>
const ElementRecord& element_record();

// A content value holding the element (detached span).
template <class E>
Value make_content(E elem) {
  return Value::content(Rc<ContentHeader>(make_rc<E>(std::move(elem))), &element_record<E>(),
                        kDetachedSpan);
}

// The index of a field by name, for code that addresses fields directly.
template <class E>
uint8_t field_index(std::string_view name) {
  auto id = element_record<E>().field_id(name);
  support::expect(id.has_value(), "the element declares the field");
  return *id;
}

// ---- Typed field access ----

namespace element_detail {

template <class E>
const auto& descs() {
  static const auto d = E::fields();
  return d;
}
template <class E>
inline constexpr size_t kFieldCount = decltype(E::fields())::kSize;

template <class E, size_t I>
const auto& desc() {
  return slot<I>(descs<E>());
}
template <class E, size_t I>
using DescT = decltype(slot_type<I>(std::declval<decltype(E::fields())&>()));
template <class E, size_t I>
using ValT = typename DescT<E, I>::Type;
template <class E, size_t I>
inline constexpr FieldKind kKindOf = DescT<E, I>::kKind;
template <class E, size_t I>
inline constexpr bool kOptional =
    kKindOf<E, I> == FieldKind::Settable || kKindOf<E, I> == FieldKind::PositionalSettable ||
    kKindOf<E, I> == FieldKind::Synthesized;
template <class E, size_t I>
inline constexpr bool kSettable =
    kKindOf<E, I> == FieldKind::Settable || kKindOf<E, I> == FieldKind::PositionalSettable;
template <class E, size_t I>
inline constexpr bool kStyleOnly = kKindOf<E, I> == FieldKind::StyleOnly;

template <class E, size_t I>
const auto& member(const E& e) {
  return e.*(DescT<E, I>::kMember);
}
template <class E, size_t I>
auto& member_mut(E& e) {
  return e.*(DescT<E, I>::kMember);
}

// The position of the field stored in Member.
template <class E, auto Member, size_t... I>
constexpr size_t index_of_member(std::index_sequence<I...>) {
  size_t found = sizeof...(I);
  auto one = [&](auto index) {
    constexpr auto own = DescT<E, decltype(index)::value>::kMember;
    if constexpr (std::is_same_v<std::remove_cv_t<decltype(own)>, decltype(Member)>) {
      if (own == Member) found = decltype(index)::value;
    }
  };
  (one(std::integral_constant<size_t, I>{}), ...);
  return found;
}
template <auto Member>
inline constexpr size_t kIndexOf = index_of_member<typename MemberOf<Member>::Elem, Member>(
    std::make_index_sequence<kFieldCount<typename MemberOf<Member>::Elem>>{});

// The chain's value of field I, folded where the type folds, else the
// default; nothing when there is neither.
template <class E, size_t I>
std::optional<ValT<E, I>> lookup(const StyleChain& chain) {
  using T = ValT<E, I>;
  const auto& d = desc<E, I>();
  std::optional<T> acc;
  chain.for_each_match(&element_record<E>(), static_cast<uint8_t>(I), [&](const PropertyValue& pv) {
    if (pv.type_id() != TypedProperty<T>::id())
      style_value_type_mismatch(element_record<E>(), static_cast<uint8_t>(I), pv);
    const T& v = *static_cast<const T*>(pv.as_opaque());
    if (!d.fold) {
      acc = v;
      return false;  // the innermost setting decides
    }
    if (acc)
      d.fold(*acc, v);
    else
      acc.emplace(v);
    return true;
  });
  if (d.default_value) {
    if (!acc)
      acc.emplace(d.default_value());
    else if (d.fold)
      d.fold(*acc, d.default_value());
  }
  return acc;
}

// Typed: the element's own value, else the chain's (folded over by the own
// value for folding fields), else the default.
template <class E, size_t I>
std::optional<ValT<E, I>> typed_get_or_style(const E& e, const StyleChain& chain) {
  if constexpr (kStyleOnly<E, I>) {
    return lookup<E, I>(chain);
  } else if constexpr (!kSettable<E, I>) {
    if constexpr (kOptional<E, I>) return member<E, I>(e);
    return std::nullopt;
  } else {
    const auto& own = member<E, I>(e);
    const auto& d = desc<E, I>();
    if (own && !d.fold) return own;
    auto styled = lookup<E, I>(chain);
    if (!own) return styled;
    std::optional<ValT<E, I>> out = own;
    if (styled) d.fold(*out, *styled);
    return out;
  }
}

}  // namespace element_detail

// Typed read of the field stored in Member through a style chain:
// `field_get_or_style<&AccentElem::size>(elem, chain)`.
template <auto Member>
auto field_get_or_style(const typename element_detail::MemberOf<Member>::Elem& elem,
                        const StyleChain& chain) {
  using E = typename element_detail::MemberOf<Member>::Elem;
  constexpr size_t kIndex = element_detail::kIndexOf<Member>;
  static_assert(kIndex < element_detail::kFieldCount<E>, "the member is one of the fields");
  return element_detail::typed_get_or_style<E, kIndex>(elem, chain);
}

}  // namespace orvel::library
