/*
 * Reads named arguments and turns script values into lengths, angles, directions and pairs of
 * axes. A pair passes through pair_items, which insists on an array of two, and then each item is
 * converted on its own, x before y. The field functions go the other way, from axes or an angle to
 * a value or debug text.
 */
#include "orvel-library/visualize/arg_readers.h"

#include "orvel-library/foundations/debug.h"
#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/visualize/color_debug.h"
#include "orvel-library/visualize/stroke.h"

namespace orvel::library {

SourceResult<std::optional<Smart<Length>>> take_named_auto_length(Args& args,
                                                                 std::string_view name) {
  return take_named_with<Smart<Length>>(args, name, [](Value v) { return cast_auto_length(v); });
}

// The inner optional is empty for an explicit none; the outer one belongs to the reading of the
// argument itself.
SourceResult<std::optional<std::optional<Str>>> take_named_optional_str(Args& args,
                                                                       std::string_view name) {
  return take_named_with<std::optional<Str>>(
      args, name, [](Value v) -> HintedResult<std::optional<Str>> {
        if (v.is(ValueKind::None)) return std::optional<Str>();
        // Checked before the cast so that the mismatch error names none beside string as accepted
        // input.
        if (!v.is(ValueKind::Str) && !v.is(ValueKind::Symbol))
          return support::err(cast_mismatch_error(
              CastInfo::of(ValueKind::Str) + CastInfo::of(ValueKind::None), v));
        LW_TRY(Str s, cast_value_to_str(std::move(v)));
        return std::optional<Str>(std::move(s));
      });
}

SourceResult<std::optional<Angle>> take_named_angle(Args& args, std::string_view name) {
  return args.take_named<Angle>(name);
}

SourceResult<std::optional<Dir>> take_named_dir(Args& args) { return args.take_named<Dir>("dir"); }

namespace {

// The two items of a pair array, moved out when nobody else holds them.
HintedResult<std::pair<Value, Value>> pair_items(Value v) {
  if (!v.is(ValueKind::Array))
    return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Array), v));
  const EcoVec<Value>& items = v.as_array();
  // An empty array or one of three items fails here too; a single value is not spread over both
  // axes.
  if (items.size() != 2)
    return support::err(hinted(Str("array must contain exactly two items"),
                               Str("the first item determines the value for the X axis and the "
                                   "second item the value for the Y axis")));
  return std::pair<Value, Value>(items[0], items[1]);
}

// A plain ratio gets an empty length part and a plain length an empty ratio part, so 50% reads as
// 50% + 0pt.
HintedResult<Rel> rel_of(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Relative:
      return v.as_relative();
    case ValueKind::Ratio:
      return Rel{{}, v.as_ratio()};
    case ValueKind::Length:
      return Rel{v.as_length(), {}};
    default:
      return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Relative), v));
  }
}

// Stricter than rel_of: a ratio or a relative length is refused.
HintedResult<Length> length_of(const Value& v) {
  if (!v.is(ValueKind::Length))
    return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Length), v));
  return v.as_length();
}

}  // namespace

// When both items are wrong, the error is about x, since y is not looked at.
HintedResult<Axes<Length>> length_axes_from_array(Value v) {
  LW_TRY(auto items, pair_items(std::move(v)));
  LW_TRY(Length x, length_of(items.first));
  LW_TRY(Length y, length_of(items.second));
  return Axes<Length>{x, y};
}

HintedResult<Axes<Rel>> axes_from_array(Value v) {
  LW_TRY(auto items, pair_items(std::move(v)));
  LW_TRY(Rel x, rel_of(items.first));
  LW_TRY(Rel y, rel_of(items.second));
  return Axes<Rel>{x, y};
}

// Gives the array form that axes_from_array reads back, x first. Both items are relative values,
// even where one part is zero.
Value FieldType<Axes<Rel>>::to_value(const Axes<Rel>& a) {
  EcoVec<Value> items;
  items.push_back(Value::relative(a.x));
  items.push_back(Value::relative(a.y));
  return Value::array(std::move(items));
}

// The formatter writes into out, so out is returned only after finish has closed the tuple.
std::string FieldType<Axes<Rel>>::debug(const Axes<Rel>& a) {
  std::string out;
  DebugFormatter f(out);
  DebugBuilder::tuple(f, "Axes")
      .item([&](DebugFormatter& g) { debug_rel_length(g, a.x); })
      .item([&](DebugFormatter& g) { debug_rel_length(g, a.y); })
      .finish();
  return out;
}

std::string FieldType<Angle>::debug(Angle a) {
  std::string out;
  DebugFormatter f(out);
  debug_angle_deg(f, a);
  return out;
}

HintedResult<Axes<Rel>> Cast<Axes<Rel>>::cast(Value v) { return axes_from_array(std::move(v)); }

}  // namespace orvel::library
