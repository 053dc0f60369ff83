// Text operators: "sin", "lim" and their like, set upright as operators.
//
// `limits` decides whether the operator's attachments go above and below
// it in display size; unset it reads the set rule's, else false. The math
// module binds forty-two such operators with `limits` given, so a set rule
// changes only operators made without it. Math-only.
#pragma once

#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/records.h"

namespace orvel::library::math {

class OpElem : public ContentHeader {
 public:
  ContentValue text;
  std::optional<bool> limits;

  static constexpr ElementInfo info{"op", "Text Operator", "A text operator in an equation.",
                                    "OpElem", "math/op"};
  static auto fields() {
    return FieldList{
        Required<&OpElem::text>{"text", "The operator's text."},
        Settable<&OpElem::limits>{
            "limits", "Whether the operator should show attachments as limits in display mode.",
            [] { return false; }},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::MathOnly};
};

// Binds the predefined operators into the math module's scope, each a text
// operator of its own name with `limits` set, then the differentials `dif`
// and `Dif`.
void define_math_operators(Scope& math);
// A differential: a weak sixth of an em, then the letter upright as a
// unary operator.
Value differential_content(char32_t letter);

}  // namespace orvel::library::math

namespace orvel::library {

extern template const ElementRecord& element_record<math::OpElem>();

}  // namespace orvel::library
