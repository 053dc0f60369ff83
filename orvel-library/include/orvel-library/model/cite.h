// Citations, the group realization gathers adjacent citations into, and
// the rendered citations a group shows.
//
// Declared ahead of the bibliography: references and quote attributions
// make citations (key, supplement, form), realization groups them, and a
// group shows what the bibliography's generation rendered for its location.
//
//   LW_TRY(Value shown, cite_group_realize(works, group, span));
//
// Contract: a group is looked up by its location alone; a group the works
// do not hold is an error, never an empty result.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "orvel-library/bib/bibliography_elem.h"  // CslStyleValue, Lang, OptRegion
#include "orvel-library/bib/works.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/location.h"
#include "orvel-library/layout/arg_casts.h"  // OptionalContent

namespace orvel::library {

// A field that must be a label.
struct LabelKey {
  uint64_t label = 0;
};
template <>
struct Cast<LabelKey> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Label); }
  static HintedResult<LabelKey> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Label); }
};
template <>
struct FieldType<LabelKey> {
  static Value to_value(LabelKey k) { return Value::label(k.label); }
  static void hash(DynHasher& h, LabelKey k) { h.write_u64(k.label); }
  static bool eq(LabelKey a, LabelKey b) { return a.label == b.label; }
  static std::string debug(LabelKey k);
};

// How a citation is written; none leaves only the bibliography entry.
enum class CitationForm : uint8_t { Normal, Prose, Full, Author, Year };
struct OptionalCitationForm {
  std::optional<CitationForm> v;
};
template <>
struct Cast<OptionalCitationForm> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Str) || v.is(ValueKind::None); }
  static HintedResult<OptionalCitationForm> cast(Value v);
  static CastInfo describe();
};
template <>
struct FieldType<OptionalCitationForm> {
  static Value to_value(const OptionalCitationForm& f);
  static void hash(DynHasher& h, const OptionalCitationForm& f) {
    h.write_u8(f.v ? 1 + static_cast<uint8_t>(*f.v) : 0);
  }
  static bool eq(const OptionalCitationForm& a, const OptionalCitationForm& b) { return a.v == b.v; }
  static std::string debug(const OptionalCitationForm& f);
};

// Auto (the style of the bibliography the citation goes to) or a style of
// its own, kept with its source so it reads back as written.
using CiteStyle = Smart<CslStyleValue>;
template <>
struct Cast<CiteStyle> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Auto) || Cast<CslStyleValue>::accepts(v); }
  // A built-in style is loaded here; the constructor and set rule load
  // files and bytes with the engine.
  static HintedResult<CiteStyle> cast(Value v);
  static CastInfo describe() { return csl_style_input_info() + CastInfo::of(ValueKind::Auto); }
};
template <>
struct FieldType<CiteStyle> {
  static Value to_value(const CiteStyle& s) {
    return s.custom ? csl_style_to_value(*s.custom) : Value::auto_();
  }
  static void hash(DynHasher& h, const CiteStyle& s);
  static bool eq(const CiteStyle& a, const CiteStyle& b);
  static std::string debug(const CiteStyle& s);
};

class CiteElem : public ContentHeader {
 public:
  LabelKey key;
  std::optional<OptionalContent> supplement;
  std::optional<OptionalCitationForm> form;
  std::optional<CiteStyle> style;
  // The text language and region where the citation stands; written only
  // before show rules run, and reached by no argument or field name.
  std::optional<Lang> lang;
  std::optional<OptRegion> region;

  static constexpr ElementInfo info{
      "cite", "Cite",
      "Cite a work from the bibliography.\n\nA bibliography must exist somewhere in the document. "
      "Reference syntax (`@key`) cites as well, and `label` can be called explicitly for keys with "
      "characters the label syntax does not accept.",
      "CiteElem", "model/cite"};
  static auto fields() {
    using E = CiteElem;
    return FieldList{
        Required<&E::key>{"key", "The citation key that identifies the entry in the bibliography."},
        Settable<&E::supplement>{"supplement", "A supplement for the citation such as page or chapter number.",
                                 [] { return OptionalContent{}; }},
        Settable<&E::form>{"form",
                           "The kind of citation to produce.\n\nA normal citation suits the end of a "
                           "sentence, a \"prose\" citation the flow of text; with none the cited work is "
                           "included in the bibliography but nothing is displayed.",
                           [] { return OptionalCitationForm{CitationForm::Normal}; }},
        Settable<&E::style>{"style", "The citation style.", [] { return CiteStyle::auto_(); }},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable};
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
  // Stamps the citation with the text language and region in force.
  static SourceResult<void> derive_fields(Value& elem, EngineContext& engine, const StyleChain& styles);
  // The fields in order, then `lang` and `region`.
  static void hash(const ContentHeader& c, DynHasher& h);
  static std::string debug(const ContentHeader& c);
};
extern template const ElementRecord& element_record<CiteElem>();

class CiteGroup : public ContentHeader {
 public:
  ContentList children;

  static constexpr ElementInfo info{"cite-group", "Cite Group",
                                    "A group of consecutive citations.\n\nRealization makes it; "
                                    "documents do not write it.",
                                    "CiteGroup", "model/cite"};
  static auto fields() {
    return FieldList{Required<&CiteGroup::children>{
        "children",
        "Holds citations and potentially spaces in between them.\n\nThe spaces stay in the group "
        "so that they can be rendered between subgroups that go to different bibliographies."}};
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable};
};
extern template const ElementRecord& element_record<CiteGroup>();

// The first positional argument (named ones are passed over), removed and
// cast to a label; "missing argument: NAME" when there is none.
SourceResult<uint64_t> args_expect_target(Args& args, std::string_view name);
// Every named "form", removed; the last wins, the first bad one fails.
SourceResult<std::optional<OptionalCitationForm>> take_named_citation_form(Args& args);
// Every named "style", removed and loaded at once; the last wins.
SourceResult<std::optional<CiteStyle>> take_named_cite_style(Args& args, EngineContext& engine);
// The citation's derived fields: `lang` ("en" unless the chain sets the
// text language) and `region` (none unless set).
SourceResult<void> materialize_cite(Value& cite, EngineContext& engine, const StyleChain& styles);

// The field values of a citation, defaults where unset.
const CiteElem& cite_of(const Value& cite);
std::optional<CitationForm> cite_form(const CiteElem& cite);
const std::optional<CslStyleValue>& cite_custom_style(const CiteElem& cite);
// The supplement when it is content.
std::optional<Value> cite_supplement(const CiteElem& cite);


// The stored result of the group at its location, unchanged; fails with
// "citation could not be located" (and two hints) at `span` when the works
// do not hold it. The works' own failure comes back as it is.
SourceResult<Value> cite_group_realize(const SourceResult<const BibliographyWorks*>& works,
                                       const Value& group, SpanBits span);

}  // namespace orvel::library
