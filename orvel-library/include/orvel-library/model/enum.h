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

}  // namespace orvel::library
