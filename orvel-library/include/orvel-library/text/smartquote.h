// The smart quote: a quote mark chosen by its surroundings and language.
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class SmartQuoteElem : public ContentHeader {
 public:
  std::optional<bool> double_;

  static constexpr ElementInfo info{"smartquote", "Smart Quote",
                                    "A language-aware quote that reacts to its context.",
                                    "SmartQuoteElem", "text/smartquote"};
  static auto fields() {
    return std::tuple{Settable<&SmartQuoteElem::double_>{
        "double", "Whether this should be a double quote.", [] { return true; }}};
  }
};

extern template const ElementRecord& element_record<SmartQuoteElem>();

}  // namespace orvel::library
