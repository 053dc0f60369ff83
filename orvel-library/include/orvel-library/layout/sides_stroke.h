// Per-side strokes: the border of a block, box or highlight, edge by edge.
// Each edge is unset (inherits), none (no line, stops inheritance) or a
// stroke whose own parts may still be unset; set rules fold edge by edge
// and, within an edge, part by part (`fold_stroke`).
//
// Contract: plain values that own their strokes (a gradient or tiling paint
// is shared by reference); casts consume the value they are given and
// return a complete record or an error.
#pragma once

#include <optional>
#include <string>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/sides.h"
#include "orvel-library/visualize/stroke.h"

namespace orvel::library {

// One edge: unset, none, or a stroke.
struct SideStroke {
  std::optional<std::optional<LengthStroke>> v;

  static SideStroke none() { return {std::optional<LengthStroke>()}; }
  static SideStroke of(LengthStroke s) { return {std::optional<LengthStroke>(std::move(s))}; }
  bool is_set() const { return v.has_value(); }
  bool is_none() const { return v && !*v; }
  const LengthStroke* stroke() const { return v && *v ? &**v : nullptr; }
  // Unset equals only unset, none only none, strokes by stroke_eq.
  friend bool operator==(const SideStroke& a, const SideStroke& b);
};
using SidesStroke = Sides<SideStroke>;

// An empty dictionary gives four unset edges; a dictionary with an edge key
// ("left", "top", "right", "bottom", "x", "y", "rest") is read edge by edge;
// otherwise one optional stroke for all four edges; other values fail
// naming length, color, gradient, tiling, dictionary, stroke, none.
HintedResult<SidesStroke> cast_sides_stroke(Value v);

// Inner over outer: an unset inner takes the outer; a none on either side
// keeps the inner; two strokes merge part by part.
SideStroke fold_sides_stroke(SideStroke inner, const SideStroke& outer);
SidesStroke fold_sides_stroke(SidesStroke inner, const SidesStroke& outer);
// The same in place, copying only the parts `inner` takes.
void fold_sides_stroke_into(SidesStroke& inner, const SidesStroke& outer);

// The chain's properties of the field folded innermost over outer, then
// over `fallback`; `fallback` unchanged when nothing matches.
SidesStroke style_get_folded_sides_stroke(const StyleChain& chain, const ElementRecord& element,
                                          uint8_t field, const SidesStroke& fallback);

// One value (none or the stroke) when the edges are uniform and set, else a
// dictionary of the set edges keyed "left", "top", "right", "bottom".
Value sides_stroke_to_value(const SidesStroke& s);
bool sides_stroke_eq(const SidesStroke& a, const SidesStroke& b);
bool sides_stroke_is_uniform(const SidesStroke& s);
// Per edge: set flag, stroke flag, then the stroke's parts.
void hash_sides_stroke(DynHasher& h, const SidesStroke& s);
std::string debug_sides_stroke(const SidesStroke& s);

// The kinds an optional stroke accepts, for mismatch errors.
CastInfo optional_stroke_cast_info();

template <>
struct Cast<SidesStroke> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::None) || Cast<LengthStroke>::accepts(v);
  }
  static HintedResult<SidesStroke> cast(Value v) { return cast_sides_stroke(std::move(v)); }
  static CastInfo describe() { return optional_stroke_cast_info(); }
};
template <>
struct FieldType<SidesStroke> {
  static Value to_value(const SidesStroke& v) { return sides_stroke_to_value(v); }
  static void hash(DynHasher& h, const SidesStroke& v) { hash_sides_stroke(h, v); }
  static bool eq(const SidesStroke& a, const SidesStroke& b) { return sides_stroke_eq(a, b); }
  static std::string debug(const SidesStroke& v) { return debug_sides_stroke(v); }
};

}  // namespace orvel::library
