/*
 * Gives stroke-valued element fields their debug text and their folding, in which an inner stroke
 * is combined with an outer one instead of replacing it whole. The style lookup starts from the
 * first match on the chain, folds each later match into it and folds the fallback in last.
 */
#include "orvel-library/visualize/stroke_fields.h"

#include "orvel-library/foundations/debug.h"

namespace orvel::library {

std::string FieldType<LengthStroke>::debug(const LengthStroke& s) {
  std::string out;
  DebugFormatter f(out);
  debug_stroke(f, s);
  return out;
}

std::string FieldType<std::optional<LengthStroke>>::debug(const std::optional<LengthStroke>& s) {
  std::string out;
  DebugFormatter f(out);
  debug_optional_stroke(f, s);
  return out;
}

std::optional<LengthStroke> fold_optional_stroke(std::optional<LengthStroke> inner,
                                                 const std::optional<LengthStroke>& outer) {
  // With either side absent there is nothing to fold: an absent inner stays absent even when outer
  // is set.
  if (inner && outer) fold_stroke_into(*inner, *outer);
  return inner;
}

LengthStroke style_get_folded_stroke(const StyleChain& chain, const ElementRecord* element,
                                     uint8_t field, LengthStroke fallback) {
  std::optional<LengthStroke> acc;
  chain.for_each_match(element, field, [&](const PropertyValue& pv) {
    // The cast below is unchecked, so the type id has to be compared before it.
    if (pv.type_id() != TypedProperty<LengthStroke>::id())
      style_value_type_mismatch(*element, field, pv);
    const auto& s = *static_cast<const LengthStroke*>(pv.as_opaque());
    if (acc)
      fold_stroke_into(*acc, s);
    else
      acc.emplace(s);
    return true;
  });
  if (!acc) return fallback;
  fold_stroke_into(*acc, fallback);
  return std::move(*acc);
}

}  // namespace orvel::library
