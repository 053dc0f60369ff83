// Section headings, written with equals signs in markup.
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class HeadingElem : public ContentHeader {
 public:
  std::optional<int64_t> depth;
  ContentValue body;

  static constexpr ElementInfo info{"heading", "Heading", "A section heading.", "HeadingElem",
                                    "model/heading"};
  static auto fields() {
    return std::tuple{Settable<&HeadingElem::depth>{
                          "depth", "The relative nesting depth of the heading, starting from one.",
                          [] { return int64_t{1}; }},
                      Required<&HeadingElem::body>{"body", "The heading's title."}};
  }
};

extern template const ElementRecord& element_record<HeadingElem>();

}  // namespace orvel::library
