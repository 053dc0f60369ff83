// Page margins, bleed and binding: the `Margin` record (four optional sides
// and whether left and right are the inside and outside of a two-sided
// layout), its casts from a length or a dictionary, the margin fold of set
// rules, the conversions back to values and the binding side.
//
// Contract: plain values; casts consume their value and return a complete
// record or the first error in key order (side values, then the
// inside/outside exclusion, then leftover keys).
#pragma once

#include <optional>
#include <string>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/sides.h"
#include "orvel-library/layout/smart.h"

namespace orvel::library {

template <class S>
struct Margin {
  Sides<std::optional<S>> sides;
  // True: left is the inside (binding) side, right the outside; unset says
  // nothing, which the page layout reads as false.
  std::optional<bool> two_sided;
};
using PageMargin = Margin<Smart<Rel>>;  // the `margin` sides: auto or relative
using BleedMargin = Margin<Rel>;

enum class PageBinding : uint8_t { Left, Right };

// Auto, a relative length for all four sides, or a dictionary.
HintedResult<Smart<PageMargin>> cast_margin(Value v);
// A relative length for all four sides, or a dictionary.
HintedResult<BleedMargin> cast_bleed(Value v);
// Auto, or the alignment `left` or `right`.
HintedResult<Smart<PageBinding>> cast_binding(const Value& v);

// Inner over outer: an auto inner stays auto; over an auto outer the inner
// stays; otherwise side by side, with the inner's two-sided flag whatever
// it is.
Smart<PageMargin> fold_margin(Smart<PageMargin> inner, const Smart<PageMargin>& outer);

Value margin_to_value(const Smart<PageMargin>& m);
Value bleed_to_value(const BleedMargin& m);
Value binding_to_value(const Smart<PageBinding>& b);

std::string debug_margin(const PageMargin& m);
std::string debug_bleed(const BleedMargin& m);

template <>
struct Cast<Smart<PageMargin>> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Auto) || Cast<Rel>::accepts(v) || v.is(ValueKind::Dict);
  }
  static HintedResult<Smart<PageMargin>> cast(Value v);
  static CastInfo describe() {
    return CastInfo::of(ValueKind::Relative) + CastInfo::of(ValueKind::Auto) +
           CastInfo::of(ValueKind::Dict);
  }
};
template <>
struct FieldType<Smart<PageMargin>> {
  static Value to_value(const Smart<PageMargin>& v) { return margin_to_value(v); }
  static void hash(DynHasher& h, const Smart<PageMargin>& v);
  static bool eq(const Smart<PageMargin>& a, const Smart<PageMargin>& b);
  static std::string debug(const Smart<PageMargin>& v) {
    return v.custom ? "Custom(" + debug_margin(*v.custom) + ")" : "Auto";
  }
};

template <>
struct Cast<BleedMargin> {
  static bool accepts(const Value& v) { return Cast<Rel>::accepts(v) || v.is(ValueKind::Dict); }
  static HintedResult<BleedMargin> cast(Value v);
  static CastInfo describe() {
    return CastInfo::of(ValueKind::Relative) + CastInfo::of(ValueKind::Dict);
  }
};
template <>
struct FieldType<BleedMargin> {
  static Value to_value(const BleedMargin& v) { return bleed_to_value(v); }
  static void hash(DynHasher& h, const BleedMargin& v);
  static bool eq(const BleedMargin& a, const BleedMargin& b);
  static std::string debug(const BleedMargin& v) { return debug_bleed(v); }
};

template <>
struct Cast<Smart<PageBinding>> {
  static bool accepts(const Value& v);
  static HintedResult<Smart<PageBinding>> cast(Value v);
  static CastInfo describe();
};
template <>
struct FieldType<Smart<PageBinding>> {
  static Value to_value(const Smart<PageBinding>& v) { return binding_to_value(v); }
  static void hash(DynHasher& h, const Smart<PageBinding>& v) {
    h.write_u64(v.custom ? 1 : 0);
    if (v.custom) h.write_u64(static_cast<uint64_t>(*v.custom));
  }
  static bool eq(const Smart<PageBinding>& a, const Smart<PageBinding>& b) {
    return a.custom == b.custom;
  }
  static std::string debug(const Smart<PageBinding>& v) {
    if (!v.custom) return "Auto";
    return *v.custom == PageBinding::Left ? "Custom(Left)" : "Custom(Right)";
  }
};

}  // namespace orvel::library
