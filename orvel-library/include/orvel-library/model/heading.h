// Section headings, written with equals signs in markup.
#pragma once

#include "orvel-library/foundations/element.h"
#include "orvel-library/text/lang.h"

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
  // "Section" in English.
  static std::string_view local_name(const Lang& lang, const OptRegion& region);
};

extern template const ElementRecord& element_record<HeadingElem>();

}  // namespace orvel::library
