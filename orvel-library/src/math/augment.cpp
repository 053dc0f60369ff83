/*
 * Reads a script value into an optional Augment, which holds hline and vline offset lists and a
 * stroke that may be auto, and turns it back into a value. cast_augment handles the outer shape
 * and hands each list to cast_augment_offsets, so a failure in either stops the whole cast.
 * fold_augment then fills in an inner setting from an outer one. Equality, hashing and debug
 * output treat the offsets as ordered lists and keep an auto stroke distinct from a custom one.
 */
#include "orvel-library/math/augment.h"

#include "orvel-library/visualize/stroke_fields.h"

namespace orvel::library::math {

namespace {

void hash_offsets(DynHasher& h, const AugmentOffsets& offsets) {
  // The length goes first so that two lists hashed in a row stay distinct: hline [1] with an empty
  // vline feeds different data from an empty hline with vline [1].
  h.write_len(offsets.size());
  for (int64_t o : offsets) h.write_u64(static_cast<uint64_t>(o));
}

std::string debug_offsets(const AugmentOffsets& offsets) {
  std::string out = "AugmentOffsets([";
  for (size_t i = 0; i < offsets.size(); ++i) {
    if (i) out += ", ";
    out += std::to_string(offsets[i]);
  }
  return out + "])";
}

}  // namespace

bool operator==(const AugmentOffsets& a, const AugmentOffsets& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

bool augment_eq(const Augment& a, const Augment& b) {
  if (!(a.hline == b.hline) || !(a.vline == b.vline)) return false;
  // Once either stroke is auto, the two are equal only if both are; past this point both optionals
  // can be dereferenced.
  if (!a.stroke.custom || !b.stroke.custom)
    return a.stroke.custom.has_value() == b.stroke.custom.has_value();
  return stroke_eq(*a.stroke.custom, *b.stroke.custom);
}

HintedResult<AugmentOffsets> cast_augment_offsets(Value v) {
  // A bare integer is shorthand for a one-element list, so 2 and (2,) give the same offsets.
  if (v.is(ValueKind::Int)) return AugmentOffsets{v.as_int()};
  if (v.is(ValueKind::Array)) {
    AugmentOffsets out;
    for (const Value& item : v.as_array()) {
      if (!item.is(ValueKind::Int))
        return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Int), item));
      out.push_back(item.as_int());
    }
    return out;
  }
  return support::err(
      cast_mismatch_error(CastInfo::of(ValueKind::Int) + CastInfo::of(ValueKind::Array), v));
}

HintedResult<std::optional<Augment>> cast_augment(Value v) {
  if (v.is(ValueKind::None)) return std::optional<Augment>();
  // A lone integer becomes a single vline offset, with no hline and an auto stroke.
  if (v.is(ValueKind::Int)) return std::optional<Augment>(Augment{{}, {v.as_int()}, {}});
  if (v.is(ValueKind::Dict)) {
    const OrderedMap<Value>& map = v.as_dict()->map;
    Augment a;
    if (const Value* hline = map.find("hline")) {
      LW_TRY(a.hline, cast_augment_offsets(*hline));
    }
    if (const Value* vline = map.find("vline")) {
      LW_TRY(a.vline, cast_augment_offsets(*vline));
    }
    if (const Value* stroke = map.find("stroke")) {
      LW_TRY(LengthStroke s, cast_stroke(*stroke));
      a.stroke = Smart<LengthStroke>::of(std::move(s));
    }
    return std::optional<Augment>(std::move(a));
  }
  return support::err(cast_mismatch_error(Cast<std::optional<Augment>>::describe(), v));
}

SourceResult<std::optional<std::optional<Augment>>> take_named_augment(Args& args) {
  return args.take_named<std::optional<Augment>>("augment");
}

Value augment_offsets_to_value(const AugmentOffsets& offsets) {
  EcoVec<Value> items;
  items.reserve(offsets.size());
  for (int64_t o : offsets) items.push_back(Value::integer(o));
  return Value::array(std::move(items));
}

Value augment_to_value(const Augment& a) {
  // Undoes the integer shorthand: vline [2] with nothing else set comes back as 2, even if it was
  // written as a dictionary. Other combinations become a dictionary with all three keys.
  if (a.stroke.is_auto() && a.hline.empty() && a.vline.size() == 1)
    return Value::integer(a.vline[0]);
  OrderedMap<Value> map;
  map.insert(Str("hline"), augment_offsets_to_value(a.hline));
  map.insert(Str("vline"), augment_offsets_to_value(a.vline));
  map.insert(Str("stroke"),
             a.stroke.custom ? stroke_into_value(*a.stroke.custom) : Value::auto_());
  return make_dict(std::move(map));
}

void fold_augment(std::optional<Augment>& inner, const std::optional<Augment>& outer) {
  // An inner none stays none, and without an outer value there is nothing to inherit. The offsets
  // are not merged: the inner lists stand even when empty, and only the stroke is folded.
  if (!inner || !outer) return;
  if (!inner->stroke.custom)
    inner->stroke = outer->stroke;
  else if (outer->stroke.custom)
    fold_stroke_into(*inner->stroke.custom, *outer->stroke.custom);
}

}  // namespace orvel::library::math

namespace orvel::library {

void FieldType<std::optional<math::Augment>>::hash(DynHasher& h,
                                                   const std::optional<math::Augment>& a) {
  h.write_u8(a ? 1 : 0);
  if (!a) return;
  math::hash_offsets(h, a->hline);
  math::hash_offsets(h, a->vline);
  h.write_u8(a->stroke.custom ? 1 : 0);
  if (a->stroke.custom) hash_stroke_dyn(*a->stroke.custom, h);
}

std::string FieldType<std::optional<math::Augment>>::debug(const std::optional<math::Augment>& a) {
  if (!a) return "None";
  std::string out = "Augment { hline: ";
  out += math::debug_offsets(a->hline);
  out += ", vline: ";
  out += math::debug_offsets(a->vline);
  out += ", stroke: ";
  out += a->stroke.custom ? "Custom(" + FieldType<LengthStroke>::debug(*a->stroke.custom) + ")"
                          : std::string("Auto");
  return out + " }";
}

}  // namespace orvel::library
