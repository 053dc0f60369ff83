// The generic glue that makes an element's records from its declaration.
//
// Included only by the .cpp that owns an element, which instantiates the
// record once:
//   template const ElementRecord& element_record<AccentElem>();
// while the element's header declares the same line `extern`. Every other
// file reads the element through element.h alone.
#pragma once

#include <array>
#include <utility>

#include "orvel-library/foundations/element.h"

namespace orvel::library {

namespace element_detail {

template <class E>
const ElementRecord& record();

// Takes the field's value type, not its stored type, so callers first unwrap the optional or walk
// the vector.
template <class E, size_t I>
Value to_value(const ValT<E, I>& v) {
  return FieldType<ValT<E, I>>::to_value(v);
}

// Reads only what the element itself stores. The cast is unchecked, so `c` must be the header of
// an E; the same holds for the other functions here that take a header.
template <class E, size_t I>
std::optional<Value> get(const ContentHeader& c) {
  const E& e = static_cast<const E&>(c);
  constexpr FieldKind k = kKindOf<E, I>;
  if constexpr (k == FieldKind::External || k == FieldKind::StyleOnly) {
    return std::nullopt;
  } else if constexpr (k == FieldKind::Variadic) {
    // Without items the result is an empty array, not nullopt, in line with `has`, which is true
    // for a variadic field.
    EcoVec<Value> items;
    for (const auto& item : member<E, I>(e)) items.push_back(to_value<E, I>(item));
    return Value::array(std::move(items));
  } else if constexpr (kOptional<E, I>) {
    const auto& m = member<E, I>(e);
    if (!m) return std::nullopt;
    return to_value<E, I>(*m);
  } else {
    return to_value<E, I>(member<E, I>(e));
  }
}

template <class E, size_t I>
bool has(const ContentHeader& c) {
  constexpr FieldKind k = kKindOf<E, I>;
  if constexpr (k == FieldKind::External || k == FieldKind::StyleOnly) {
    return false;
  } else if constexpr (kOptional<E, I>) {
    return member<E, I>(static_cast<const E&>(c)).has_value();
  } else {
    return true;
  }
}

// Styles only carry settable and style-only fields; other kinds answer nullopt without walking the
// chain. The result includes the declared default, since `lookup` falls back to it.
template <class E, size_t I>
std::optional<Value> get_from_styles(const StyleChain& chain) {
  if constexpr (!kSettable<E, I> && !kStyleOnly<E, I>) {
    return std::nullopt;
  } else {
    auto v = lookup<E, I>(chain);
    if (!v) return std::nullopt;
    return to_value<E, I>(*v);
  }
}

template <class E, size_t I>
std::optional<Value> get_or_style(const ContentHeader& c, const StyleChain& chain) {
  if constexpr (kStyleOnly<E, I>) {
    return get_from_styles<E, I>(chain);
  } else if constexpr (kSettable<E, I>) {
    auto v = typed_get_or_style<E, I>(static_cast<const E&>(c), chain);
    if (!v) return std::nullopt;
    return to_value<E, I>(*v);
  } else {
    // Required, variadic and synthesized fields ignore the chain, because `set` makes no property
    // for them.
    return get<E, I>(c);
  }
}

// Writes the chain's value into a settable field that is still unset. A field the element sets
// itself stays as it is and is not folded with the chain here; `typed_get_or_style` does that
// folding on reads.
template <class E, size_t I>
void materialize(Value& content, const StyleChain& chain) {
  if constexpr (kSettable<E, I>) {
    // Tested on the shared header first, so content that already has the field is not copied.
    if (member<E, I>(static_cast<const E&>(*content.as_content().header))) return;
    auto v = lookup<E, I>(chain);
    // From here on only the exclusive header may be written; writing through the earlier one would
    // change the content for its other holders.
    E& e = static_cast<E&>(*make_content_unique(content));
    // `make_content_unique` leaves the cached hash alone, so it has to be cleared before the
    // member changes, or the content would keep the hash of its old fields.
    e.ContentHeader::hash.clear();  // an element may name its own hash operation
    // With neither a matching style nor a default, `v` is empty and the field stays unset.
    member_mut<E, I>(e) = std::move(v);
  }
}

template <class E, size_t I>
bool eq(const ContentHeader& a, const ContentHeader& b) {
  using T = ValT<E, I>;
  constexpr FieldKind k = kKindOf<E, I>;
  // These kinds do not take part in equality. A synthesized field does have a stored member, so
  // two elements that differ only in derived values compare equal here, although `hash_field`
  // feeds that member.
  if constexpr (k == FieldKind::External || k == FieldKind::Synthesized ||
                k == FieldKind::StyleOnly) {
    return true;
  } else {
    const auto& x = member<E, I>(static_cast<const E&>(a));
    const auto& y = member<E, I>(static_cast<const E&>(b));
    if constexpr (k == FieldKind::Variadic) {
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i)
        if (!FieldType<T>::eq(x[i], y[i])) return false;
      return true;
    } else if constexpr (kOptional<E, I>) {
      // Set and unset differ even when the set value equals the default: this compares what is
      // stored, not what a style chain would yield.
      if (x.has_value() != y.has_value()) return false;
      return !x || FieldType<T>::eq(*x, *y);
    } else {
      return FieldType<T>::eq(x, y);
    }
  }
}

template <class E, size_t I>
std::optional<Value> default_value() {
  const auto& d = desc<E, I>();
  if (!d.default_value) return std::nullopt;
  return to_value<E, I>(d.default_value());
}

template <class E, size_t I>
CastInfo input() {
  return Cast<ValT<E, I>>::describe();
}

// The returned view points into a static string, one per E and I, so it stays valid for the
// records that keep it. Dashes become underscores: type name `XElem` and field `top-edge` give
// `XElem::top_edge`.
template <class E, size_t I>
std::string_view qualified_name() {
  static const std::string q = [] {
    std::string s = std::string(E::info.type_name) + "::";
    for (char c : desc<E, I>().name) s += c == '-' ? '_' : c;
    return s;
  }();
  return q;
}

template <class E, size_t I>
FieldRecord field_record() {
  constexpr FieldKind k = kKindOf<E, I>;
  FieldRecord r;
  r.name = desc<E, I>().name;
  r.docs = desc<E, I>().docs;
  r.qualified_name = qualified_name<E, I>();
  r.positional = k == FieldKind::PositionalRequired || k == FieldKind::PositionalSettable ||
                 k == FieldKind::Variadic;
  r.variadic = k == FieldKind::Variadic;
  r.required = k == FieldKind::PositionalRequired || k == FieldKind::Variadic;
  // Style-only fields count as settable for users of the record, although `kSettable` excludes
  // them: that constant also guards access to a stored member, which they lack.
  r.settable = kSettable<E, I> || kStyleOnly<E, I>;
  r.synthesized = k == FieldKind::Synthesized;
  r.input = &input<E, I>;
  // Null tells a field without a default from one that has it, without calling anything.
  r.default_value = desc<E, I>().default_value ? &default_value<E, I> : nullptr;
  r.has = &has<E, I>;
  r.get = &get<E, I>;
  r.get_or_style = &get_or_style<E, I>;
  r.get_from_styles = &get_from_styles<E, I>;
  r.materialize = &materialize<E, I>;
  r.eq = &eq<E, I>;
  return r;
}

template <class E, size_t... I>
std::array<FieldRecord, sizeof...(I)> field_records(std::index_sequence<I...>) {
  return {field_record<E, I>()...};
}

// Static storage, because the element record keeps only a span over this array. Its order is the
// declaration order, so an index here equals the field number in a Property.
template <class E>
const std::array<FieldRecord, kFieldCount<E>>& fields() {
  static const auto f = field_records<E>(std::make_index_sequence<kFieldCount<E>>{});
  return f;
}

// Takes field I in construct; the first failure is kept.
template <class E, size_t I>
SourceResult<void> construct_field(E& e, Args& args) {
  using T = ValT<E, I>;
  const auto& d = desc<E, I>();
  constexpr FieldKind k = kKindOf<E, I>;
  if constexpr (k == FieldKind::Settable) {
    // The member is assigned even when the argument is absent, which leaves it unset. A shorthand
    // must therefore be listed after the fields it fills, or their own turn would overwrite what
    // it wrote.
    auto& m = member_mut<E, I>(e);
    LW_TRY(m, args.take_named<T>(d.name));
  } else if constexpr (k == FieldKind::PositionalRequired) {
    auto& m = member_mut<E, I>(e);
    LW_TRY(m, args.expect<T>(d.name));
  } else if constexpr (k == FieldKind::PositionalSettable) {
    auto& m = member_mut<E, I>(e);
    LW_TRY(m, args.take_positional<T>());
  } else if constexpr (k == FieldKind::Variadic) {
    auto& m = member_mut<E, I>(e);
    LW_TRY(m, args.take_all_positional<T>());
  } else if constexpr (k == FieldKind::External) {
    // Only a given shorthand is applied; its declared default plays no part in construction.
    // `apply` sees the element as filled by the fields listed before it.
    LW_TRY(auto given, args.take_named<T>(d.name));
    if (given && d.apply) d.apply(e, std::move(*given));
  }
  // Synthesized and style-only fields reach this point without taking anything, so an argument of
  // that name stays in `args`.
  return {};
}

template <class E, size_t... I>
SourceResult<Value> construct(EngineContext&, Args& args, std::index_sequence<I...>) {
  // E must be default constructible; required members hold their initial values until their turn
  // comes.
  auto e = make_rc<E>();
  SourceResult<void> status;
  // Field order; the first failure ends construction.
  ((status.ok() ? (void)(status = construct_field<E, I>(*e, args)) : void()), ...);
  if (!status.ok()) return support::err(std::move(status).error());
  return Value::content(Rc<ContentHeader>(std::move(e)), &record<E>(), kDetachedSpan);
}

// The property's value is boxed as TypedProperty of exactly the field's value type, because
// `lookup` compares that type id before it casts the opaque pointer. The field number is one byte,
// so a list can address at most 256 fields.
template <class E, size_t I>
void push_property(Styles& out, ValT<E, I> value, SpanBits span) {
  Property p;
  p.element = &record<E>();
  p.field = static_cast<uint8_t>(I);
  p.value = Rc<PropertyValue>(make_rc<TypedProperty<ValT<E, I>>>(std::move(value)));
  p.span = span;
  out.push_back(Style(std::move(p)));
}

// The properties of every settable field that a shorthand filled in.
template <class E, size_t... J>
void push_filled(Styles& out, const E& filled, SpanBits span, std::index_sequence<J...>) {
  auto one = [&](auto index) {
    constexpr size_t K = decltype(index)::value;
    // Only settable members become properties; whatever `apply` writes to a required, variadic or
    // synthesized member is dropped.
    if constexpr (kSettable<E, K>) {
      if (const auto& m = member<E, K>(filled)) push_property<E, K>(out, *m, span);
    }
  };
  (one(std::integral_constant<size_t, J>{}), ...);
}

// Turns one given argument into at most one property, or several for a shorthand. Required,
// variadic and synthesized fields take nothing, so their arguments remain in `args`.
template <class E, size_t I>
SourceResult<void> set_field(Styles& out, Args& args) {
  using T = ValT<E, I>;
  const auto& d = desc<E, I>();
  std::optional<T> given;
  if constexpr (kKindOf<E, I> == FieldKind::Settable || kStyleOnly<E, I>) {
    LW_TRY(given, args.take_named<T>(d.name));
  } else if constexpr (kKindOf<E, I> == FieldKind::PositionalSettable) {
    LW_TRY(given, args.take_positional<T>());
  } else if constexpr (kKindOf<E, I> == FieldKind::External) {
    // A shorthand sets the fields it stands for.
    LW_TRY(auto shorthand, args.take_named<T>(d.name));
    if (shorthand && d.apply) {
      // A fresh element serves as scratch space: the settable members that are set after `apply`
      // show which fields the shorthand stands for. A settable member with a non-empty initializer
      // would count as filled too.
      E filled;
      d.apply(filled, std::move(*shorthand));
      push_filled<E>(out, filled, args.span, std::make_index_sequence<kFieldCount<E>>{});
    }
    return {};
  }
  if (given) push_property<E, I>(out, std::move(*given), args.span);
  return {};
}

template <class E, size_t... I>
SourceResult<Styles> set(EngineContext&, Args& args, std::index_sequence<I...>) {
  Styles out;
  SourceResult<void> status;
  ((status.ok() ? (void)(status = set_field<E, I>(out, args)) : void()), ...);
  // On failure the properties collected so far are discarded with `out`.
  if (!status.ok()) return support::err(std::move(status).error());
  return out;
}

template <class E, size_t I>
void hash_field(const E& e, DynHasher& h) {
  using T = ValT<E, I>;
  constexpr FieldKind k = kKindOf<E, I>;
  if constexpr (k == FieldKind::External || k == FieldKind::StyleOnly) {
    return;
  } else if constexpr (k == FieldKind::Variadic) {
    // The length keeps neighbouring lists apart: [a, b] followed by [c] would otherwise feed the
    // same items as [a] followed by [b, c].
    h.write_len(member<E, I>(e).size());
    for (const auto& item : member<E, I>(e)) FieldType<T>::hash(h, item);
  } else if constexpr (kOptional<E, I>) {
    const auto& m = member<E, I>(e);
    // The marker shows which field a value belongs to. For two optional booleans, unset then true
    // feeds 0, 1, 1, while true then unset feeds 1, 1, 0; without markers both would feed a single
    // 1.
    h.write_len(m ? 1 : 0);
    if (m) FieldType<T>::hash(h, *m);
  } else {
    FieldType<T>::hash(h, member<E, I>(e));
  }
}

template <class E, size_t... I>
void hash(const ContentHeader& c, DynHasher& h, std::index_sequence<I...>) {
  (hash_field<E, I>(static_cast<const E&>(c), h), ...);
}

template <class E, size_t... I>
std::string debug(const ContentHeader& c, std::index_sequence<I...>) {
  const E& e = static_cast<const E&>(c);
  // Appended, not joined with +: GCC's bounds check misreads the moved
  // temporary of a join under -O1 and fails the build.
  std::string out(E::info.type_name);
  out += " {";
  bool first = true;
  [[maybe_unused]] auto one = [&](auto index) {  // unused by fieldless elements
    constexpr size_t J = decltype(index)::value;
    if constexpr (kKindOf<E, J> != FieldKind::External && !kStyleOnly<E, J>) {
      out += first ? " " : ", ";
      first = false;
      out += desc<E, J>().name;
      out += ": ";
      using T = ValT<E, J>;
      const auto& m = member<E, J>(e);
      if constexpr (kKindOf<E, J> == FieldKind::Variadic) {
        out += "[";
        for (size_t i = 0; i < m.size(); ++i) out += (i ? ", " : "") + FieldType<T>::debug(m[i]);
        out += "]";
      } else if constexpr (kOptional<E, J>) {
        out += m ? "Some(" + FieldType<T>::debug(*m) + ")" : "None";
      } else {
        out += FieldType<T>::debug(m);
      }
    }
  };
  (one(std::integral_constant<size_t, I>{}), ...);
  (void)one;  // an element without fields
  // `first` is still true when no field was printed, which gives `XElem {}`; with one unset field
  // `size` the text is `XElem { size: None }`.
  return out + (first ? "}" : " }");
}

// Matches the declared name, dashes included, not the qualified one. External and style-only
// fields are found as well, since they hold positions in the list.
template <class E>
std::optional<uint8_t> field_id(std::string_view name) {
  const auto& f = fields<E>();
  for (size_t i = 0; i < f.size(); ++i)
    if (f[i].name == name) return static_cast<uint8_t>(i);
  return std::nullopt;
}

// Copies the whole E, so the element must be copy constructible. The caller owns the returned
// allocation.
template <class E>
ContentHeader* clone(const ContentHeader& c) {
  return new E(static_cast<const E&>(c));
}

// The tables of the capabilities whose operations E declares as static
// functions; each one present also sets its capability bit.
template <class E>
void capability_tables(ElementRecord& rec) {
  if constexpr (requires { &E::plain_text; }) {
    // Static, because the record keeps a pointer to the table after this function returns; the
    // same goes for the tables below.
    static constexpr PlainTextOps ops{&E::plain_text};
    rec.tables.plain_text = &ops;
    rec.capabilities = rec.capabilities.with(Capability::PlainText);
  }
  if constexpr (requires { &E::show_styles; }) {
    static constexpr ShowStylesOps ops{&E::show_styles};
    rec.tables.show_styles = &ops;
    rec.capabilities = rec.capabilities.with(Capability::ShowStyles);
  }
  if constexpr (requires { &E::derive_fields; }) {
    static constexpr DeriveFieldsOps ops{&E::derive_fields};
    rec.tables.derive_fields = &ops;
    rec.capabilities = rec.capabilities.with(Capability::DeriveFields);
  }
  if constexpr (requires { &E::counter_update; }) {
    static constexpr CountedOps ops{&E::counter_update};
    rec.tables.counted = &ops;
    rec.capabilities = rec.capabilities.with(Capability::Counted);
  }
  // `ref_supplement` alone decides: an element that declares it must also declare `ref_counter`
  // and `ref_numbering`, or this does not compile.
  if constexpr (requires { &E::ref_supplement; }) {
    static constexpr ReferenceableOps ops{&E::ref_supplement, &E::ref_counter, &E::ref_numbering};
    rec.tables.referenceable = &ops;
    rec.capabilities = rec.capabilities.with(Capability::Referenceable);
    // Tested only inside the referenceable branch, because the outline table embeds a copy of
    // `ops`. `outline_body` likewise requires the other three outline functions.
    if constexpr (requires { &E::outline_body; }) {
      static constexpr OutlinableOps outline{ops, &E::outline_outlined, &E::outline_level,
                                             &E::outline_prefix, &E::outline_body};
      rec.tables.outlinable = &outline;
      rec.capabilities = rec.capabilities.with(Capability::Outlinable);
    }
  }
}

template <class E>
const ElementRecord& record() {
  using Seq = std::make_index_sequence<kFieldCount<E>>;
  // One object per E, and its address is the element's identity: properties store it and `lookup`
  // matches on it. The initializer only takes addresses of operations that refer back to the
  // record; calling `record<E>()` while it runs would re-enter the initialization of this static,
  // which is undefined.
  static const ElementRecord r = [] {
    ElementRecord rec;
    rec.name = E::info.name;
    rec.title = E::info.title;
    rec.docs = E::info.docs;
    rec.source_module = E::info.source_module;
    rec.type_name = E::info.type_name;
    rec.fields = std::span<const FieldRecord>(fields<E>());
    if constexpr (requires(std::string_view n) { E::field_id(n); })
      rec.field_id = &E::field_id;
    else
      rec.field_id = &field_id<E>;
    // An element's own function replaces the generic one entirely. It is chosen only if it can be
    // called with these arguments; otherwise the generic version is used without a diagnostic.
    if constexpr (requires(EngineContext & en, Args & a) { E::construct(en, a); })
      rec.construct = &E::construct;
    else
      rec.construct = [](EngineContext& en, Args& a) { return construct<E>(en, a, Seq{}); };
    if constexpr (requires(EngineContext & en, Args & a) { E::set(en, a); })
      rec.set = &E::set;
    else
      rec.set = [](EngineContext& en, Args& a) { return set<E>(en, a, Seq{}); };
    if constexpr (requires(const Lang& l, const std::optional<Region>& r) { E::local_name(l, r); })
      rec.local_name = &E::local_name;
    if constexpr (requires { E::kKeywords; })
      rec.keywords = std::span<const std::string_view>(E::kKeywords);
    if constexpr (requires { E::kCapabilities; }) rec.capabilities = E::kCapabilities;
    if constexpr (requires { E::scope(); }) rec.scope = &E::scope;
    // Must follow the assignment from `kCapabilities`, which would otherwise erase the bits added
    // for the tables.
    capability_tables<E>(rec);
    rec.clone = &clone<E>;
    // Tests a call, not just the name: without its own operation, `E::hash` names the cached hash
    // inherited from ContentHeader.
    if constexpr (requires(const ContentHeader& c, DynHasher& h) { E::hash(c, h); })
      rec.hash = &E::hash;
    else
      rec.hash = [](const ContentHeader& c, DynHasher& h) { hash<E>(c, h, Seq{}); };
    if constexpr (requires(const ContentHeader& a) { E::debug(a); })
      rec.debug = &E::debug;
    else
      rec.debug = [](const ContentHeader& c) { return debug<E>(c, Seq{}); };
    // No generic fallback is installed for eq and repr; null is the signal to compare the fields
    // or use `repr_content`.
    if constexpr (requires(const ContentHeader& a) { E::eq(a, a); }) rec.eq = &E::eq;
    if constexpr (requires(const ContentHeader& a) { E::repr(a); }) rec.repr = &E::repr;
    return rec;
  }();
  return r;
}

}  // namespace element_detail

// The element's static record, made from its declaration on first use.
template <class E>
const ElementRecord& element_record() {
  return element_detail::record<E>();
}

}  // namespace orvel::library
