// The pad element: spacing at the four sides of its body. Only the four
// resolved sides are stored; `x`, `y`, `rest` and a positional amount are
// shorthands that exist as arguments alone.
#pragma once

#include <optional>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/property_types.h"

namespace orvel::library {

class PadElem : public ContentHeader {
 public:
  std::optional<Rel> left, top, right, bottom;
  ContentValue body;

  static constexpr ElementInfo info{"pad", "Padding", "Adds spacing around content.", "PadElem",
                                    "layout/pad"};
  static Rel zero() { return Rel{}; }
  static auto fields() {
    return FieldList{
        Settable<&PadElem::left>{"left", "The padding at the left side.", &PadElem::zero},
        Settable<&PadElem::top>{"top", "The padding at the top side.", &PadElem::zero},
        Settable<&PadElem::right>{"right", "The padding at the right side.", &PadElem::zero},
        Settable<&PadElem::bottom>{"bottom", "The padding at the bottom side.", &PadElem::zero},
        External<PadElem, Rel>{"x", "A shorthand to set `left` and `right` to the same value.",
                               &PadElem::zero},
        External<PadElem, Rel>{"y", "A shorthand to set `top` and `bottom` to the same value.",
                               &PadElem::zero},
        External<PadElem, Rel>{"rest", "A shorthand to set all four sides to the same value.",
                               &PadElem::zero},
        Required<&PadElem::body>{"body", "The content to pad at the sides."},
    };
  }
  static std::optional<uint8_t> field_id(std::string_view name);
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
};

extern template const ElementRecord& element_record<PadElem>();

}  // namespace orvel::library
