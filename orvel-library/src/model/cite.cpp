#include "orvel-library/model/cite.h"

#include <array>

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/repr.h"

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
constexpr std::array<FormName, 5> kForms{{
    {CitationForm::Normal, "normal", "Display in the standard way for the active style."},
    {CitationForm::Prose, "prose", "Produces a citation that is suitable for inclusion in a sentence."},
    {CitationForm::Full, "full", "Mimics a bibliographic entry, with the same elements as the bibliography."},
    {CitationForm::Author, "author", "Shows only the cited work's author(s)."},
    {CitationForm::Year, "year", "Shows only the cited work's year."},
}};

}  // namespace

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
  out += static_cast<char>(name[0] - 'a' + 'A');
  out += name.substr(1);
  return out + ")";
}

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
