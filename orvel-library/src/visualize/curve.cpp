/*
 * Connects the curve element and its components to the script value system. Casts turn script
 * values into close modes, control points and components, and matching functions convert back,
 * hash, compare and print them. A component keeps its content together with a kind found from the
 * element record, and later code switches on that kind to reach the typed fields. Settings such as
 * `relative` and `mode` are resolved against the style chain at the moment they are asked for.
 */
#include "orvel-library/visualize/curve.h"

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/visualize/internal_names.h"

namespace orvel::library {

// Explicit instantiations place the record definitions in this translation unit.
// cast_curve_component identifies elements by the addresses of these records, so there must be one
// record for each element type.
template const ElementRecord& element_record<CurveMove>();
template const ElementRecord& element_record<CurveLine>();
template const ElementRecord& element_record<CurveQuad>();
template const ElementRecord& element_record<CurveCubic>();
template const ElementRecord& element_record<CurveClose>();
template const ElementRecord& element_record<CurveElem>();

// ---- Close mode ----

CastInfo Cast<CloseMode>::describe() {
  return CastInfo::value(Value::str(Str("smooth")),
                         "Closes the curve with a smooth segment that takes into account the "
                         "control point opposite the start point.") +
         CastInfo::value(Value::str(Str("straight")), "Closes the curve with a straight line.");
}

// The match is exact, including case. Other strings and other kinds of value share one mismatch
// error, built from describe().
HintedResult<CloseMode> Cast<CloseMode>::cast(Value v) {
  if (v.is(ValueKind::Str)) {
    if (v.as_str().view() == "smooth") return CloseMode::Smooth;
    if (v.as_str().view() == "straight") return CloseMode::Straight;
  }
  return support::err(cast_mismatch_error(describe(), v));
}

// Gives the same spellings that the cast accepts, so a mode survives a round trip through a script
// value.
Value FieldType<CloseMode>::to_value(CloseMode m) {
  return Value::str(Str(m == CloseMode::Smooth ? "smooth" : "straight"));
}

SourceResult<std::optional<CloseMode>> take_named_close_mode(Args& args) {
  return args.take_named<CloseMode>("mode");
}

// ---- Control points ----

namespace {

// Shared by the quadratic and cubic casts. The kinds argument affects nothing but the error text,
// which lets each wrapper type describe its own accepted values. An array must convert to a point,
// and a failure of that conversion is passed on as it is.
HintedResult<ControlPoint> cast_control_point(Value v, const CastInfo& kinds) {
  if (v.is(ValueKind::Auto)) return ControlPoint{ControlPoint::Kind::Auto, {}};
  if (v.is(ValueKind::None)) return ControlPoint{ControlPoint::Kind::None, {}};
  if (!v.is(ValueKind::Array)) return support::err(cast_mismatch_error(kinds, v));
  LW_TRY(Axes<Rel> p, axes_from_array(std::move(v)));
  return ControlPoint{ControlPoint::Kind::Point, p};
}

}  // namespace

HintedResult<QuadControl> Cast<QuadControl>::cast(Value v) {
  LW_TRY(ControlPoint c, cast_control_point(std::move(v), describe()));
  return QuadControl{c};
}

HintedResult<CubicStartControl> Cast<CubicStartControl>::cast(Value v) {
  LW_TRY(ControlPoint c, cast_control_point(std::move(v), describe()));
  return CubicStartControl{c};
}

// Undoes cast_control_point: auto and none come back as themselves, a point as the value form of
// its axes.
Value control_point_to_value(const ControlPoint& c) {
  switch (c.kind) {
    case ControlPoint::Kind::Auto:
      return Value::auto_();
    case ControlPoint::Kind::None:
      return Value::none();
    case ControlPoint::Kind::Point:
      break;
  }
  return FieldType<Axes<Rel>>::to_value(c.point);
}

// The point is hashed only when the kind uses it. control_point_eq ignores it under the same
// condition, so equal control points hash alike.
void hash_control_point(DynHasher& h, const ControlPoint& c) {
  h.write_u8(static_cast<uint8_t>(c.kind));
  if (c.kind == ControlPoint::Kind::Point) FieldType<Axes<Rel>>::hash(h, c.point);
}

bool control_point_eq(const ControlPoint& a, const ControlPoint& b) {
  if (a.kind != b.kind) return false;
  return a.kind != ControlPoint::Kind::Point || FieldType<Axes<Rel>>::eq(a.point, b.point);
}

// Prints nested wrappers, so none reads `Custom(None)` and a point reads `Custom(Some(...))`,
// which keeps both apart from `Auto`.
std::string debug_control_point(const ControlPoint& c) {
  switch (c.kind) {
    case ControlPoint::Kind::Auto:
      return "Auto";
    case ControlPoint::Kind::None:
      return "Custom(None)";
    case ControlPoint::Kind::Point:
      break;
  }
  return "Custom(Some(" + FieldType<Axes<Rel>>::debug(c.point) + "))";
}

SourceResult<Axes<Rel>> take_positional_point(Args& args, std::string_view name) {
  return args.expect<Axes<Rel>>(name);
}

// ---- Components ----

std::string_view curve_component_kind_name(CurveComponent::Kind k) {
  // Indexed by the enumerator's value, so the order here must follow CurveComponent::Kind.
  static constexpr std::string_view kNames[] = {"Move", "Line", "Quad", "Cubic", "Close"};
  return kNames[static_cast<size_t>(k)];
}

// Accepts whatever ContentValue accepts, converts it to content, and then decides by the element
// record. Content made by some other element passes the first test and fails with the second
// error, so the two messages tell a wrong type from a wrong element.
HintedResult<CurveComponent> cast_curve_component(Value v) {
  if (!Cast<ContentValue>::accepts(v))
    return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Content), v));
  LW_TRY(Value content, value_to_content(std::move(v)));
  const ElementRecord* rec = content.as_content().elem;
  using K = CurveComponent::Kind;
  K kind;
  if (rec == &element_record<CurveMove>()) {
    kind = K::Move;
  } else if (rec == &element_record<CurveLine>()) {
    kind = K::Line;
  } else if (rec == &element_record<CurveQuad>()) {
    kind = K::Quad;
  } else if (rec == &element_record<CurveCubic>()) {
    kind = K::Cubic;
  } else if (rec == &element_record<CurveClose>()) {
    kind = K::Close;
  } else {
    return support::err(hinted(Str("expecting a curve element")));
  }
  // The kind is stored beside the content so that users can switch on it and call as<...>() with
  // the matching type. The two must agree.
  return CurveComponent{kind, ContentValue{std::move(content)}};
}

void FieldType<CurveComponent>::hash(DynHasher& h, const CurveComponent& c) {
  h.write_u8(static_cast<uint8_t>(c.kind));
  FieldType<ContentValue>::hash(h, c.content);
}

// Comparing the kinds first avoids a content comparison when they differ.
bool FieldType<CurveComponent>::eq(const CurveComponent& a, const CurveComponent& b) {
  return a.kind == b.kind && FieldType<ContentValue>::eq(a.content, b.content);
}

std::string FieldType<CurveComponent>::debug(const CurveComponent& c) {
  std::string out(curve_component_kind_name(c.kind));
  out += "(";
  out += FieldType<ContentValue>::debug(c.content);
  out += ")";
  return out;
}

// Makes the component elements reachable as members of the curve function. Built once and kept for
// the life of the program, so the returned pointer stays valid.
const Scope* CurveElem::scope() {
  static const Scope* scope = [] {
    auto* s = new Scope;
    auto def = [&](std::string_view name, const ElementRecord& rec) {
      scope_define_value(*s, Str(name), Value::func_element(&rec));
    };
    def("move", element_record<CurveMove>());
    def("line", element_record<CurveLine>());
    def("quad", element_record<CurveQuad>());
    def("cubic", element_record<CurveCubic>());
    def("close", element_record<CurveClose>());
    return s;
  }();
  return scope;
}

std::string CurveCubic::debug(const ContentHeader& c) {
  return debug_with_internal_names<CurveCubic>(c);
}
std::string CurveElem::debug(const ContentHeader& c) {
  return debug_with_internal_names<CurveElem>(c);
}

// The kind picks the element type whose `relative` field is read; a value missing on the element
// is looked up in the styles. Closing has no such field and reports false.
bool curve_component_relative(const CurveComponent& c, const StyleChain& chain) {
  using K = CurveComponent::Kind;
  switch (c.kind) {
    case K::Move:
      return *field_get_or_style<&CurveMove::relative>(c.as<CurveMove>(), chain);
    case K::Line:
      return *field_get_or_style<&CurveLine::relative>(c.as<CurveLine>(), chain);
    case K::Quad:
      return *field_get_or_style<&CurveQuad::relative>(c.as<CurveQuad>(), chain);
    case K::Cubic:
      return *field_get_or_style<&CurveCubic::relative>(c.as<CurveCubic>(), chain);
    case K::Close:
      break;
  }
  return false;
}

// Resolves the mode the same way, from the element first and then from the styles.
CloseMode curve_close_mode(const CurveClose& c, const StyleChain& chain) {
  return *field_get_or_style<&CurveClose::mode>(c, chain);
}

HintedResult<CurveComponent> Cast<CurveComponent>::cast(Value v) {
  return cast_curve_component(std::move(v));
}

}  // namespace orvel::library
