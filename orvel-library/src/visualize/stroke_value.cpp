// The language's `stroke`: its dynamic value, field reads, type and
// constructor.
#include <cmath>

#include "loading/named_listed.h"
#include "orvel-library/foundations/debug.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/foundations/value_errors.h"
#include "orvel-library/visualize/arg_readers.h"
#include "orvel-library/visualize/stroke.h"

namespace orvel::library {

std::string StrokeValue::debug() const {
  std::string out;
  DebugFormatter f(out);
  debug_stroke(f, stroke);
  return out;
}

// The cast is unchecked, so a caller must already know that both values have the same dynamic
// type.
bool StrokeValue::eq_same_type(const DynamicValue& other) const {
  return stroke_eq(stroke, static_cast<const StrokeValue&>(other).stroke);
}

const TypeRecord& StrokeValue::type() const { return stroke_type_record(); }

// The type id goes in before the stroke, so that the hash depends on the kind of value as well as
// on its contents.
void StrokeValue::hash(DynHasher& h) const {
  h.write_hash(kTypeId);
  hash_stroke_dyn(stroke, h);
}

Value stroke_into_value(LengthStroke s) {
  return Value::dyn(make_rc<StrokeValue>(std::move(s)));
}

// Reads one property by its name in the language. A property that was left unset comes back as
// auto, not as the default that drawing would use, so a script can tell the two apart.
HintedResult<Value> stroke_field(const LengthStroke& s, std::string_view name) {
  auto or_auto = [](const auto& smart, auto&& to_value) {
    return smart.custom ? to_value(*smart.custom) : Value::auto_();
  };
  if (name == "paint") return or_auto(s.paint, paint_to_value);
  if (name == "thickness") return or_auto(s.thickness, Value::length);
  if (name == "cap") return or_auto(s.cap, line_cap_to_value);
  if (name == "join") return or_auto(s.join, line_join_to_value);
  // The dash has three states: unset reads as auto, set to no pattern reads as none, and a pattern
  // is converted to its value. The outer test in or_auto handles the first, this lambda the other
  // two.
  if (name == "dash")
    return or_auto(s.dash, [](const std::optional<DashPattern<Length>>& d) {
      return d ? dash_pattern_to_value(*d) : Value::none();
    });
  if (name == "miter-limit") return or_auto(s.miter_limit, Value::float_);
  // A name that matches none of the properties above ends as an error that names the stroke type
  // and the field asked for.
  return support::err(hinted(missing_field_error(Type{&stroke_type_record()}, name)));
}

namespace {

// Widens a parameter's accepted types by auto, which leaves the property unset.
CastInfo auto_of(CastInfo c) { return std::move(c) + CastInfo::of(ValueKind::Auto); }

// A NaN miter limit is stored as 0, so that no stroke holds a NaN.
HintedResult<Smart<double>> miter_limit_cast(Value v) {
  LW_TRY(Smart<double> m, cast_auto_float(v));
  // An auto argument has no custom value and passes through unchanged; the test on m.custom keeps
  // it from being dereferenced.
  if (m.custom && std::isnan(*m.custom)) m.custom = 0.0;
  return m;
}

// Backs the `stroke` constructor. It either converts one positional value, such as a length or a
// color, or assembles a stroke from named properties. The names in params() have to agree with
// those that call() takes and stroke_field() reads, since each spells them out separately.
struct StrokeConstruct {
  static constexpr NativeInfo info{
      .name = "stroke",
      .title = "Construct",
      .docs = "Converts a value to a stroke or constructs a stroke with the given\nparameters.",
      .qualified_name = "Stroke::construct"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{
        NamedListed{"paint", "The color or gradient to use for the stroke. Defaults to black.",
                    [] { return auto_of(paint_cast_info()); }},
        NamedListed{"thickness", "The stroke's thickness. Defaults to `{1pt}`.",
                    [] { return auto_of(CastInfo::of(ValueKind::Length)); }},
        NamedListed{"cap", "How the ends of the stroke are rendered. Defaults to `{\"butt\"}`.",
                    [] {
                      return auto_of(CastInfo::value(Value::str(Str("butt")), "") +
                                     CastInfo::value(Value::str(Str("round")), "") +
                                     CastInfo::value(Value::str(Str("square")), ""));
                    }},
        NamedListed{"join", "How sharp turns are rendered. Defaults to `{\"miter\"}`.",
                    [] {
                      return auto_of(CastInfo::value(Value::str(Str("miter")), "") +
                                     CastInfo::value(Value::str(Str("round")), "") +
                                     CastInfo::value(Value::str(Str("bevel")), ""));
                    }},
        NamedListed{"dash", "The dash pattern to use. Defaults to `{none}`.",
                    [] {
                      // None is listed beside auto because "no dash" is a setting of its own,
                      // distinct from leaving the dash unset.
                      return auto_of(dash_pattern_cast_info() + CastInfo::of(ValueKind::None));
                    }},
        NamedListed{"miter-limit",
                    "Number at which protruding sharp bends are rendered with a bevel\n"
                    "instead or a miter join. Defaults to `{4.0}`.",
                    [] { return auto_of(CastInfo::of(ValueKind::Float)); }}};
  }
  static CastInfo returns() { return CastInfo::type(Type{&stroke_type_record()}); }
  static SourceResult<Value> call(Call&, Args& args) {
    // A positional value decides alone; named arguments beside it stay for
    // the call's check of unread arguments.
    if (auto positional = args.take_positional_value()) {
      auto s = cast_stroke(std::move(positional->value));
      // The cast knows nothing of the source, so its error gets the argument's span here.
      if (!s) return support::err(hinted_error_at(positional->span, std::move(s).error()));
      return stroke_into_value(std::move(*s));
    }
    // Each argument is read into a local first. A failed cast returns at once, so the order of
    // these reads decides which error is reported when several arguments are wrong.
    LengthStroke s;
    LW_TRY(auto paint, take_named_with<Smart<Paint>>(args, "paint", cast_auto_paint));
    LW_TRY(auto thickness, take_named_auto_length(args, "thickness"));
    LW_TRY(auto cap, take_named_with<Smart<LineCap>>(args, "cap", cast_auto_line_cap));
    LW_TRY(auto join, take_named_with<Smart<LineJoin>>(args, "join", cast_auto_line_join));
    LW_TRY(auto dash, take_named_with<Smart<std::optional<DashPattern<Length>>>>(
                          args, "dash", [](Value v) { return cast_dash(std::move(v)); }));
    LW_TRY(auto miter, take_named_with<Smart<double>>(args, "miter-limit", miter_limit_cast));
    // Two layers of absence meet here: the outer optional says whether the argument was given, the
    // inner Smart whether it was auto. With `thickness: 2pt` alone, the five other properties keep
    // their default-constructed state; an explicit `cap: auto` is assigned as auto.
    if (paint) s.paint = std::move(*paint);
    if (thickness) s.thickness = *thickness;
    if (cap) s.cap = *cap;
    if (join) s.join = *join;
    if (dash) s.dash = std::move(*dash);
    if (miter) s.miter_limit = *miter;
    return stroke_into_value(std::move(s));
  }
};

// The type record stores this function instead of the constructor's record. That way building the
// type record does not need the constructor's record first, whose returns() refers back to the
// type.
const FunctionRecord* constructor_ptr() { return &native_record<StrokeConstruct>(); }

}  // namespace

const FunctionRecord& stroke_constructor() { return native_record<StrokeConstruct>(); }

// The record is a function-local static: it is built on first use and keeps one address for the
// rest of the run, which matters because Type values are made from that address.
const TypeRecord& stroke_type_record() {
  static const TypeRecord record{
      .name = "stroke",
      .long_name = "stroke",
      .title = "Stroke",
      .docs = "Defines how to draw a line.",
      .constructor = &constructor_ptr,
      .scope = nullptr,
  };
  return record;
}

}  // namespace orvel::library
