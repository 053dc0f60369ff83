// Strong emphasis, written between stars in markup: its body set with the
// font weight raised by `delta`. Deltas along the chain add up, so nested
// strong emphasis gets bolder until the weight reaches 900.
#pragma once

#include <array>
#include <string_view>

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
    return FieldList{
        Settable<&StrongElem::delta>{"delta", "The delta to apply on the font weight.",
                                     [] { return int64_t{300}; }},
        Required<&StrongElem::body>{"body", "The content to strongly emphasize."}};
  }
  static constexpr std::array<std::string_view, 2> kKeywords{"bold", "weight"};
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::Tagged};
};

extern template const ElementRecord& element_record<StrongElem>();

// The body with the weight delta set to the element's `delta` (its own,
// else the chain's, else 300).
SourceResult<Value> strong_paged_rule(const Value& elem, EngineContext& engine, StyleChain styles);
  
}  // namespace orvel::library
