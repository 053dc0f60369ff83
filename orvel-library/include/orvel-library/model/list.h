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

}  // namespace orvel::library
