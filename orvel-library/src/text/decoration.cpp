/*
 * Casts, folds, compares, hashes and prints a decoration's stroke, which is either automatic or an
 * explicit stroke. Values enter through the casts, deco_stroke_in combines the matching styles
 * with fold_deco_stroke, and deco_stroke_to_value turns the result back into a value. The inner
 * stroke may be read only once is_auto has been ruled out.
 */
#include "orvel-library/text/decoration.h"

#include "orvel-library/foundations/debug.h"

namespace orvel::library {

CastInfo deco_stroke_cast_info() { return stroke_cast_info() + CastInfo::of(ValueKind::Auto); }

HintedResult<DecoStroke> cast_deco_stroke(Value v) {
  if (v.is(ValueKind::Auto)) return DecoStroke{};
  if (!Cast<LengthStroke>::accepts(v))
    return support::err(cast_mismatch_error(deco_stroke_cast_info(), v));
  LW_TRY(LengthStroke s, cast_stroke(std::move(v)));
  return DecoStroke{std::move(s)};
}

DecoStroke fold_deco_stroke(DecoStroke inner, const DecoStroke& outer) {
  // An automatic inner value hides any outer stroke, and an explicit one has nothing to inherit
  // from an automatic outer.
  if (inner.is_auto() || outer.is_auto()) return inner;
  fold_stroke_into(*inner.stroke, *outer.stroke);
  return inner;
}

DecoStroke deco_stroke_in(const StyleChain& chain, const ElementRecord& element,
                          DecoStroke fallback) {
  std::optional<DecoStroke> acc;
  chain.for_each_match(&element, 0, [&](const PropertyValue& pv) {
    if (pv.type_id() != TypedProperty<DecoStroke>::id())
      style_value_type_mismatch(element, 0, pv);
    const DecoStroke& outer = *static_cast<const DecoStroke*>(pv.as_opaque());
    // The first match is taken as it is; later ones are outer values that only fill in behind it.
    acc = acc ? fold_deco_stroke(std::move(*acc), outer) : outer;
    // Once automatic, no outer value can change the result.
    return !acc->is_auto();
  });
  if (!acc) return fallback;
  // The fallback folds in last, as the outermost value.
  return fold_deco_stroke(std::move(*acc), fallback);
}

bool deco_stroke_eq(const DecoStroke& a, const DecoStroke& b) {
  // Two automatic strokes are equal, and an automatic one never equals an explicit one.
  if (a.is_auto() || b.is_auto()) return a.is_auto() == b.is_auto();
  return stroke_eq(*a.stroke, *b.stroke);
}

std::string debug_deco_stroke(const DecoStroke& s) {
  if (s.is_auto()) return "Auto";
  std::string out;
  DebugFormatter f(out);
  f.write("Custom(");
  debug_stroke(f, *s.stroke);
  f.write(")");
  return out;
}

Value deco_stroke_to_value(const DecoStroke& s) {
  return s.is_auto() ? Value::auto_() : stroke_into_value(*s.stroke);
}

void hash_deco_stroke(DynHasher& h, const DecoStroke& s) {
  // The leading byte keeps the two cases apart in the hash.
  h.write_u8(s.is_auto() ? 0 : 1);
  if (!s.is_auto()) hash_stroke_dyn(*s.stroke, h);
}

HintedResult<DecoOffset> Cast<DecoOffset>::cast(Value v) {
  if (v.is(ValueKind::Auto)) return DecoOffset{};
  if (!v.is(ValueKind::Length)) return support::err(cast_mismatch_error(describe(), v));
  return DecoOffset{v.as_length()};
}

HintedResult<DecoStroke> Cast<DecoStroke>::cast(Value v) { return cast_deco_stroke(std::move(v)); }

}  // namespace orvel::library
