/*
 * Supplies a divider's default look as style properties for the block and line elements, without
 * reading the divider or the style chain.
 */
#include "orvel-library/model/divider.h"

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/visualize/line.h"

namespace orvel::library {

template const ElementRecord& element_record<DividerElem>();

Styles DividerElem::show_styles(const ContentRef&, const StyleChain&) {
  const ElementRecord& block = element_record<BlockElem>();
  // The second number of Length is in em, so at a 10pt font size this is 20pt of space on each
  // side.
  const auto two_em = Smart<Spacing>::of(Spacing::of_rel(Rel{Length{0, 2}, {}}));
  // Only the thickness: paint, cap, join, dash and miter limit stay
  // unset so that they are inherited.
  LengthStroke stroke;
  // At 10pt text this gives a 0.5pt line.
  stroke.thickness = Smart<Length>::of(Length{0, 0.05});
  Styles out;
  out.push_back(make_property(block, field_index<BlockElem>("above"), two_em, kDetachedSpan));
  out.push_back(make_property(block, field_index<BlockElem>("below"), two_em, kDetachedSpan));
  // A zero length plus a ratio of 1 makes the line span the full available width.
  out.push_back(make_property(element_record<LineElem>(), field_index<LineElem>("length"),
                              Rel{Length{}, Ratio{1}}, kDetachedSpan));
  out.push_back(make_property(element_record<LineElem>(), field_index<LineElem>("stroke"),
                              std::move(stroke), kDetachedSpan));
  return out;
}

}  // namespace orvel::library
