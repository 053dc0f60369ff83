// Equations: the math written between dollar signs.
#pragma once

#include "orvel-library/foundations/element.h"
#include "orvel-library/text/lang.h"

namespace orvel::library {

class EquationElem : public ContentHeader {
 public:
  std::optional<bool> block;
  ContentValue body;

  static constexpr ElementInfo info{"equation", "Equation", "A mathematical equation.",
                                    "EquationElem", "math/equation"};
  static auto fields() {
    return std::tuple{Settable<&EquationElem::block>{
                          "block", "Whether the equation is displayed as a separate block.",
                          [] { return false; }},
                      Required<&EquationElem::body>{"body", "The contents of the equation."}};
  }
  // "Equation" in English.
  static std::string_view local_name(const Lang& lang, const OptRegion& region);
};

extern template const ElementRecord& element_record<EquationElem>();

}  // namespace orvel::library
