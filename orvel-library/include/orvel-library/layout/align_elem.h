// The align element: an alignment and the content it aligns. The same
// alignment property serves `align(center)[...]` and `set align(center)`;
// the layouts read the alignment in force through `style_get_alignment`,
// which every alignment-typed field of any element shares.
#pragma once

#include <optional>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/property_types.h"

namespace orvel::library {

class AlignElem : public ContentHeader {
 public:
  std::optional<Alignment> alignment;
  ContentValue body;

  static constexpr ElementInfo info{"align", "Align", "Aligns content horizontally and vertically.",
                                    "AlignElem", "layout/align"};
  static Alignment default_alignment() {
    return Alignment::both(HorizontalAlignment::Start, VerticalAlignment::Top);
  }
  static auto fields() {
    return FieldList{
        PositionalSettable<&AlignElem::alignment>{
            "alignment", "The alignment along both axes.", &AlignElem::default_alignment,
            fold_with<&alignment_fold>},
        Required<&AlignElem::body>{"body", "The content to align."},
    };
  }
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
};

extern template const ElementRecord& element_record<AlignElem>();

// The first positional argument that is an alignment, removed wherever it
// stands; the other arguments keep their order.
std::optional<Alignment> args_find_alignment(Args& args);

// The vertical part of an alignment that has only one; otherwise "expected
// `top`, `horizon`, or `bottom`, found <repr>".
HintedResult<VerticalAlignment> valign_from_alignment(Alignment a);

// The innermost alignment of the field along the chain; a one-axis value
// takes its other axis from the outer ones and finally from `fallback`.
// No property at all gives `fallback`.
Alignment style_get_alignment(const StyleChain& chain, const ElementRecord& element,
                              uint8_t field, Alignment fallback);

}  // namespace orvel::library
