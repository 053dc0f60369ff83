// Emphasis, written between underscores in markup: its body set with the
// italic toggle flipped, so emphasis inside emphasis is upright again.
#pragma once

#include <array>
#include <string_view>

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class EmphElem : public ContentHeader {
 public:
  ContentValue body;

  static constexpr ElementInfo info{"emph", "Emphasis", "Emphasizes content by toggling italics.",
                                    "EmphElem", "model/emph"};
  static auto fields() {
    return FieldList{Required<&EmphElem::body>{"body", "The content to emphasize."}};
  }
  static constexpr std::array<std::string_view, 1> kKeywords{"italic"};
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::Tagged};
};

extern template const ElementRecord& element_record<EmphElem>();

// The body with the italic toggle set (in front of the body's own styles
// when it is styled already).
SourceResult<Value> emph_paged_rule(const Value& elem, EngineContext& engine, StyleChain styles);

}  // namespace orvel::library
