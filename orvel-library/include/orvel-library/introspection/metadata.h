// The metadata element: a value exposed to queries without visible output.
// It is located, so `query` finds it (usually by its label), and its
// `value` field gives the value back; it shows as nothing.
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class MetadataElem : public ContentHeader {
 public:
  Value value;

  static constexpr ElementInfo info{"metadata", "Metadata",
                                    "Exposes a value to the query system without producing "
                                    "visible content.",
                                    "MetadataElem", "introspection/metadata"};
  static auto fields() {
    return FieldList{Required<&MetadataElem::value>{"value", "The value to embed into the document."}};
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable};
};

Value metadata_content(Value value);

extern template const ElementRecord& element_record<MetadataElem>();

}  // namespace orvel::library
