#include "orvel-library/text/decoration.h"

#include <bit>
#include <cmath>

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/placeholder.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/text/dict_take.h"

namespace orvel::library {

namespace {

constexpr std::string_view kCapNames[] = {"butt", "round", "square"};
constexpr std::string_view kJoinNames[] = {"miter", "round", "bevel"};

CastInfo names_info(std::span<const std::string_view> names) {
  std::vector<CastInfo> members;
  for (std::string_view n : names) members.push_back(CastInfo::value(Value::str(Str(n)), ""));
  return CastInfo::union_of(std::move(members));
}

template <class E>
HintedResult<E> cast_named(const Value& v, std::span<const std::string_view> names) {
  if (v.is(ValueKind::Str))
    for (size_t i = 0; i < names.size(); ++i)
      if (v.as_str() == names[i]) return static_cast<E>(i);
  return support::err(cast_mismatch_error(names_info(names), v));
}

// The dictionary form: every key optional, none other allowed.
HintedResult<StrokeParts> stroke_parts_from_dict(Value dict) {
  StrokeParts out;
  if (auto paint = dict_take(dict, "paint")) {
    LW_TRY(Paint p, cast_paint(*paint));
    out.paint = std::move(p);
  }
  if (auto thickness = dict_take(dict, "thickness")) {
    LW_TRY(Length l, Cast<Length>::cast(std::move(*thickness)));
    out.thickness = l.abs;
  }
  if (auto cap = dict_take(dict, "cap")) {
    LW_TRY(out.cap, cast_named<LineCap>(*cap, kCapNames));
  }
  if (auto join = dict_take(dict, "join")) {
    LW_TRY(out.join, cast_named<LineJoin>(*join, kJoinNames));
  }
  if (auto dash = dict_take(dict, "dash")) {
    if (!dash->is(ValueKind::None))
      return support::err(cast_mismatch_error(CastInfo::of(ValueKind::None), *dash));
    out.dash = std::optional<DashPattern<DashLength>>();
  }
  if (auto limit = dict_take(dict, "miter-limit")) {
    LW_TRY(double m, Cast<double>::cast(std::move(*limit)));
    out.miter_limit = std::isnan(m) ? 0.0 : m;
  }
  auto finished = dict_finish(dict, {"paint", "thickness", "cap", "join", "dash", "miter-limit"});
  if (!finished) return support::err(hinted(std::move(finished).error()));
  return out;
}

template <class T>
void take_unset(std::optional<T>& inner, const std::optional<T>& outer) {
  if (!inner) inner = outer;
}

std::string debug_length(double abs) { return FieldType<Length>::debug(Length{abs, 0}); }

}  // namespace

CastInfo deco_stroke_cast_info() {
  return CastInfo::of(ValueKind::Length) + CastInfo::of(ValueKind::Color) +
         CastInfo::of(ValueKind::Gradient) + CastInfo::of(ValueKind::Tiling) +
         CastInfo::of(ValueKind::Dict) + CastInfo::type(Type{&placeholder_type<"stroke">()}) +
         CastInfo::of(ValueKind::Auto);
}

HintedResult<DecoStroke> cast_deco_stroke(Value v) {
  StrokeParts parts;
  switch (v.kind()) {
    case ValueKind::Auto:
      return DecoStroke{};
    case ValueKind::Length:
      // The stand-in stroke holds absolute thicknesses only.
      parts.thickness = v.as_length().abs;
      break;
    case ValueKind::Color:
    case ValueKind::Gradient:
    case ValueKind::Tiling: {
      LW_TRY(Paint p, cast_paint(v));
      parts.paint = std::move(p);
      break;
    }
    case ValueKind::Dict: {
      LW_TRY(parts, stroke_parts_from_dict(std::move(v)));
      break;
    }
    default:
      return support::err(cast_mismatch_error(deco_stroke_cast_info(), v));
  }
  return DecoStroke{std::move(parts)};
}

DecoStroke fold_deco_stroke(DecoStroke inner, DecoStroke outer) {
  if (inner.is_auto() || outer.is_auto()) return inner;
  StrokeParts& in = *inner.stroke;
  const StrokeParts& out = *outer.stroke;
  take_unset(in.paint, out.paint);
  take_unset(in.thickness, out.thickness);
  take_unset(in.cap, out.cap);
  take_unset(in.join, out.join);
  take_unset(in.dash, out.dash);
  take_unset(in.miter_limit, out.miter_limit);
  return inner;
}

DecoStroke deco_stroke_in(const StyleChain& chain, const ElementRecord& element,
                          DecoStroke fallback) {
  std::optional<DecoStroke> acc;
  chain.for_each_match(&element, 0, [&](const PropertyValue& pv) {
    if (pv.type_id() != TypedProperty<DecoStroke>::id())
      style_value_type_mismatch(element, 0, pv);
    const DecoStroke& outer = *static_cast<const DecoStroke*>(pv.as_opaque());
    acc = acc ? fold_deco_stroke(std::move(*acc), outer) : outer;
    // Once automatic, no outer value can change the result.
    return !acc->is_auto();
  });
  if (!acc) return fallback;
  return fold_deco_stroke(std::move(*acc), std::move(fallback));
}

bool deco_stroke_eq(const DecoStroke& a, const DecoStroke& b) {
  if (a.is_auto() || b.is_auto()) return a.is_auto() == b.is_auto();
  const StrokeParts& x = *a.stroke;
  const StrokeParts& y = *b.stroke;
  if (x.paint.has_value() != y.paint.has_value()) return false;
  if (x.paint && !paint_eq(*x.paint, *y.paint)) return false;
  if (x.dash.has_value() != y.dash.has_value()) return false;
  // Only "no dash" exists in the stand-in's dictionary form.
  if (x.dash && x.dash->has_value() != y.dash->has_value()) return false;
  return x.thickness == y.thickness && x.cap == y.cap && x.join == y.join &&
         x.miter_limit == y.miter_limit;
}

std::string debug_deco_stroke(const DecoStroke& s) {
  if (s.is_auto()) return "Auto";
  const StrokeParts& p = *s.stroke;
  auto part = [](const auto& v, auto show) { return v ? std::string(show(*v)) : "Auto"; };
  std::string out = "Custom(Stroke { paint: ";
  out += part(p.paint, [](const Paint& x) { return debug_paint(x); });
  out += ", thickness: " + part(p.thickness, debug_length);
  out += ", cap: " + part(p.cap, [](LineCap c) { return kCapNames[static_cast<size_t>(c)]; });
  out += ", join: " + part(p.join, [](LineJoin j) { return kJoinNames[static_cast<size_t>(j)]; });
  out += ", dash: " + part(p.dash, [](const auto& d) { return d ? "Some(..)" : "None"; });
  out += ", miter_limit: " + part(p.miter_limit, [](double m) { return std::to_string(m); });
  return out + " })";
}

Value deco_stroke_to_value(const DecoStroke& s) {
  if (s.is_auto()) return Value::auto_();
  const StrokeParts& p = *s.stroke;
  OrderedMap<Value> map;
  if (p.paint) map.insert(Str("paint"), paint_to_value(*p.paint));
  if (p.thickness) map.insert(Str("thickness"), Value::length(Length{*p.thickness, 0}));
  if (p.cap) map.insert(Str("cap"), Value::str(Str(kCapNames[static_cast<size_t>(*p.cap)])));
  if (p.join) map.insert(Str("join"), Value::str(Str(kJoinNames[static_cast<size_t>(*p.join)])));
  if (p.dash) map.insert(Str("dash"), Value());
  if (p.miter_limit) map.insert(Str("miter-limit"), Value::float_(*p.miter_limit));
  return make_dict(std::move(map));
}

void hash_deco_stroke(DynHasher& h, const DecoStroke& s) {
  h.write_u8(s.is_auto() ? 0 : 1);
  if (s.is_auto()) return;
  const StrokeParts& p = *s.stroke;
  h.write_u8(p.paint ? 1 : 0);
  if (p.paint) hash_paint_dyn(*p.paint, h);
  h.write_u8(p.thickness ? 1 : 0);
  if (p.thickness) h.write_u64(std::bit_cast<uint64_t>(*p.thickness));
  h.write_u8(p.cap ? static_cast<uint8_t>(*p.cap) + 1 : 0);
  h.write_u8(p.join ? static_cast<uint8_t>(*p.join) + 1 : 0);
  h.write_u8(p.dash ? (*p.dash ? 2 : 1) : 0);
  h.write_u8(p.miter_limit ? 1 : 0);
  if (p.miter_limit) h.write_u64(std::bit_cast<uint64_t>(*p.miter_limit));
}

HintedResult<DecoOffset> Cast<DecoOffset>::cast(Value v) {
  if (v.is(ValueKind::Auto)) return DecoOffset{};
  if (!v.is(ValueKind::Length)) return support::err(cast_mismatch_error(describe(), v));
  return DecoOffset{v.as_length()};
}

}  // namespace orvel::library
