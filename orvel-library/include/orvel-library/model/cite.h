// Citations and the group realization gathers adjacent citations into.
// Declared ahead of the bibliography, which fills in the citation's fields
// and both elements' rules; realization only needs their types and the
// group's children.
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class CiteElem : public ContentHeader {
 public:
  static constexpr ElementInfo info{"cite", "Cite", "Cite a work from the bibliography.",
                                    "CiteElem", "model/cite"};
  static auto fields() { return std::tuple{}; }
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

}  // namespace orvel::library
