/*
 * Parses citation arguments, builds and styles the citation element, and finds the finished
 * content of a citation group. construct and set share the take_named helpers, so a call and a set
 * rule accept the same optional arguments. Later, derive_fields stamps the language and region
 * taken from the style chain, and hashing and debug output include them. cite_group_realize
 * depends on works that are already computed, and looks the group up by location.
 */
#include "orvel-library/model/cite.h"

#include <array>

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/layout/bibliography_styles.h"
#include "orvel-library/text/stamped_lang.h"

namespace orvel::library {

template const ElementRecord& element_record<CiteElem>();
template const ElementRecord& element_record<CiteGroup>();

HintedResult<LabelKey> Cast<LabelKey>::cast(Value v) {
  if (!v.is(ValueKind::Label)) return support::err(cast_mismatch_error(describe(), v));
  return LabelKey{v.as_label()};
}

std::string FieldType<LabelKey>::debug(LabelKey k) { return repr_label(k.label); }

namespace {

struct FormName {
  CitationForm form;
  std::string_view name;
  std::string_view docs;
};
// Row order must match the numeric values of CitationForm, because to_value and debug index this
// table with the enum value. The cast searches by name instead.
constexpr std::array<FormName, 5> kForms{{
    {CitationForm::Normal, "normal", "Display in the standard way for the active style."},
    {CitationForm::Prose, "prose", "Produces a citation that is suitable for inclusion in a sentence."},
    {CitationForm::Full, "full", "Mimics a bibliography entry, with full information about the cited work."},
    {CitationForm::Author, "author", "Shows only the cited work's author(s)."},
    {CitationForm::Year, "year", "Shows only the cited work's year."},
}};

}  // namespace

// None becomes an empty form, which is a set value and differs from a field that was never set;
// cite_form keeps the two apart.
HintedResult<OptionalCitationForm> Cast<OptionalCitationForm>::cast(Value v) {
  if (v.is(ValueKind::None)) return OptionalCitationForm{};
  if (v.is(ValueKind::Str))
    for (const FormName& f : kForms)
      if (v.as_str().view() == f.name) return OptionalCitationForm{f.form};
  return support::err(cast_mismatch_error(describe(), v));
}

CastInfo Cast<OptionalCitationForm>::describe() {
  CastInfo info = CastInfo::value(Value::str(Str(kForms[0].name)), kForms[0].docs);
  for (size_t i = 1; i < kForms.size(); ++i)
    info = info + CastInfo::value(Value::str(Str(kForms[i].name)), kForms[i].docs);
  return info + CastInfo::of(ValueKind::None);
}

Value FieldType<OptionalCitationForm>::to_value(const OptionalCitationForm& f) {
  if (!f.v) return Value::none();
  return Value::str(Str(kForms[static_cast<size_t>(*f.v)].name));
}

std::string FieldType<OptionalCitationForm>::debug(const OptionalCitationForm& f) {
  if (!f.v) return "None";
  std::string_view name = kForms[static_cast<size_t>(*f.v)].name;
  std::string out = "Some(";
  // Uppercases the first letter by ASCII offset, so "normal" prints as Some(Normal). This needs
  // each name in kForms to start with a lowercase ASCII letter.
  out += static_cast<char>(name[0] - 'a' + 'A');
  out += name.substr(1);
  return out + ")";
}

// Failed works pass their errors on unchanged. The group must already carry a location, which is
// the key into the citations map; a missing entry becomes a hinted error at the given span.
SourceResult<Value> cite_group_realize(const SourceResult<const BibliographyWorks*>& works,
                                       const Value& group, SpanBits span) {
  if (!works) return support::err(works.error());
  const std::optional<Location>& location = group.as_content().header->location;
  support::expect(location.has_value(), "a shown citation group has a location");
  auto found = (*works)->citations.find(*location);
  if (found != (*works)->citations.end()) return found->second;
  HintedMessage m = hinted(Str("citation could not be located"),
                           Str("this citation is not stably present in the document"));
  m.push_back(Str("this can be caused by measurement or introspection"));
  return support::err(hinted_error_at(span, std::move(m)));
}

}  // namespace orvel::library

// ---- The citation element ----

namespace orvel::library {

namespace {

// These are positions in CiteElem's field list, used by set to address properties, so they must
// follow any reordering of the fields.
constexpr size_t kSupplementField = 1;
constexpr size_t kFormField = 2;
constexpr size_t kStyleField = 3;
using CiteFieldSeq = std::make_index_sequence<element_detail::kFieldCount<CiteElem>>;

// Screens the kind before any style conversion, so that a wrong kind is reported with CiteStyle's
// own description rather than that of the inner style type.
bool names_style_source(const Value& v) {
  return v.is(ValueKind::Str) || v.is(ValueKind::Symbol) || v.is(ValueKind::Bytes) || v.is(ValueKind::Dyn);
}

}  // namespace

HintedResult<CiteStyle> Cast<CiteStyle>::cast(Value v) {
  if (v.is(ValueKind::Auto)) return CiteStyle::auto_();
  if (!names_style_source(v)) return support::err(cast_mismatch_error(describe(), v));
  LW_TRY(CslStyleValue style, Cast<CslStyleValue>::cast(std::move(v)));
  return CiteStyle::of(std::move(style));
}

void FieldType<CiteStyle>::hash(DynHasher& h, const CiteStyle& s) {
  // The leading 1 or 0 keeps a custom style apart from auto in the hash stream.
  h.write_len(s.custom ? 1 : 0);
  if (s.custom) hash_csl_style_value(h, *s.custom);
}
bool FieldType<CiteStyle>::eq(const CiteStyle& a, const CiteStyle& b) {
  // If either side is auto, they are equal just when both are; past this line both custom styles
  // exist.
  if (!a.custom || !b.custom) return !a.custom && !b.custom;
  return csl_style_value_equal(*a.custom, *b.custom);
}
std::string FieldType<CiteStyle>::debug(const CiteStyle& s) {
  return s.custom ? "Custom(" + FieldType<CslStyleValue>::debug(*s.custom) + ")" : "Auto";
}

SourceResult<uint64_t> args_expect_target(Args& args, std::string_view name) {
  auto taken = args.take_positional_value();
  if (!taken) return support::err(args.missing_argument_error(name));
  auto cast = Cast<LabelKey>::cast(std::move(taken->value));
  if (!cast) return support::err(hinted_error_at(taken->span, std::move(cast).error()));
  return cast->label;
}

SourceResult<std::optional<OptionalCitationForm>> take_named_citation_form(Args& args) {
  return args.take_named<OptionalCitationForm>("form");
}

// Removes every "style" argument, and the last one wins. The result is empty if there was none,
// auto if the last was auto, and a loaded style otherwise. With a style name followed by auto, the
// name is dropped and nothing is loaded.
SourceResult<std::optional<CiteStyle>> take_named_cite_style(Args& args, EngineContext& engine) {
  std::optional<Spanned<CslStyleSource>> source;
  bool is_auto = false;
  size_t i = 0;
  while (i < args.items.size()) {
    if (!args.items[i].name || args.items[i].name->view() != "style") {
      ++i;
      continue;
    }
    // Removal shifts the next argument into slot i, so i must not advance on this path.
    Arg arg = args.items.remove(i);
    if (arg.value.is(ValueKind::Auto)) {
      is_auto = true;
      source.reset();
      continue;
    }
    // Each occurrence is checked and converted, so a bad earlier value fails the call even if a
    // later one would replace it.
    if (!names_style_source(arg.value))
      return support::err(hinted_error_at(
          arg.value_span, cast_mismatch_error(Cast<CiteStyle>::describe(), arg.value)));
    auto cast = cast_value_to_style_source(std::move(arg.value));
    if (!cast) return support::err(hinted_error_at(arg.value_span, std::move(cast).error()));
    source = Spanned<CslStyleSource>{std::move(*cast), arg.value_span};
    is_auto = false;
  }
  if (is_auto) return std::optional<CiteStyle>(CiteStyle::auto_());
  if (!source) return std::optional<CiteStyle>();
  // Loading waits until the loop is done, so just the winning source is loaded.
  LW_TRY(CslStyleValue loaded, load_csl_style(engine, *source));
  return std::optional<CiteStyle>(CiteStyle::of(std::move(loaded)));
}

SourceResult<Value> CiteElem::construct(EngineContext& engine, Args& args) {
  auto e = make_rc<CiteElem>();
  LW_TRY(uint64_t key, args_expect_target(args, "key"));
  e->key = LabelKey{key};
  LW_TRY(e->supplement, take_named_optional_content(args, "supplement"));
  LW_TRY(e->form, take_named_citation_form(args));
  LW_TRY(e->style, take_named_cite_style(args, engine));
  return Value::content(Rc<ContentHeader>(std::move(e)), &element_record<CiteElem>(), kDetachedSpan);
}

// The key can't be set by a rule, so it isn't read here. A form given as none is still pushed: the
// outer optional says the argument was present, the inner one that it was none.
SourceResult<Styles> CiteElem::set(EngineContext& engine, Args& args) {
  Styles out;
  LW_TRY(auto supplement, take_named_optional_content(args, "supplement"));
  LW_TRY(auto form, take_named_citation_form(args));
  LW_TRY(auto style, take_named_cite_style(args, engine));
  if (supplement) element_detail::push_property<CiteElem, kSupplementField>(out, std::move(*supplement), args.span);
  if (form) element_detail::push_property<CiteElem, kFormField>(out, *form, args.span);
  if (style) element_detail::push_property<CiteElem, kStyleField>(out, std::move(*style), args.span);
  return out;
}

SourceResult<void> materialize_cite(Value& cite, EngineContext&, const StyleChain& styles) {
  Locale locale = bibliography_derived_locale(styles);
  // The content may be shared, so an unshared instance is obtained before it is written to.
  CiteElem& out = static_cast<CiteElem&>(*make_content_unique(cite));
  // The cached hash has to go because language and region feed into it. The qualified name is
  // needed since CiteElem's own hash function hides the header's field.
  out.ContentHeader::hash.clear();
  out.lang = locale.lang;
  out.region = locale.region;
  return {};
}

SourceResult<void> CiteElem::derive_fields(Value& elem, EngineContext& engine, const StyleChain& styles) {
  return materialize_cite(elem, engine, styles);
}

// The language and region are hashed separately after the regular fields, so citations differing
// just in those don't share a hash input.
void CiteElem::hash(const ContentHeader& c, DynHasher& h) {
  element_detail::hash<CiteElem>(c, h, CiteFieldSeq{});
  const auto& e = static_cast<const CiteElem&>(c);
  hash_stamped_lang(h, e.lang, e.region);
}

std::string CiteElem::debug(const ContentHeader& c) {
  const auto& e = static_cast<const CiteElem&>(c);
  return debug_with_stamped_lang(element_detail::debug<CiteElem>(c, CiteFieldSeq{}), e.lang,
                                 e.region);
}

// The cast is unchecked: the value must hold a CiteElem.
const CiteElem& cite_of(const Value& cite) { return static_cast<const CiteElem&>(*cite.as_content().header); }

// An unset form means Normal, while an explicit none gives nullopt.
std::optional<CitationForm> cite_form(const CiteElem& cite) {
  return cite.form ? cite.form->v : std::optional<CitationForm>(CitationForm::Normal);
}

// The static empty value gives the returned reference something that outlives the call; an unset
// style and auto both come back empty.
const std::optional<CslStyleValue>& cite_custom_style(const CiteElem& cite) {
  static const std::optional<CslStyleValue> kNone;
  return cite.style ? cite.style->custom : kNone;
}

// An unset supplement and one set to none both give nullopt.
std::optional<Value> cite_supplement(const CiteElem& cite) {
  if (!cite.supplement || !*cite.supplement) return std::nullopt;
  return (*cite.supplement)->v;
}

}  // namespace orvel::library
