// The space element: the shared blank between words of markup.
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class SpaceElem : public ContentHeader {
 public:
  static constexpr ElementInfo info{"space", "Space", "A text space.", "SpaceElem", "text/space"};
  static auto fields() { return std::tuple<>{}; }
  static constexpr CapabilitySet kCapabilities{Capability::LabelSkipped};
};

extern template const ElementRecord& element_record<SpaceElem>();

// The one space content every markup space refers to, made on first use.
const Value& shared_space_content();

}  // namespace orvel::library
