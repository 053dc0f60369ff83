// Emphasis, written between underscores in markup.
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class EmphElem : public ContentHeader {
 public:
  ContentValue body;

  static constexpr ElementInfo info{"emph", "Emphasis", "Emphasizes content by toggling italics.",
                                    "EmphElem", "model/emph"};
  static auto fields() {
    return std::tuple{Required<&EmphElem::body>{"body", "The content to emphasize."}};
  }
};

extern template const ElementRecord& element_record<EmphElem>();

}  // namespace orvel::library
