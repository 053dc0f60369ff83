/*
 * Handles the stroke of shapes that take a single one, which is auto, none or an actual stroke.
 * Auto is an empty `custom`, and none is a `custom` holding an empty optional, hence the double
 * dereference where strokes are folded. Casting, folding, style lookup, hashing and comparison
 * each treat the three states separately or hand the inner optional on.
 */
#include "orvel-library/visualize/shape_stroke.h"

#include "orvel-library/layout/sides_stroke.h"
#include "orvel-library/visualize/stroke_fields.h"

namespace orvel::library {

CastInfo Cast<ShapeStroke>::describe() {
  return optional_stroke_cast_info() + CastInfo::of(ValueKind::Auto);
}

HintedResult<ShapeStroke> cast_shape_stroke(Value v) {
  if (v.is(ValueKind::Auto)) return ShapeStroke::auto_();
  if (!Cast<std::optional<LengthStroke>>::accepts(v))
    return support::err(cast_mismatch_error(Cast<ShapeStroke>::describe(), v));
  LW_TRY(auto stroke, cast_optional_stroke(std::move(v)));
  return ShapeStroke::of(std::move(stroke));
}

SourceResult<std::optional<ShapeStroke>> take_named_shape_stroke(Args& args) {
  return args.take_named<ShapeStroke>("stroke");
}

ShapeStroke fold_shape_stroke(ShapeStroke inner, const ShapeStroke& outer) {
  // Only two actual strokes are merged; with auto or none on either level the inner value stays
  // whole.
  if (inner.is_auto() || outer.is_auto()) return inner;
  if (inner.is_none() || outer.is_none()) return inner;
  **inner.custom = fold_stroke(std::move(**inner.custom), **outer.custom);
  return inner;
}

namespace shape_stroke_detail {

// Used level by level from the inside outwards, with the result passed in again as `inner`. The
// first auto or none that is not a default closes the value, so a stroke beyond it no longer adds
// its parts.
ShapeStroke fold_outside_in(ShapeStroke inner, const ShapeStroke& outer) {
  if (outer.fold_state & fold_state::kDefault) return inner;
  if (inner.fold_state & fold_state::kClosed) return inner;
  if (inner.is_auto() || inner.is_none() || outer.is_auto() || outer.is_none()) {
    inner.fold_state |= fold_state::kClosed;
    return inner;
  }
  **inner.custom = fold_stroke(std::move(**inner.custom), **outer.custom);
  return inner;
}

// Marked as default so that fold_outside_in passes over it without closing.
ShapeStroke default_auto() {
  ShapeStroke s;
  s.fold_state = fold_state::kDefault;
  return s;
}

}  // namespace shape_stroke_detail

ShapeStroke style_get_folded_shape_stroke(const StyleChain& chain, const ElementRecord& element,
                                          uint8_t field, ShapeStroke fallback) {
  // Stays empty until the first match, which is then the innermost value; later matches are folded
  // in as outer ones.
  std::optional<ShapeStroke> acc;
  chain.for_each_match(&element, field, [&](const PropertyValue& pv) {
    // The stored pointer is untyped, so the type id has to be checked before the cast below.
    if (pv.type_id() != TypedProperty<ShapeStroke>::id())
      style_value_type_mismatch(element, field, pv);
    const auto& v = *static_cast<const ShapeStroke*>(pv.as_opaque());
    acc = acc ? fold_shape_stroke(std::move(*acc), v) : v;
    return true;
  });
  // The fallback acts as the outermost level, or is the result itself when nothing matched.
  return acc ? fold_shape_stroke(std::move(*acc), fallback) : fallback;
}

std::string debug_smart_shape_stroke(const ShapeStroke& s) {
  if (s.is_auto()) return "Auto";
  return "Custom(" + FieldType<std::optional<LengthStroke>>::debug(*s.custom) + ")";
}

Value FieldType<ShapeStroke>::to_value(const ShapeStroke& s) {
  if (s.is_auto()) return Value::auto_();
  return FieldType<std::optional<LengthStroke>>::to_value(*s.custom);
}

void FieldType<ShapeStroke>::hash(DynHasher& h, const ShapeStroke& s) {
  // Auto writes 0, none writes 1 then 0, and a stroke writes 1, 1 and its own hash, which keeps
  // the three apart.
  h.write_u8(s.is_auto() ? 0 : 1);
  if (s.is_auto()) return;
  h.write_u8(*s.custom ? 1 : 0);
  if (*s.custom) hash_stroke_dyn(**s.custom, h);
}

bool FieldType<ShapeStroke>::eq(const ShapeStroke& a, const ShapeStroke& b) {
  if (a.is_auto() || b.is_auto()) return a.is_auto() == b.is_auto();
  return FieldType<std::optional<LengthStroke>>::eq(*a.custom, *b.custom);
}

HintedResult<ShapeStroke> Cast<ShapeStroke>::cast(Value v) {
  return cast_shape_stroke(std::move(v));
}

}  // namespace orvel::library
