// Numbered list items, written with a plus or a number in markup.
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class EnumItem : public ContentHeader {
 public:
  std::optional<int64_t> number;
  ContentValue body;

  static constexpr ElementInfo info{"item", "Numbered List Item", "An enumeration item.",
                                    "EnumItem", "model/enum"};
  static auto fields() {
    return std::tuple{Settable<&EnumItem::number>{"number", "The item's number."},
                      Required<&EnumItem::body>{"body", "The item's body."}};
  }
};

extern template const ElementRecord& element_record<EnumItem>();

// The numbered list realization makes of a run of items; declared ahead
// with the two fields realization sets.
class EnumElem : public ContentHeader {
 public:
  std::optional<bool> tight;
  ContentList children;

  static constexpr ElementInfo info{"enum", "Numbered List", "A numbered list.", "EnumElem",
                                    "model/enum"};
  static auto fields() {
    return std::tuple{
        Settable<&EnumElem::tight>{"tight", "Whether the items are spaced apart tightly.",
                                   [] { return true; }},
        Required<&EnumElem::children>{"children", "The numbered list's children."}};
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::Tagged};
};
extern template const ElementRecord& element_record<EnumElem>();

}  // namespace orvel::library
