/*
 * Casts values to paints and back, and fills in the missing parts of a stroke. Comparing, hashing
 * and printing a paint all go through paint_to_value, so they follow the rules of the general
 * value functions.
 */
#include "orvel-library/layout/paint.h"

#include "orvel-library/foundations/cast.h"
#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/hash.h"

namespace orvel::library {

HintedResult<Paint> cast_paint(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Color:
      return Paint(v.as_color());
    case ValueKind::Gradient:
      return Paint(v.as_gradient());
    case ValueKind::Tiling:
      return Paint(v.as_tiling());
    default:
      return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Color) +
                                                  CastInfo::of(ValueKind::Gradient) +
                                                  CastInfo::of(ValueKind::Tiling),
                                              v));
  }
}

Value paint_to_value(const Paint& p) {
  if (const auto* c = std::get_if<Color>(&p.data())) return Value::color(*c);
  if (const auto* g = std::get_if<Rc<GradientRecord>>(&p.data())) return Value::gradient(*g);
  // Tiling is what remains after the two tests above; std::get throws for any other alternative,
  // so a new kind of paint needs its own test here.
  return Value::tiling(std::get<Rc<TilingRecord>>(p.data()));
}

bool paint_eq(const Paint& a, const Paint& b) {
  if (a.data().index() != b.data().index()) return false;
  return value_equal(paint_to_value(a), paint_to_value(b));
}

void hash_paint_dyn(const Paint& p, DynHasher& h) {
  // The kind goes in first, in line with paint_eq, which treats paints of different kinds as
  // unequal.
  h.write_u64(p.data().index());
  hash_value_dyn(h, paint_to_value(p));
}

std::string debug_paint(const Paint& p) { return debug_string(paint_to_value(p)); }

FixedStroke fix_stroke(StrokeParts stroke, FixedStroke fallback) {
  FixedStroke out;
  out.paint = stroke.paint ? std::move(*stroke.paint) : std::move(fallback.paint);
  out.thickness = stroke.thickness.value_or(fallback.thickness);
  out.cap = stroke.cap.value_or(fallback.cap);
  out.join = stroke.join.value_or(fallback.join);
  out.miter_limit = stroke.miter_limit.value_or(fallback.miter_limit);
  // There are three cases: no dash given takes the fallback's, an explicit `none` leaves
  // `out.dash` empty, and a pattern is resolved to plain numbers. With a thickness of 2, a
  // line-width entry followed by a length of 3 becomes 2, 3.
  if (!stroke.dash) {
    out.dash = std::move(fallback.dash);
  } else if (*stroke.dash) {
    const DashPattern<DashLength>& given = **stroke.dash;
    DashPattern<double> fixed;
    fixed.phase = given.phase;
    fixed.array.reserve(given.array.size());
    // Line-width entries follow the thickness chosen above, a default one too.
    for (const DashLength& d : given.array) fixed.array.push_back(d.line_width ? out.thickness : d.length);
    out.dash = std::move(fixed);
  }
  return out;
}

}  // namespace orvel::library
