/*
 * Implements alignments along one axis or both: inverting, folding, adding, naming, and converting
 * to and from sides and dynamic values. An alignment's kind tells which of its h and v parts
 * count, and most functions branch on it first. Values exposed to the language come from a shared
 * table in alignment_into_value, which the constants, the sum and the `inv` method all go through;
 * alignment_from_value leads back. Several tables are indexed by the enumerators' numeric values,
 * so the order of those enumerators matters.
 */
#include "orvel-library/layout/align.h"

#include <array>

#include "orvel-library/foundations/native.h"

namespace orvel::library {

namespace {

using H = HorizontalAlignment;
using V = VerticalAlignment;

H halign_inv(H h) {
  switch (h) {
    case H::Start:
      return H::End;
    case H::Left:
      return H::Right;
    case H::Center:
      return H::Center;
    case H::Right:
      return H::Left;
    case H::End:
      return H::Start;
  }
  // Reached just for a number outside the enumerators, which is passed back unchanged.
  return h;
}

V valign_inv(V v) {
  switch (v) {
    case V::Top:
      return V::Bottom;
    case V::Horizon:
      return V::Horizon;
    case V::Bottom:
      return V::Top;
  }
  return v;
}

// These four tables are indexed by casting an enumerator to a number, so their order must follow
// the enums. Inserting or moving an enumerator means changing them, and the loops that count to 5
// and 3, along with it.
constexpr std::array<std::string_view, 5> kHNames = {"start", "left", "center", "right", "end"};
constexpr std::array<std::string_view, 3> kVNames = {"top", "horizon", "bottom"};
constexpr std::array<std::string_view, 5> kHDebug = {"Start", "Left", "Center", "Right", "End"};
constexpr std::array<std::string_view, 3> kVDebug = {"Top", "Horizon", "Bottom"};

}  // namespace

// Flips both parts whatever the kind is; the part that the kind rules out is ignored anyway. `left
// + top` becomes `right + bottom`, and `center` stays as it is.
Alignment alignment_inv(Alignment a) {
  return {a.kind, halign_inv(a.h), valign_inv(a.v)};
}

// A 2D alignment belongs to no single axis and gives nullopt.
std::optional<Axis> alignment_axis(Alignment a) {
  switch (a.kind) {
    case Alignment::Kind::H:
      return Axis::X;
    case Alignment::Kind::V:
      return Axis::Y;
    case Alignment::Kind::Both:
      return std::nullopt;
  }
  return std::nullopt;
}

// The inner alignment wins on each axis it sets, and the outer one fills in the axis it lacks.
// Inner `left` with outer `right + top` gives `left + top`; inner `left` with outer `right` stays
// `left`.
Alignment alignment_fold(Alignment inner, const Alignment& outer) {
  switch (inner.kind) {
    case Alignment::Kind::H:
      if (auto v = outer.y()) return Alignment::both(inner.h, *v);
      return inner;
    case Alignment::Kind::V:
      if (auto h = outer.x()) return Alignment::both(*h, inner.v);
      return inner;
    case Alignment::Kind::Both:
      return inner;
  }
  return inner;
}

// Adds two alignments if they lie on different axes. The order of the operands does not matter:
// `top + left` and `left + top` give the same result, with the horizontal part in h. Unlike
// alignment_fold, two values for one axis are an error here, not an override.
HintedResult<Alignment> combine_alignments(Alignment a, Alignment b) {
  using K = Alignment::Kind;
  if (a.kind == K::H && b.kind == K::V) return Alignment::both(a.h, b.v);
  if (a.kind == K::V && b.kind == K::H) return Alignment::both(b.h, a.v);
  if (a.kind == K::H && b.kind == K::H) return support::err(hinted("cannot add two horizontal alignments"));
  if (a.kind == K::V && b.kind == K::V) return support::err(hinted("cannot add two vertical alignments"));
  if (a.kind == K::Both && b.kind == K::Both) return support::err(hinted("cannot add two 2D alignments"));
  // One side is Both; the message names the other one.
  K single = a.kind == K::Both ? b.kind : a.kind;
  if (single == K::H) return support::err(hinted("cannot add a horizontal and a 2D alignment"));
  return support::err(hinted("cannot add a vertical and a 2D alignment"));
}

HintedResult<Value> add_alignments(Alignment a, Alignment b) {
  LW_TRY(Alignment sum, combine_alignments(a, b));
  return alignment_into_value(sum);
}

std::string_view halign_name(HorizontalAlignment h) { return kHNames[static_cast<size_t>(h)]; }
std::string_view valign_name(VerticalAlignment v) { return kVNames[static_cast<size_t>(v)]; }

std::string alignment_repr(Alignment a) {
  switch (a.kind) {
    case Alignment::Kind::H:
      return std::string(halign_name(a.h));
    case Alignment::Kind::V:
      return std::string(valign_name(a.v));
    case Alignment::Kind::Both:
      // Written as a sum with the horizontal part first, whichever order the user added them in.
      return std::string(halign_name(a.h)) + " + " + std::string(valign_name(a.v));
  }
  return {};
}

std::string alignment_debug(Alignment a) {
  std::string h(kHDebug[static_cast<size_t>(a.h)]);
  std::string v(kVDebug[static_cast<size_t>(a.v)]);
  switch (a.kind) {
    case Alignment::Kind::H:
      return "H(" + h + ")";
    case Alignment::Kind::V:
      return "V(" + v + ")";
    case Alignment::Kind::Both:
      return "Both(" + h + ", " + v + ")";
  }
  return {};
}

// Only four alignments name a side. `start` and `end` give nullopt, as do `center`, `horizon` and
// all 2D alignments, since the comparison includes the kind.
std::optional<Side> alignment_to_side(Alignment a) {
  if (a == Alignment::horizontal(H::Left)) return Side::Left;
  if (a == Alignment::vertical(V::Top)) return Side::Top;
  if (a == Alignment::horizontal(H::Right)) return Side::Right;
  if (a == Alignment::vertical(V::Bottom)) return Side::Bottom;
  return std::nullopt;
}

// The inverse of alignment_to_side: converting a side to an alignment and back gives the same
// side.
Alignment side_to_alignment(Side s) {
  switch (s) {
    case Side::Left:
      return Alignment::horizontal(H::Left);
    case Side::Top:
      return Alignment::vertical(V::Top);
    case Side::Right:
      return Alignment::horizontal(H::Right);
    case Side::Bottom:
      return Alignment::vertical(V::Bottom);
  }
  return Alignment::horizontal(H::Left);
}

const TypeRecord& AlignmentValue::type() const { return alignment_type_record(); }

// Just the parts that the kind uses are hashed, so a leftover value in the unused part cannot make
// two equal alignments hash apart. The kind comes first to tell a lone h from a lone v with the
// same number.
void AlignmentValue::hash(DynHasher& h) const {
  h.write_hash(kTypeId);
  h.write_u8(static_cast<uint8_t>(align.kind));
  if (align.kind != Alignment::Kind::V) h.write_u8(static_cast<uint8_t>(align.h));
  if (align.kind != Alignment::Kind::H) h.write_u8(static_cast<uint8_t>(align.v));
}

// Hands out one shared object per distinct alignment, so no call after the first allocates an
// AlignmentValue.
Value alignment_into_value(Alignment a) {
  // Slots 0-4 hold H, 5-7 V and 8-22 Both (horizontal-major).
  static const std::array<Rc<DynamicValue>, 23> kShared = [] {
    std::array<Rc<DynamicValue>, 23> out;
    for (size_t h = 0; h < 5; ++h) out[h] = make_rc<AlignmentValue>(Alignment::horizontal(H(h)));
    for (size_t v = 0; v < 3; ++v) out[5 + v] = make_rc<AlignmentValue>(Alignment::vertical(V(v)));
    for (size_t h = 0; h < 5; ++h)
      for (size_t v = 0; v < 3; ++v)
        out[8 + 3 * h + v] = make_rc<AlignmentValue>(Alignment::both(H(h), V(v)));
    return out;
  }();
  size_t h = static_cast<size_t>(a.h), v = static_cast<size_t>(a.v);
  switch (a.kind) {
    case Alignment::Kind::H:
      return Value::dyn(kShared[h]);
    case Alignment::Kind::V:
      return Value::dyn(kShared[5 + v]);
    case Alignment::Kind::Both:
      // For `center + horizon`, h is 2 and v is 1, which gives slot 8 + 6 + 1 = 15. The last pair,
      // `end + bottom`, gives 8 + 12 + 2 = 22, the end of the table.
      return Value::dyn(kShared[8 + 3 * h + v]);
  }
  return Value::dyn(kShared[h]);
}

std::optional<Alignment> alignment_from_value(const Value& v) {
  if (const auto* a = dyn_cast<AlignmentValue>(v)) return a->align;
  return std::nullopt;
}

HintedResult<Alignment> Cast<Alignment>::cast(Value v) {
  if (auto a = alignment_from_value(v)) return *a;
  return support::err(cast_mismatch_error(describe(), v));
}

// Goes through Alignment first, so a value of another type gets the usual mismatch error, while an
// alignment that is not a side gets its own message.
HintedResult<Side> Cast<Side>::cast(Value v) {
  LW_TRY(Alignment a, Cast<Alignment>::cast(std::move(v)));
  if (auto side = alignment_to_side(a)) return *side;
  return support::err(hinted("cannot convert this alignment to a side"));
}

namespace {

struct AlignmentAxis {
  static constexpr NativeInfo info{
      .name = "axis",
      .title = "Axis",
      .docs = "The axis this alignment belongs to: `\"horizontal\"` or `\"vertical\"`, or `none` "
              "for a 2D alignment.",
      .qualified_name = "Alignment::axis",
      .source_file = "layout/align",
  };
  static auto params() { return std::tuple{Self<Alignment>()}; }
  static CastInfo returns() {
    return CastInfo::value(Value::str("horizontal"), "") +
           CastInfo::value(Value::str("vertical"), "") + CastInfo::of(ValueKind::None);
  }
  static SourceResult<Value> call(Call&, Alignment self) {
    // The axis name comes from axis_name, so it has to match the two strings listed in returns.
    if (auto axis = alignment_axis(self)) return Value::str(Str(axis_name(*axis)));
    return Value::none();
  }
};

struct AlignmentInv {
  static constexpr NativeInfo info{
      .name = "inv",
      .title = "Inverse",
      .docs = "The inverse alignment: `start` and `end`, `left` and `right`, `top` and `bottom` "
              "trade places; `center` and `horizon` stay.",
      .qualified_name = "Alignment::inv",
      .source_file = "layout/align",
  };
  static auto params() { return std::tuple{Self<Alignment>()}; }
  static CastInfo returns() { return Cast<Alignment>::describe(); }
  static SourceResult<Value> call(Call&, Alignment self) {
    return alignment_into_value(alignment_inv(self));
  }
};

// Built once and never freed, so the pointer stays valid. The constants go in beside the methods,
// which makes `alignment.left` resolve through the type.
const Scope* alignment_type_scope() {
  static const Scope* scope = [] {
    auto* s = new Scope();
    define_alignment_constants(*s);
    define_native(*s, "axis", native_record<AlignmentAxis>());
    define_native(*s, "inv", native_record<AlignmentInv>());
    return s;
  }();
  return scope;
}

}  // namespace

// Takes the scope as a parameter so that the same names can be defined in other scopes too. Each
// constant is the shared object for that alignment.
void define_alignment_constants(Scope& scope) {
  for (size_t h = 0; h < 5; ++h)
    define_constant(scope, kHNames[h], alignment_into_value(Alignment::horizontal(H(h))));
  for (size_t v = 0; v < 3; ++v)
    define_constant(scope, kVNames[v], alignment_into_value(Alignment::vertical(V(v))));
}

const TypeRecord& alignment_type_record() {
  static const TypeRecord record = {
      "alignment", "alignment", "Alignment",
      "Where to align something along an axis: `start`, `left`, `center`, `right` and `end` "
      "horizontally, `top`, `horizon` and `bottom` vertically; a horizontal and a vertical "
      "alignment add up to a 2D alignment such as `center + horizon`.",
      nullptr, &alignment_type_scope};
  return record;
}

}  // namespace orvel::library
