// Strong emphasis, written between stars in markup.
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class StrongElem : public ContentHeader {
 public:
  std::optional<int64_t> delta;
  ContentValue body;

  static constexpr ElementInfo info{"strong", "Strong Emphasis",
                                    "Strongly emphasizes content by increasing the font weight.",
                                    "StrongElem", "model/strong"};
  static auto fields() {
    return std::tuple{
        Settable<&StrongElem::delta>{"delta", "The delta to apply on the font weight.",
                                     [] { return int64_t{300}; }},
        Required<&StrongElem::body>{"body", "The content to strongly emphasize."}};
  }
};

extern template const ElementRecord& element_record<StrongElem>();

}  // namespace orvel::library
