// The repeat element: its body laid out as often as it fits, with a gap
// between instances (dot leaders). Repeated content is decoration, tagged as
// an artifact; `outline_fill_default` is the shared leader of outline
// entries.
#pragma once

#include <optional>

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class RepeatElem : public ContentHeader {
 public:
  ContentValue body;
  std::optional<Length> gap;
  std::optional<bool> justify;

  static constexpr ElementInfo info{"repeat", "Repeat",
                                    "Repeats content to the available space.", "RepeatElem",
                                    "layout/repeat"};
  static auto fields() {
    return FieldList{
        Required<&RepeatElem::body>{"body", "The content to repeat."},
        Settable<&RepeatElem::gap>{"gap", "The gap between each instance of the body.",
                                   [] { return Length{}; }},
        Settable<&RepeatElem::justify>{
            "justify",
            "Whether to increase the gap between instances to completely fill the available "
            "space.",
            [] { return true; }},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Tagged};
};

extern template const ElementRecord& element_record<RepeatElem>();

// A repeat of "." with gap 0.15em, made once and shared by every reader.
const Value& outline_fill_default();

}  // namespace orvel::library
