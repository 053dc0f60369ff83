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
#include <map>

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

class CiteElem : public ContentHeader {
 public:
  LabelKey key;
  std::optional<OptionalContent> supplement;
  std::optional<OptionalCitationForm> form;

  static constexpr ElementInfo info{"cite", "Cite", "Cite a work from the bibliography.",
                                    "CiteElem", "model/cite"};
  static auto fields() {
    using E = CiteElem;
    return std::tuple{
        Required<&E::key>{"key", "The citation key that identifies the entry in the bibliography."},
        Settable<&E::supplement>{"supplement", "A supplement for the citation such as page or chapter number.",
                                 [] { return OptionalContent{}; }},
        Settable<&E::form>{"form", "The kind of citation to produce.",
                           [] { return OptionalCitationForm{CitationForm::Normal}; }},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable};
};
extern template const ElementRecord& element_record<CiteElem>();

class CiteGroup : public ContentHeader {
 public:
  ContentList children;

  static constexpr ElementInfo info{"cite-group", "Cite Group",
                                    "A group of citations, and the spaces between them.",
                                    "CiteGroup", "model/cite"};
  static auto fields() {
    return std::tuple{Required<&CiteGroup::children>{"children", "The citations."}};
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable};
};
extern template const ElementRecord& element_record<CiteGroup>();

// What the bibliography's generation rendered, per citation group
// location: the group's content, or the errors rendering it gave.
struct BibliographyWorks {
  std::map<Location, SourceResult<Value>> citations;
};

// The stored result of the group at its location, unchanged; fails with
// "citation could not be located" (and two hints) at `span` when the works
// do not hold it. The works' own failure comes back as it is.
SourceResult<Value> cite_group_realize(const SourceResult<const BibliographyWorks*>& works,
                                       const Value& group, SpanBits span);

}  // namespace orvel::library
