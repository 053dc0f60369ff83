/*
 * Converts values to the line's optional points and reads its stroke from the styles.
 */
#include "orvel-library/visualize/line.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<LineElem>();

// None is a valid value and gives an empty point; an array must convert to two axes, and other
// kinds are a mismatch error.
HintedResult<OptionalPoint> cast_point(Value v) {
  if (v.is(ValueKind::None)) return OptionalPoint{};
  if (!v.is(ValueKind::Array))
    return support::err(cast_mismatch_error(Cast<OptionalPoint>::describe(), v));
  LW_TRY(Axes<Rel> p, axes_from_array(std::move(v)));
  return OptionalPoint{p};
}

LengthStroke line_stroke_in(const StyleChain& chain) {
  // The fallback when no style sets a stroke.
  static const LengthStroke kUnset;
  return style_get_folded_stroke(chain, &element_record<LineElem>(),
                                 field_index<LineElem>("stroke"), kUnset);
}

HintedResult<OptionalPoint> Cast<OptionalPoint>::cast(Value v) { return cast_point(std::move(v)); }

}  // namespace orvel::library
