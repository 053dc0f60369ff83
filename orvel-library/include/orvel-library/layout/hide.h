// The hide element: its body takes its space in the layout but nothing of it
// is drawn or read aloud. Its paged rule shows the body under the internal
// hiding flag (property 1, no name, not settable), which the layouts read to
// hide the frames they make.
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class HideElem : public ContentHeader {
 public:
  static constexpr uint8_t kHiddenField = 1;

  ContentValue body;

  static constexpr ElementInfo info{"hide", "Hide",
                                    "Hides content without affecting layout.", "HideElem",
                                    "layout/hide"};
  static auto fields() {
    return FieldList{Required<&HideElem::body>{"body", "The content to hide."}};
  }
  static constexpr CapabilitySet kCapabilities{Capability::Tagged};
};

extern template const ElementRecord& element_record<HideElem>();

// The hiding flag as a style entry, for the paged rule of `hide`.
Style hide_hidden_property(bool hidden);
// The innermost hiding flag along the chain; false when none is set.
bool hide_hidden_in(const StyleChain& chain);

}  // namespace orvel::library
