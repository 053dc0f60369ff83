/*
 * Handles the arguments of the scale and rotate elements and the scale amount, which is auto, a
 * ratio or a length. Constructors and set rules first pull out a positional factor or angle by its
 * kind, then the named arguments. A constructor finally expects the body, while a set rule turns
 * just the arguments that were given into style properties.
 */
#include "orvel-library/layout/transform.h"

#include <bit>

#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<MoveElem>();
template const ElementRecord& element_record<ScaleElem>();
template const ElementRecord& element_record<SkewElem>();
template const ElementRecord& element_record<RotateElem>();

HintedResult<SmartScale> cast_scale(const Value& v) {
  if (v.is(ValueKind::Auto)) return SmartScale::auto_();
  // The flag in ScaleQuantity says which half is in use; the other one stays at its default and is
  // ignored by the hash, equality and conversion below.
  if (v.is(ValueKind::Ratio)) return SmartScale::of(ScaleQuantity{false, v.as_ratio(), {}});
  if (v.is(ValueKind::Length)) return SmartScale::of(ScaleQuantity{true, {}, v.as_length()});
  return support::err(cast_mismatch_error(Cast<SmartScale>::describe(), v));
}

Value FieldType<SmartScale>::to_value(const SmartScale& v) {
  if (!v.custom) return Value::auto_();
  return v.custom->is_length ? Value::length(v.custom->length) : Value::ratio(v.custom->ratio);
}

void FieldType<SmartScale>::hash(DynHasher& h, const SmartScale& v) {
  h.write_u64(v.custom ? 1 : 0);
  if (!v.custom) return;
  // The flag is written before the amount, so a ratio and a length with the same number feed
  // different input to the hasher.
  h.write_u64(v.custom->is_length ? 1 : 0);
  if (v.custom->is_length)
    FieldType<Length>::hash(h, v.custom->length);
  else
    h.write_u64(std::bit_cast<uint64_t>(v.custom->ratio.v));
}

bool FieldType<SmartScale>::eq(const SmartScale& a, const SmartScale& b) {
  // If either is auto, they are equal only when both are. Past this line both hold an amount.
  if (!a.custom || !b.custom) return a.custom.has_value() == b.custom.has_value();
  if (a.custom->is_length != b.custom->is_length) return false;
  if (a.custom->is_length) return FieldType<Length>::eq(a.custom->length, b.custom->length);
  return a.custom->ratio.v == b.custom->ratio.v;
}

std::string FieldType<SmartScale>::debug(const SmartScale& v) {
  if (!v.custom) return "Auto";
  std::string out;
  DebugFormatter f(out);
  debug_value(f, to_value(v));
  return (v.custom->is_length ? "Custom(Length(" : "Custom(Ratio(") + out + "))";
}

namespace {

// A positional auto, ratio or length, wherever it stands.
std::optional<SmartScale> find_factor(Args& args) {
  for (size_t i = 0; i < args.items.size(); ++i) {
    if (args.items[i].name || !Cast<SmartScale>::accepts(args.items[i].value)) continue;
    // Cast before the removal, which would shift another argument to this index. The kind was
    // accepted just above, so the result is read without an error check.
    auto s = cast_scale(args.items[i].value);
    args.items.remove(i);
    return *s;
  }
  return std::nullopt;
}

struct ScaleArgs {
  std::optional<SmartScale> x, y;
  std::optional<Alignment> origin;
  std::optional<bool> reflow;
};

SourceResult<ScaleArgs> take_scale_args(Args& args) {
  ScaleArgs a;
  // Taken before the constructor asks for the body, so the factor is no longer among the
  // positional arguments when that happens.
  auto factor = find_factor(args);
  LW_TRY(a.x, args.take_named<SmartScale>("x"));
  LW_TRY(a.y, args.take_named<SmartScale>("y"));
  // The positional factor serves both axes, but a named one wins on its own axis: 50% together
  // with x: 20% gives 20% for x and 50% for y. An explicit x of auto also counts as given.
  if (!a.x) a.x = factor;
  if (!a.y) a.y = factor;
  LW_TRY(a.origin, args.take_named<Alignment>("origin"));
  LW_TRY(a.reflow, args.take_named<bool>("reflow"));
  return a;
}

// Takes the first unnamed angle wherever it stands and removes it, so that it is not left among
// the arguments. Later angles stay in place.
std::optional<Angle> find_angle(Args& args) {
  for (size_t i = 0; i < args.items.size(); ++i) {
    if (args.items[i].name || !args.items[i].value.is(ValueKind::Angle)) continue;
    Angle a = args.items[i].value.as_angle();
    args.items.remove(i);
    return a;
  }
  return std::nullopt;
}

}  // namespace

// These numbers must agree with the field numbers that set passes to make_property, or a style
// would be stored under another field.
std::optional<uint8_t> ScaleElem::field_id(std::string_view name) {
  if (name == "x") return 1;
  if (name == "y") return 2;
  if (name == "origin") return 3;
  if (name == "reflow") return 4;
  if (name == "body") return 5;
  return std::nullopt;
}

SourceResult<Value> ScaleElem::construct(EngineContext&, Args& args) {
  LW_TRY(ScaleArgs a, take_scale_args(args));
  ScaleElem e;
  e.x = a.x;
  e.y = a.y;
  e.origin = a.origin;
  e.reflow = a.reflow;
  LW_TRY(e.body, args.expect<ContentValue>("body"));
  return make_content(std::move(e));
}

SourceResult<Styles> ScaleElem::set(EngineContext&, Args& args) {
  LW_TRY(ScaleArgs a, take_scale_args(args));
  const ElementRecord& rec = element_record<ScaleElem>();
  Styles out;
  // An argument that was not given adds no property, so the settings from outer styles stay in
  // force for it.
  if (a.x) out.push_back(make_property<SmartScale>(rec, 1, *a.x, args.span));
  if (a.y) out.push_back(make_property<SmartScale>(rec, 2, *a.y, args.span));
  if (a.origin) out.push_back(make_property<Alignment>(rec, 3, *a.origin, args.span));
  if (a.reflow) out.push_back(make_property<bool>(rec, 4, *a.reflow, args.span));
  return out;
}

SourceResult<Value> RotateElem::construct(EngineContext&, Args& args) {
  RotateElem e;
  // Without an angle the field stays unset rather than becoming zero, which leaves room for a
  // styled angle.
  e.angle = find_angle(args);
  LW_TRY(e.origin, args.take_named<Alignment>("origin"));
  LW_TRY(e.reflow, args.take_named<bool>("reflow"));
  LW_TRY(e.body, args.expect<ContentValue>("body"));
  return make_content(std::move(e));
}

SourceResult<Styles> RotateElem::set(EngineContext&, Args& args) {
  auto angle = find_angle(args);
  LW_TRY(auto origin, args.take_named<Alignment>("origin"));
  LW_TRY(auto reflow, args.take_named<bool>("reflow"));
  const ElementRecord& rec = element_record<RotateElem>();
  Styles out;
  // Numbering starts at 0 with the angle here, whereas the properties set for scale start at 1.
  if (angle) out.push_back(make_property<Angle>(rec, 0, *angle, args.span));
  if (origin) out.push_back(make_property<Alignment>(rec, 1, *origin, args.span));
  if (reflow) out.push_back(make_property<bool>(rec, 2, *reflow, args.span));
  return out;
}

HintedResult<SmartScale> Cast<SmartScale>::cast(Value v) { return cast_scale(v); }

}  // namespace orvel::library
