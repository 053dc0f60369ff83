// Links to a URL, written as a bare URL in markup.
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class LinkElem : public ContentHeader {
 public:
  Value dest;
  ContentValue body;

  static constexpr ElementInfo info{"link", "Link", "Links to a URL or a location in the document.",
                                    "LinkElem", "model/link"};
  static auto fields() {
    return std::tuple{Required<&LinkElem::dest>{"dest", "The destination the link points to."},
                      Required<&LinkElem::body>{"body", "The content that should become a link."}};
  }
};

extern template const ElementRecord& element_record<LinkElem>();

// The body a link to `url` shows by default: the URL without a leading
// "mailto:" or "tel:".
Value link_url_kind(std::string_view url);

}  // namespace orvel::library
