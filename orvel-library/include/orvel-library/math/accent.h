// The math accent element: its data and field list; its typesetting
// belongs to the math elements.
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class AccentElem : public ContentHeader {
 public:
  ContentValue base;
  Scalar accent;
  std::optional<Rel> size;
  std::optional<bool> dotless;

  static constexpr ElementInfo info{"accent", "Accent", "Attaches an accent to a base.",
                                    "AccentElem", "math/accent"};
  static auto fields() {
    return std::tuple{
        Required<&AccentElem::base>{
            "base", "The base to which the accent is applied. May consist of multiple letters."},
        Required<&AccentElem::accent>{"accent", "The accent to apply to the base."},
        Settable<&AccentElem::size>{"size",
                                    "The size of the accent, relative to the width of the base.",
                                    [] {
                                      return Rel{{}, {1.0}};
                                    }},
        Settable<&AccentElem::dotless>{
            "dotless",
            "Whether to remove the dot on top of lowercase i and j when adding a top accent. "
            "This enables the `dtls` OpenType feature.",
            [] { return true; }},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::MathOnly};
};

extern template const ElementRecord& element_record<AccentElem>();

}  // namespace orvel::library
