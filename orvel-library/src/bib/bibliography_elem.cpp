/*
 * Defines how the bibliography element is built, set, hashed, printed and titled, together with
 * the casts and field glue of its sources, style, target and group. Arguments arrive through
 * construct or set, which load sources and styles with the engine, something the plain casts
 * cannot do. The locale is stamped on later by derive_fields, and the title lookup then uses it to
 * choose the default heading text. Field positions are written as numbers throughout, so they have
 * to follow the order in which the element declares its fields.
 */
#include "orvel-library/bib/bibliography_elem.h"

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/layout/bibliography_styles.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/text/stamped_lang.h"

namespace orvel::library {

template const ElementRecord& element_record<BibliographyElem>();

namespace {

// Positions in the element's field sequence. They must change together with the literal positions
// used in construct and set if a field is added or moved.
constexpr size_t kTitleField = 1;
constexpr size_t kStyleField = 3;
using BibFieldSeq = std::make_index_sequence<element_detail::kFieldCount<BibliographyElem>>;

// The cast is unchecked: the value must hold content whose record is a BibliographyElem.
const BibliographyElem& bibliography_of(const Value& v) {
  return static_cast<const BibliographyElem&>(*v.as_content().header);
}

// `style`: taken as a source and loaded with the engine at once.
SourceResult<std::optional<CslStyleValue>> take_named_style_value(Args& args, EngineContext& engine) {
  LW_TRY(auto source, args_take_named_style(args));
  // An absent argument is an empty optional and not an error. This lets set tell "not given" apart
  // from a style that failed to load.
  if (!source) return std::optional<CslStyleValue>();
  LW_TRY(CslStyleValue loaded, load_csl_style(engine, *source));
  return std::optional<CslStyleValue>(std::move(loaded));
}

std::string debug_source_list(const OneOrMultiple& sources) {
  std::string out = "[";
  for (size_t i = 0; i < sources.size(); ++i) {
    if (i > 0) out += ", ";
    out += load_source_debug(sources[i]);
  }
  return out + "]";
}

}  // namespace

// ---- Field types ----

bool Cast<BibliographySources>::accepts(const Value& v) {
  // Looks at the value's kind only, so a value accepted here can still fail in cast, for instance
  // over the items of an array.
  return v.is(ValueKind::Str) || v.is(ValueKind::Symbol) || v.is(ValueKind::Bytes) || v.is(ValueKind::Array) ||
         v.is(ValueKind::Dyn);
}
HintedResult<BibliographySources> Cast<BibliographySources>::cast(Value v) {
  LW_TRY(OneOrMultiple sources, cast_value_to_load_sources(std::move(v)));
  // The decoded record stays null because a cast has no engine to load files with. The hash,
  // equality, debug text and key lookup of this type all allow for that.
  return BibliographySources{std::move(sources), Rc<Bibliography>()};
}
CastInfo Cast<BibliographySources>::describe() { return load_sources_input(); }

Value FieldType<BibliographySources>::to_value(const BibliographySources& s) {
  EcoVec<Value> items;
  for (const LoadSource& source : s.source) items.push_back(load_source_value(source));
  return Value::array(std::move(items));
}
void FieldType<BibliographySources>::hash(DynHasher& h, const BibliographySources& s) {
  // The count goes first so that the list's length is part of the hash. Sources not yet decoded
  // contribute a default Hash128 in place of the record's identity.
  h.write_len(s.source.size());
  for (const LoadSource& source : s.source) hash_data_source(source, h);
  h.write_hash(s.derived ? s.derived->hash : Hash128{});
}
bool FieldType<BibliographySources>::eq(const BibliographySources& a, const BibliographySources& b) {
  if (a.source.size() != b.source.size()) return false;
  for (size_t i = 0; i < a.source.size(); ++i)
    if (!load_source_equal(a.source[i], b.source[i])) return false;
  // Two undecoded values are equal if their sources are, while a decoded and an undecoded one
  // differ. Past this line both records exist; the pointer test spares the hash comparison when
  // they are shared.
  if (!a.derived || !b.derived) return !a.derived && !b.derived;
  return a.derived.get() == b.derived.get() || a.derived->hash == b.derived->hash;
}
std::string FieldType<BibliographySources>::debug(const BibliographySources& s) {
  return "Derived { source: " + debug_source_list(s.source) + ", derived: Bibliography(" +
         std::to_string(s.derived ? s.derived->entries().size() : 0) + ") }";
}

bool Cast<CslStyleValue>::accepts(const Value& v) {
  return v.is(ValueKind::Str) || v.is(ValueKind::Symbol) || v.is(ValueKind::Bytes) || v.is(ValueKind::Dyn);
}
HintedResult<CslStyleValue> Cast<CslStyleValue>::cast(Value v) {
  LW_TRY(CslStyleSource source, cast_value_to_style_source(std::move(v)));
  Rc<CslStyle> style;
  // A built-in style comes from the archive and needs no engine, so it is resolved right here. Any
  // other source leaves the style null; take_named_style_value is the path that loads those.
  if (const auto* builtin = std::get_if<BuiltinStyleSource>(&source)) style = csl_style_from_archive(builtin->index);
  return CslStyleValue{std::move(source), std::move(style)};
}
std::string FieldType<CslStyleValue>::debug(const CslStyleValue& s) {
  std::string source;
  if (const auto* builtin = std::get_if<BuiltinStyleSource>(&s.source))
    source = "Builtin(" + std::to_string(builtin->index) + ")";
  else
    source = load_source_debug(std::get<LoadSource>(s.source));
  return "Derived { source: " + source + ", derived: CslStyle }";
}

// Auto is stored as a target without a selector, and the other methods of this type read the
// missing selector as auto. Other values must convert to a locatable selector or the cast fails.
HintedResult<BibliographyTarget> Cast<BibliographyTarget>::cast(Value v) {
  if (v.is(ValueKind::Auto)) return BibliographyTarget{};
  LW_TRY(Selector s, value_to_locatable_selector(v));
  return BibliographyTarget{std::move(s)};
}
CastInfo Cast<BibliographyTarget>::describe() { return locatable_selector_info() + CastInfo::of(ValueKind::Auto); }
Value FieldType<BibliographyTarget>::to_value(const BibliographyTarget& t) {
  return t.selector ? selector_value(*t.selector) : Value::auto_();
}
void FieldType<BibliographyTarget>::hash(DynHasher& h, const BibliographyTarget& t) {
  // Presence is written before the selector, which keeps auto distinct from a custom target.
  h.write_len(t.selector ? 1 : 0);
  if (t.selector) hash_selector_dyn(h, *t.selector);
}
bool FieldType<BibliographyTarget>::eq(const BibliographyTarget& a, const BibliographyTarget& b) {
  // If either side is auto, the result is true only when both are. The comparison below can then
  // dereference both selectors.
  if (!a.selector || !b.selector) return !a.selector && !b.selector;
  return selector_equal(*a.selector, *b.selector);
}
std::string FieldType<BibliographyTarget>::debug(const BibliographyTarget& t) {
  return t.selector ? "Custom(" + repr_selector(*t.selector) + ")" : "Auto";
}

bool Cast<BibliographyGroup>::accepts(const Value& v) {
  return v.is(ValueKind::Auto) || v.is(ValueKind::None) || v.is(ValueKind::Str) || v.is(ValueKind::Symbol);
}
HintedResult<BibliographyGroup> Cast<BibliographyGroup>::cast(Value v) {
  if (v.is(ValueKind::Auto)) return BibliographyGroup{};
  if (v.is(ValueKind::None)) return BibliographyGroup{BibliographyGroup::Kind::None, Str()};
  // Checked before the string cast so that the mismatch error lists auto and none as well as
  // strings.
  if (!accepts(v)) return support::err(cast_mismatch_error(describe(), v));
  LW_TRY(Str name, cast_value_to_str(std::move(v)));
  return BibliographyGroup{BibliographyGroup::Kind::Named, std::move(name)};
}
CastInfo Cast<BibliographyGroup>::describe() {
  return CastInfo::of(ValueKind::Auto) + CastInfo::of(ValueKind::None) + CastInfo::of(ValueKind::Str);
}
Value FieldType<BibliographyGroup>::to_value(const BibliographyGroup& g) {
  switch (g.kind) {
    case BibliographyGroup::Kind::Auto: return Value::auto_();
    case BibliographyGroup::Kind::None: return Value::none();
    case BibliographyGroup::Kind::Named: return Value::str(g.name);
  }
  return Value::auto_();
}
void FieldType<BibliographyGroup>::hash(DynHasher& h, const BibliographyGroup& g) {
  // The kind is hashed first, and the name only for a named group, so a group without a name can't
  // be mistaken for one with a name.
  h.write_len(static_cast<uint64_t>(g.kind));
  if (g.kind == BibliographyGroup::Kind::Named) h.write_str(g.name);
}
std::string FieldType<BibliographyGroup>::debug(const BibliographyGroup& g) {
  switch (g.kind) {
    case BibliographyGroup::Kind::Auto: return "Auto";
    case BibliographyGroup::Kind::None: return "Custom(None)";
    case BibliographyGroup::Kind::Named: return "Custom(Some(" + repr_string_literal(g.name.view()) + "))";
  }
  return "Auto";
}

// ---- The element ----

SourceResult<Value> BibliographyElem::construct(EngineContext& engine, Args& args) {
  auto e = make_rc<BibliographyElem>();
  auto taken = args.take_positional_value();
  // Sources are required, unlike the style, so a missing positional argument is an error.
  if (!taken) return support::err(args.missing_argument_error("sources"));
  auto cast = cast_value_to_load_sources(std::move(taken->value));
  // The cast reports without a location, so the argument's own span is added here.
  if (!cast) return support::err(hinted_error_at(taken->span, std::move(cast).error()));
  // Files are read and decoded before the title is looked at. An unreadable source is therefore
  // reported ahead of a bad title.
  LW_TRY(e->sources, load_bibliography(engine, Spanned<OneOrMultiple>{std::move(*cast), taken->span}));
  LW_TRY_VOID((element_detail::construct_field<BibliographyElem, 1>(*e, args)));
  LW_TRY_VOID((element_detail::construct_field<BibliographyElem, 2>(*e, args)));
  LW_TRY(e->style, take_named_style_value(args, engine));
  LW_TRY_VOID((element_detail::construct_field<BibliographyElem, 4>(*e, args)));
  LW_TRY_VOID((element_detail::construct_field<BibliographyElem, 5>(*e, args)));
  return Value::content(Rc<ContentHeader>(std::move(e)), &element_record<BibliographyElem>(), kDetachedSpan);
}

// Sources can't be set by a rule, so position 0 has no step here. The fields otherwise follow the
// same order as in construct.
SourceResult<Styles> BibliographyElem::set(EngineContext& engine, Args& args) {
  Styles out;
  LW_TRY_VOID((element_detail::set_field<BibliographyElem, 1>(out, args)));
  LW_TRY_VOID((element_detail::set_field<BibliographyElem, 2>(out, args)));
  LW_TRY(auto style, take_named_style_value(args, engine));
  // A property is pushed only when a style was given. Pushing one regardless would override a
  // style set further out.
  if (style) element_detail::push_property<BibliographyElem, kStyleField>(out, std::move(*style), args.span);
  LW_TRY_VOID((element_detail::set_field<BibliographyElem, 4>(out, args)));
  LW_TRY_VOID((element_detail::set_field<BibliographyElem, 5>(out, args)));
  return out;
}

Styles BibliographyElem::show_styles(const ContentRef&, const StyleChain&) { return bibliography_show_styles(); }

SourceResult<void> BibliographyElem::derive_fields(Value& elem, EngineContext&, const StyleChain& styles) {
  Locale locale = bibliography_derived_locale(styles);
  // The record is made unique before it is written to, so that the stamped locale does not show up
  // in other values that share it.
  BibliographyElem& out = static_cast<BibliographyElem&>(*make_content_unique(elem));
  // The cached hash has to go because hash() covers the language and region written below. Keeping
  // it would leave the element with the hash of its unstamped state.
  out.ContentHeader::hash.clear();
  out.lang = locale.lang;
  out.region = locale.region;
  return {};
}

// The language and region are not part of the field sequence, so they are added separately. Two
// bibliographies with equal fields but different locales can then hash apart, as their default
// titles may differ.
void BibliographyElem::hash(const ContentHeader& c, DynHasher& h) {
  element_detail::hash<BibliographyElem>(c, h, BibFieldSeq{});
  const auto& e = static_cast<const BibliographyElem&>(c);
  hash_stamped_lang(h, e.lang, e.region);
}

std::string BibliographyElem::debug(const ContentHeader& c) {
  const auto& e = static_cast<const BibliographyElem&>(c);
  return debug_with_stamped_lang(element_detail::debug<BibliographyElem>(c, BibFieldSeq{}), e.lang,
                                 e.region);
}

std::string_view bibliography_local_name(const Lang& lang, const OptRegion& region) {
  return translate_cached(lang, region, "bibliography");
}

// The element's own title wins over the one from the styles. Auto gives the translated word for
// the stamped locale, custom content is used as it is, and none returns nullopt so that the caller
// makes no heading.
std::optional<Value> bibliography_title(const Value& bibliography, const StyleChain& styles) {
  const auto& bib = static_cast<const BibliographyElem&>(*bibliography.as_content().header);
  Smart<OptionalContent> title = bib.title ? *bib.title : bibliography_title_in(styles);
  Value body;
  if (title.is_auto()) {
    // An element that was never stamped falls back to the default language and no particular
    // region.
    body = text_element_content(Str(std::string(
        bibliography_local_name(bib.lang.value_or(Lang{}), bib.region.value_or(OptRegion())))));
  } else if (*title.custom) {
    body = (*title.custom)->v;
  } else {
    return std::nullopt;
  }
  HeadingElem heading;
  heading.body = ContentValue{std::move(body)};
  Value out = make_content(std::move(heading));
  // The heading takes over the bibliography's span, so messages about it lead back to the element
  // that produced it.
  out.set_span(bibliography.span());
  return out;
}

Smart<OptionalContent> bibliography_title_in(const StyleChain& styles) {
  return *element_detail::lookup<BibliographyElem, kTitleField>(styles);
}

CslStyleValue bibliography_style_in(const StyleChain& styles) {
  return *element_detail::lookup<BibliographyElem, kStyleField>(styles);
}

// The label must be the interned id of the key, as decode_uncached makes it. An undecoded
// bibliography contains no keys.
bool bibliography_contains_key(const Value& bibliography, uint64_t label) {
  const BibliographySources& s = bibliography_of(bibliography).sources;
  return s.derived && s.derived->contains(label);
}

}  // namespace orvel::library
