/*
 * Implements the storage and value operations of Paint, a tagged union of a colour, a shared
 * gradient and a shared tiling. Equality of shared paints, hashing, repr and debug output go
 * through the generic Value code by way of paint_to_value.
 */
#include "orvel-library/visualize/paint.h"

#include <memory>

#include "orvel-library/foundations/cast.h"
#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/repr.h"

namespace orvel::library {

// Builds the member in raw storage, so `kind_` must already be set to gradient or tiling and no
// shared member may be alive there. Whatever is not a gradient is taken for a tiling.
void Paint::copy_shared(const Paint& o) {
  if (kind_ == kGradient)
    new (&gradient_) Rc<GradientRecord>(o.gradient_);
  else
    new (&tiling_) Rc<TilingRecord>(o.tiling_);
}

// Leaves `o` with its kind and a moved-from pointer that still has to be destroyed.
void Paint::move_shared(Paint& o) noexcept {
  if (kind_ == kGradient)
    new (&gradient_) Rc<GradientRecord>(std::move(o.gradient_));
  else
    new (&tiling_) Rc<TilingRecord>(std::move(o.tiling_));
}

// Leaves `kind_` as it is; the storage must be refilled or the kind changed before the next use.
void Paint::drop_shared() noexcept {
  if (kind_ == kGradient)
    std::destroy_at(&gradient_);
  else
    std::destroy_at(&tiling_);
}

CastInfo paint_cast_info() {
  return CastInfo::of(ValueKind::Color) + CastInfo::of(ValueKind::Gradient) +
         CastInfo::of(ValueKind::Tiling);
}

HintedResult<Paint> cast_paint(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Color:
      return Paint(v.as_color());
    case ValueKind::Gradient:
      return Paint(v.as_gradient());
    case ValueKind::Tiling:
      return Paint(v.as_tiling());
    default:
      return support::err(cast_mismatch_error(paint_cast_info(), v));
  }
}

Value paint_to_value(const Paint& p) {
  if (const Color* c = p.color()) return Value::color(*c);
  if (const auto* g = p.gradient()) return Value::gradient(*g);
  return Value::tiling(*p.tiling());
}

bool paint_eq(const Paint& a, const Paint& b) {
  if (a.kind() != b.kind()) return false;
  // The kinds are known to match here, so `b.color()` is not null.
  if (const Color* c = a.color()) return color_eq(*c, *b.color());
  // The value model compares shared records by identity first, then by parts.
  return value_equal(paint_to_value(a), paint_to_value(b));
}

void hash_paint_dyn(const Paint& p, DynHasher& h) {
  h.write_u64(p.kind());
  hash_value_dyn(h, paint_to_value(p));
}

std::string paint_repr(const Paint& p) { return std::string(repr_value(paint_to_value(p)).view()); }

void debug_paint(DebugFormatter& f, const Paint& p) { debug_value(f, paint_to_value(p)); }

std::string debug_paint(const Paint& p) { return debug_string(paint_to_value(p)); }

}  // namespace orvel::library
