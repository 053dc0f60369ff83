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

}  // namespace orvel::library
