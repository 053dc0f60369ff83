// Term list items, written with a slash in markup.
#pragma once

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/smart.h"
#include "orvel-library/model/par_line.h"  // auto-or-length fields

namespace orvel::library {

class TermItem : public ContentHeader {
 public:
  ContentValue term;
  ContentValue description;

  static constexpr ElementInfo info{"item", "Term List Item", "A term list item.", "TermItem",
                                    "model/terms"};
  static auto fields() {
    return FieldList{
        Required<&TermItem::term>{"term", "The term described by the list item."},
        Required<&TermItem::description>{"description", "The description of the term."}};
  }
};

extern template const ElementRecord& element_record<TermItem>();

// A list of terms and their descriptions; markup makes one of a run of
// items, with `children` and `tight` set.
class TermsElem : public ContentHeader {
 public:
  std::optional<bool> tight;
  std::optional<ContentValue> separator;
  std::optional<Length> indent;
  std::optional<Length> hanging_indent;
  std::optional<Smart<Length>> spacing;
  ContentList children;

  static constexpr ElementInfo info{"terms", "Term List", "A list of terms and their descriptions.",
                                    "TermsElem", "model/terms"};
  static auto fields() {
    using E = TermsElem;
    return FieldList{
        Settable<&E::tight>{"tight", "Whether the items are spaced apart tightly.",
                            [] { return true; }},
        Settable<&E::separator>{"separator", "The separator between the item and the description.",
                                [] { return default_separator(); }},
        Settable<&E::indent>{"indent", "The indentation of each item.", [] { return Length{}; }},
        Settable<&E::hanging_indent>{"hanging-indent",
                                     "The hanging indent of the description.",
                                     [] { return Length{0, 2}; }},
        Settable<&E::spacing>{"spacing", "The spacing between the items of the term list.",
                              [] { return Smart<Length>::auto_(); }},
        Required<&E::children>{"children", "The term list's children."}};
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::Tagged};
  // The items in argument order; every failing item reported together,
  // each two-entry array warned about as deprecated.
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  // Holds `item`.
  static const Scope* scope();
  // A weak horizontal spacing of 0.6em, built once.
  static const ContentValue& default_separator();
};
extern template const ElementRecord& element_record<TermsElem>();

// The internal flag the term list's rule sets on its whole output, true
// inside a term list; its index follows the term list's six fields.
inline constexpr uint8_t kWithinTermsField = 6;
Property within_terms_property(bool within);
// The innermost setting of the flag; false when nothing sets it.
bool within_terms_in(const StyleChain& styles);

}  // namespace orvel::library
