/*
 * Implements the rectangle, square, ellipse and circle elements through shared templates.
 * Arguments are read into an element, which becomes either content or a set of styles;
 * resolve_shape later combines an element with its style chain into one ResolvedShape. The file
 * also holds the conversions and folding of strokes given per side, and builds the rectangle and
 * ellipse outlines.
 */
#include "orvel-library/visualize/shape.h"

#include <iterator>
#include <type_traits>

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/layout/readers.h"
#include "orvel-library/visualize/arg_readers.h"

namespace orvel::library {

template const ElementRecord& element_record<RectElem>();
template const ElementRecord& element_record<SquareElem>();
template const ElementRecord& element_record<EllipseElem>();
template const ElementRecord& element_record<CircleElem>();

// ---- The rectangle's stroke ----

CastInfo Cast<SmartSidesStroke>::describe() {
  return optional_stroke_cast_info() + CastInfo::of(ValueKind::Auto);
}

// Auto is handled first because the cast for sides does not cover it here; the error names auto
// among the accepted kinds.
HintedResult<SmartSidesStroke> cast_auto_sides_stroke(Value v) {
  if (v.is(ValueKind::Auto)) return SmartSidesStroke::auto_();
  if (!Cast<SidesStroke>::accepts(v))
    return support::err(cast_mismatch_error(Cast<SmartSidesStroke>::describe(), v));
  LW_TRY(SidesStroke sides, cast_sides_stroke(std::move(v)));
  return SmartSidesStroke::of(std::move(sides));
}

SourceResult<std::optional<SmartSidesStroke>> take_named_auto_sides_stroke(Args& args) {
  return args.take_named<SmartSidesStroke>("stroke");
}

// Folds side by side only when both values are custom. If either is auto, the inner one is kept
// whole.
SmartSidesStroke fold_auto_sides_stroke(SmartSidesStroke inner, const SmartSidesStroke& outer) {
  if (inner.is_auto() || outer.is_auto()) return inner;
  *inner.custom = fold_sides_stroke(std::move(*inner.custom), *outer.custom);
  return inner;
}

Value FieldType<SmartSidesStroke>::to_value(const SmartSidesStroke& s) {
  return s.custom ? sides_stroke_to_value(*s.custom) : Value::auto_();
}

void FieldType<SmartSidesStroke>::hash(DynHasher& h, const SmartSidesStroke& s) {
  // The leading tag keeps auto apart from a custom stroke in the hash.
  h.write_u8(s.custom ? 1 : 0);
  if (s.custom) hash_sides_stroke(h, *s.custom);
}

bool FieldType<SmartSidesStroke>::eq(const SmartSidesStroke& a, const SmartSidesStroke& b) {
  // If at least one is auto, they are equal only when both are.
  if (!a.custom || !b.custom) return a.custom.has_value() == b.custom.has_value();
  return sides_stroke_eq(*a.custom, *b.custom);
}

std::string FieldType<SmartSidesStroke>::debug(const SmartSidesStroke& s) {
  return s.custom ? "Custom(" + debug_sides_stroke(*s.custom) + ")" : "Auto";
}

// ---- Defaults ----

namespace shape_detail {

// An auto marked as the built-in default, which lets fold_sides tell it from an auto that was set
// explicitly.
SmartSidesStroke default_auto_sides() {
  SmartSidesStroke s;
  s.fold_state = fold_state::kDefault;
  return s;
}

// Folds one level further out into `inner`, for callers that go from the inside outwards.
// `fold_state` travels with the value and remembers what is finished, so the result of one call
// must be passed as `inner` to the next.
SmartSidesStroke fold_sides(SmartSidesStroke inner, const SmartSidesStroke& outer) {
  using namespace fold_state;
  // A default contributes nothing and does not close the value either.
  if ((outer.fold_state & kDefault) || (inner.fold_state & kClosed)) return inner;
  if (inner.is_auto() || outer.is_auto()) {
    // An explicit auto on either level has no sides to fold, and it hides all levels beyond it.
    inner.fold_state |= kClosed;
    return inner;
  }
  // Both arrays must list the sides in the same order, since the index also selects the closing
  // bit.
  SideStroke* in[] = {&inner.custom->left, &inner.custom->top, &inner.custom->right,
                      &inner.custom->bottom};
  const SideStroke* out[] = {&outer.custom->left, &outer.custom->top, &outer.custom->right,
                             &outer.custom->bottom};
  for (size_t i = 0; i < 4; ++i) {
    // Left, top, right and bottom use bits 2, 4, 8 and 16, so the other flags in `fold_state` must
    // stay clear of these.
    const uint8_t side_closed = static_cast<uint8_t>(2u << i);
    // Example: the inner left side is red, the next level says none and the one after says 2pt.
    // The none closes the left side, so the 2pt is skipped while the other sides go on folding.
    if (inner.fold_state & side_closed) continue;
    // A none further out hides everything beyond it on this side; so does
    // a none already taken.
    if (in[i]->is_none() || out[i]->is_none()) inner.fold_state |= side_closed;
    *in[i] = fold_sides_stroke(std::move(*in[i]), *out[i]);
  }
  return inner;
}

// Returns a reference to a static, so callers may keep it.
const OptionalPaint& no_fill() {
  static const OptionalPaint kNone;
  return kNone;
}
const OptionalContent& no_body() {
  static const OptionalContent kNone;
  return kNone;
}
SidesRel default_inset() { return SidesRel::splat(OptRel{Rel{Length::pt(5), {}}}); }

}  // namespace shape_detail

// ---- Construction ----

namespace {

// Decided by the type of the stroke field. Shapes that pass have strokes per side and a corner
// radius; the others have a single stroke.
template <class E>
constexpr bool kHasSides = std::is_same_v<decltype(E::stroke), std::optional<SmartSidesStroke>>;

Length twice(Length r) { return {nan_to_zero(r.abs + r.abs), nan_to_zero(r.em + r.em)}; }

// The arguments of construct and set in taking order; the shorthands fill
// `width` and `height` and leave those arguments for the caller's check.
template <class E>
SourceResult<E> take_shape_args(Args& args) {
  // Fields start unset, and an argument that is not given leaves its field that way.
  E e;
  std::optional<Smart<Length>> shorthand;
  if constexpr (std::is_same_v<E, SquareElem>) {
    LW_TRY(shorthand, take_named_auto_length(args, "size"));
  } else if constexpr (std::is_same_v<E, CircleElem>) {
    LW_TRY(shorthand, take_named_auto_length(args, "radius"));
    // A radius is stored as the full width, so 5pt becomes 10pt.
    if (shorthand && shorthand->custom) shorthand->custom = twice(*shorthand->custom);
  }
  // An auto shorthand counts as given: it sets both dimensions to auto instead of leaving them
  // unset.
  if (shorthand) {
    if (shorthand->custom) {
      e.width = Smart<Rel>::of(Rel{*shorthand->custom, {}});
      e.height = Sizing::of_rel(Rel{*shorthand->custom, {}});
    } else {
      e.width = Smart<Rel>::auto_();
      e.height = Sizing::auto_();
    }
  } else {
    LW_TRY(e.width, take_named_auto_rel_length(args, "width"));
    LW_TRY(e.height, take_named_sizing(args, "height"));
  }
  LW_TRY(e.fill, take_named_fill(args));
  if constexpr (kHasSides<E>) {
    LW_TRY(e.stroke, take_named_auto_sides_stroke(args));
    LW_TRY(e.radius, take_named_corners_rel(args));
  } else {
    LW_TRY(e.stroke, take_named_shape_stroke(args));
  }
  LW_TRY(e.inset, take_named_sides_rel(args, "inset"));
  LW_TRY(e.outset, take_named_sides_rel(args, "outset"));
  LW_TRY(e.body, find_positional_body(args));
  return e;
}

template <class E>
SourceResult<Value> construct_shape(Args& args) {
  LW_TRY(E e, take_shape_args<E>(args));
  return make_content(std::move(e));
}

template <class E>
SourceResult<Styles> set_shape(Args& args) {
  // Reads the arguments just as construct_shape does, but the element is only a carrier: its
  // fields are turned into styles.
  LW_TRY(E e, take_shape_args<E>(args));
  Styles out;
  element_detail::push_filled<E>(out, e, args.span,
                                 std::make_index_sequence<element_detail::kFieldCount<E>>{});
  return out;
}

// The generic lookup, without the shorthand in field 0.
template <class E>
std::optional<uint8_t> stored_field_id(std::string_view name) {
  auto id = element_detail::field_id<E>(name);
  // An unknown name compares unequal to 0 and is returned as nothing below. The shorthand must
  // stay field 0 for this to hide the right one.
  if (id == 0) return std::nullopt;
  return id;
}

// Takes each field from the element or, failing that, from the styles. Only one of `sides_stroke`
// and `shape_stroke` is filled, depending on the shape; the other keeps its initial value.
template <class E>
ResolvedShape resolve(const E& e, const StyleChain& chain) {
  ResolvedShape r;
  r.width = *field_get_or_style<&E::width>(e, chain);
  r.height = *field_get_or_style<&E::height>(e, chain);
  r.fill = *field_get_or_style<&E::fill>(e, chain);
  if constexpr (kHasSides<E>) {
    r.sides_stroke = *field_get_or_style<&E::stroke>(e, chain);
    r.radius = *field_get_or_style<&E::radius>(e, chain);
  } else {
    r.shape_stroke = *field_get_or_style<&E::stroke>(e, chain);
  }
  r.inset = *field_get_or_style<&E::inset>(e, chain);
  r.outset = *field_get_or_style<&E::outset>(e, chain);
  r.body = *field_get_or_style<&E::body>(e, chain);
  return r;
}

}  // namespace

SourceResult<Value> RectElem::construct(EngineContext&, Args& args) {
  return construct_shape<RectElem>(args);
}
SourceResult<Styles> RectElem::set(EngineContext&, Args& args) { return set_shape<RectElem>(args); }
SourceResult<Value> SquareElem::construct(EngineContext&, Args& args) {
  return construct_shape<SquareElem>(args);
}
SourceResult<Styles> SquareElem::set(EngineContext&, Args& args) {
  return set_shape<SquareElem>(args);
}
std::optional<uint8_t> SquareElem::field_id(std::string_view name) {
  return stored_field_id<SquareElem>(name);
}
SourceResult<Value> EllipseElem::construct(EngineContext&, Args& args) {
  return construct_shape<EllipseElem>(args);
}
SourceResult<Styles> EllipseElem::set(EngineContext&, Args& args) {
  return set_shape<EllipseElem>(args);
}
SourceResult<Value> CircleElem::construct(EngineContext&, Args& args) {
  return construct_shape<CircleElem>(args);
}
SourceResult<Styles> CircleElem::set(EngineContext&, Args& args) {
  return set_shape<CircleElem>(args);
}
std::optional<uint8_t> CircleElem::field_id(std::string_view name) {
  return stored_field_id<CircleElem>(name);
}

ResolvedShape resolve_shape(const RectElem& e, const StyleChain& chain) {
  return resolve(e, chain);
}
ResolvedShape resolve_shape(const SquareElem& e, const StyleChain& chain) {
  return resolve(e, chain);
}
ResolvedShape resolve_shape(const EllipseElem& e, const StyleChain& chain) {
  return resolve(e, chain);
}
ResolvedShape resolve_shape(const CircleElem& e, const StyleChain& chain) {
  return resolve(e, chain);
}

// ---- Outlines ----

// The items are made in place and copied into the list in one step: a
// push per item costs more than the arithmetic.
Curve curve_rect(Size size) {
  using K = CurveItem::Kind;
  // Runs from the origin along x first: size 10 by 20 visits (0, 0), (10, 0), (10, 20), (0, 20)
  // and closes.
  const CurveItem items[5] = {{K::Move, {{0, 0}}},
                              {K::Line, {{size.x, 0}}},
                              {K::Line, {{size.x, size.y}}},
                              {K::Line, {{0, size.y}}},
                              {K::Close, {}}};
  Curve c;
  c.items.assign(std::begin(items), std::end(items));
  return c;
}

// Four cubics inside the box from the origin to `size`, starting at the middle of the left edge
// and passing the middle of the top, right and bottom edges. The last one ends on the start point,
// so there is no close item.
Curve curve_ellipse(Size size) {
  using K = CurveItem::Kind;
  // The rounder 4/3·(√2 − 1) is not used: outlines must match the ones
  // documents were made with.
  constexpr double kKappa = 0.551784;
  auto z = [](double x) { return nan_to_zero(x); };
  const double rx = z(size.x * 0.5), ry = z(size.y * 0.5);
  // Distance of the control points from the edge middles. For 100 by 50, rx is 50 and kx is
  // 27.5892, ry is 25 and ky is 13.7946, so the first cubic goes from (0, 25) by (0, 11.2054) and
  // (22.4108, 0) to (50, 0).
  const double kx = z(kKappa * rx), ky = z(kKappa * ry);
  // Also turns the NaN of `rx - rx` for an infinite radius into 0.
  auto p = [&](double x, double y) { return Point{z(x), z(y)}; };
  auto cubic = [&](Point c1, Point c2, Point end) { return CurveItem{K::Cubic, {c1, c2, end}}; };
  const CurveItem items[5] = {
      {K::Move, {p(rx - rx, ry)}},
      cubic(p(rx - rx, ry - ky), p(rx - kx, ry - ry), p(rx, ry - ry)),
      cubic(p(rx + kx, ry - ry), p(rx + rx, ry - ky), p(rx + rx, ry)),
      cubic(p(rx + rx, ry + ky), p(rx + kx, ry + ry), p(rx, ry + ry)),
      cubic(p(rx - kx, ry + ry), p(rx - rx, ry + ky), p(rx - rx, ry)),
  };
  Curve c;
  c.items.assign(std::begin(items), std::end(items));
  return c;
}

}  // namespace orvel::library
