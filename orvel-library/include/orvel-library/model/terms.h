// Term list items, written with a slash in markup.
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class TermItem : public ContentHeader {
 public:
  ContentValue term;
  ContentValue description;

  static constexpr ElementInfo info{"item", "Term List Item", "A term list item.", "TermItem",
                                    "model/terms"};
  static auto fields() {
    return std::tuple{
        Required<&TermItem::term>{"term", "The term described by the list item."},
        Required<&TermItem::description>{"description", "The description of the term."}};
  }
};

extern template const ElementRecord& element_record<TermItem>();

// The term list realization makes of a run of items; declared ahead with
// the two fields realization sets.
class TermsElem : public ContentHeader {
 public:
  std::optional<bool> tight;
  ContentList children;

  static constexpr ElementInfo info{"terms", "Term List", "A list of terms and their descriptions.",
                                    "TermsElem", "model/terms"};
  static auto fields() {
    return std::tuple{
        Settable<&TermsElem::tight>{"tight", "Whether the items are spaced apart tightly.",
                                    [] { return true; }},
        Required<&TermsElem::children>{"children", "The term list's children."}};
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::Tagged};
};
extern template const ElementRecord& element_record<TermsElem>();

// The internal flag the term list's rule sets on its whole output, true
// inside a term list. Its index follows the term list's six public fields
// (tight, separator, indent, hanging-indent, spacing, children), so it keeps
// its place when the four missing ones arrive.
inline constexpr uint8_t kWithinTermsField = 6;
Property within_terms_property(bool within);
// The innermost setting of the flag; false when nothing sets it.
bool within_terms_in(const StyleChain& styles);

}  // namespace orvel::library
