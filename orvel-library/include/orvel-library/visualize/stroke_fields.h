// Paints and strokes as element fields and style properties: their field
// glue (into a value, hashing, equality, debug text), the fold of optional
// strokes, and the folded read of a stroke field along a style chain.
#pragma once

#include <optional>
#include <string>

#include "orvel-library/foundations/element.h"
#include "orvel-library/visualize/stroke.h"

namespace orvel::library {

template <>
struct FieldType<Paint> {
  static Value to_value(const Paint& p) { return paint_to_value(p); }
  static void hash(DynHasher& h, const Paint& p) { hash_paint_dyn(p, h); }
  static bool eq(const Paint& a, const Paint& b) { return paint_eq(a, b); }
  static std::string debug(const Paint& p) { return debug_paint(p); }
};
template <>
struct FieldType<LengthStroke> {
  static Value to_value(const LengthStroke& s) { return stroke_into_value(s); }
  static void hash(DynHasher& h, const LengthStroke& s) { hash_stroke_dyn(s, h); }
  static bool eq(const LengthStroke& a, const LengthStroke& b) { return stroke_eq(a, b); }
  static std::string debug(const LengthStroke& s);
};
// None (no stroke) or a stroke.
template <>
struct FieldType<std::optional<LengthStroke>> {
  static Value to_value(const std::optional<LengthStroke>& s) {
    return s ? stroke_into_value(*s) : Value::none();
  }
  static void hash(DynHasher& h, const std::optional<LengthStroke>& s) {
    h.write_len(s ? 1 : 0);
    if (s) hash_stroke_dyn(*s, h);
  }
  static bool eq(const std::optional<LengthStroke>& a, const std::optional<LengthStroke>& b) {
    if (!a || !b) return a.has_value() == b.has_value();
    return stroke_eq(*a, *b);
  }
  static std::string debug(const std::optional<LengthStroke>& s);
};

// Two strokes fold part by part; none on either side stays as it is inside
// (an inner none, or an inner stroke over an outer none).
std::optional<LengthStroke> fold_optional_stroke(std::optional<LengthStroke> inner,
                                                 const std::optional<LengthStroke>& outer);

// Every setting of a stroke field along the chain folded innermost over
// outer, then over `fallback`.
LengthStroke style_get_folded_stroke(const StyleChain& chain, const ElementRecord* element,
                                     uint8_t field, LengthStroke fallback);

}  // namespace orvel::library
