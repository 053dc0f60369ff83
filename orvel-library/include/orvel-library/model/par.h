// The paragraph break: a blank line in markup.
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class ParbreakElem : public ContentHeader {
 public:
  static constexpr ElementInfo info{"parbreak", "Paragraph Break", "A paragraph break.",
                                    "ParbreakElem", "model/par"};
  static auto fields() { return std::tuple<>{}; }
  static constexpr CapabilitySet kCapabilities{Capability::LabelSkipped};
};

extern template const ElementRecord& element_record<ParbreakElem>();

// The one paragraph-break content, made on first use.
const Value& shared_parbreak_content();

}  // namespace orvel::library
