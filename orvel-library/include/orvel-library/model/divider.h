// The divider: a thematic break between sections of content.
//
//   #divider()    // a full-width rule, 2em above and below
//
// Contract: its look comes from its show styles alone (a show rule can set
// the line's stroke); it takes no arguments.
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class DividerElem : public ContentHeader {
 public:
  static constexpr ElementInfo info{
      "divider", "Divider",
      "A thematic break that separates sections of content.\n\nShown as a horizontal line by "
      "default. A show rule can set the line's stroke, or replace the divider with other "
      "content, wrapped in a block to keep its spacing.",
      "DividerElem", "model/divider"};
  static auto fields() { return FieldList{}; }
  // Block above and below 2em, a line of the full width stroked 0.05em
  // thick with its other parts inherited.
  static Styles show_styles(const ContentRef& elem, const StyleChain& styles);
};
extern template const ElementRecord& element_record<DividerElem>();

}  // namespace orvel::library
