// References to a label, written with an at sign in markup.
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class RefElem : public ContentHeader {
 public:
  Value target;
  std::optional<Value> supplement;

  static constexpr ElementInfo info{"ref", "Reference", "A reference to a label or bibliography.",
                                    "RefElem", "model/reference"};
  static auto fields() {
    return std::tuple{
        Required<&RefElem::target>{"target", "The target label that should be referenced."},
        Settable<&RefElem::supplement>{"supplement", "A supplement for the reference.",
                                       [] { return Value::auto_(); }}};
  }
};

extern template const ElementRecord& element_record<RefElem>();

}  // namespace orvel::library
