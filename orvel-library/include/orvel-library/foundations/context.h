// The element of a `context` expression: it holds the function that
// realization calls once the styles and the location are known.
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class ContextElem : public ContentHeader {
 public:
  Value func;

  static constexpr ElementInfo info{"context", "Context", "Executes a `context` block.",
                                    "ContextElem", "foundations/context"};
  static auto fields() {
    return std::tuple{
        Required<&ContextElem::func>{"func", "The function to call with the context."}};
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable};
};
extern template const ElementRecord& element_record<ContextElem>();

}  // namespace orvel::library
