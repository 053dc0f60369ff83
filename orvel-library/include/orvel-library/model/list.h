// Bullet list items, written with a dash in markup.
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class ListItem : public ContentHeader {
 public:
  ContentValue body;

  static constexpr ElementInfo info{"item", "Bullet List Item", "A bullet list item.", "ListItem",
                                    "model/list"};
  static auto fields() { return std::tuple{Required<&ListItem::body>{"body", "The item's body."}}; }
};

extern template const ElementRecord& element_record<ListItem>();

// The bullet list realization makes of a run of items; declared ahead with
// the two fields realization sets (the list's own issue adds the rest).
class ListElem : public ContentHeader {
 public:
  std::optional<bool> tight;
  ContentList children;

  static constexpr ElementInfo info{"list", "Bullet List", "A bullet list.", "ListElem",
                                    "model/list"};
  static auto fields() {
    return std::tuple{
        Settable<&ListElem::tight>{"tight", "Whether the items are spaced apart tightly.",
                                   [] { return true; }},
        Required<&ListElem::children>{"children", "The bullet list's children."}};
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::Tagged};
};
extern template const ElementRecord& element_record<ListElem>();

}  // namespace orvel::library
