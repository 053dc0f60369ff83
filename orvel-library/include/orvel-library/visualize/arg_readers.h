// Argument readers that constructors and set rules all over the library
// share: named readers that take every argument of one name (the last one
// wins, the first failing cast ends the read), the required list of
// content children, and two-item arrays read as an axis pair.
//
// Contract: the readers remove what they read from the argument list and
// leave the rest for the caller's final check of unread arguments; their
// errors are placed at the argument's value. A name that does not occur
// reads as absent and leaves the list unchanged.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "orvel-library/foundations/args.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/dir.h"
#include "orvel-library/layout/geometry.h"
#include "orvel-library/layout/length.h"
#include "orvel-library/layout/smart.h"

namespace orvel::library {

// Every named argument `name` removed and cast with `cast` (a value to a
// HintedResult<T>).
template <class T, class F>
SourceResult<std::optional<T>> take_named_with(Args& args, std::string_view name, F&& cast) {
  std::optional<T> result;
  size_t i = 0;
  while (i < args.items.size()) {
    if (!args.items[i].name || args.items[i].name->view() != name) {
      ++i;
      continue;
    }
    Arg arg = args.items.remove(i);
    auto cast_result = cast(std::move(arg.value));
    if (!cast_result)
      return support::err(hinted_error_at(arg.value_span, std::move(cast_result).error()));
    result = std::move(*cast_result);
  }
  return result;
}

SourceResult<std::optional<Smart<Length>>> take_named_auto_length(Args& args,
                                                                 std::string_view name);
// None, or a string (a symbol gives its text).
SourceResult<std::optional<std::optional<Str>>> take_named_optional_str(Args& args,
                                                                       std::string_view name);

// Every named argument `name`, each an angle; the last one wins.
SourceResult<std::optional<Angle>> take_named_angle(Args& args, std::string_view name);
// Every named argument "dir", each a direction value.
SourceResult<std::optional<Dir>> take_named_dir(Args& args);

// A two-item array as (x, y). The count is checked before any item is
// cast: "array must contain exactly two items" with a hint on the axes.
HintedResult<Axes<Length>> length_axes_from_array(Value v);
// Items that are relative lengths, ratios or lengths.
HintedResult<Axes<Rel>> axes_from_array(Value v);

// A point given as a two-item array of relative lengths.
template <>
struct Cast<Axes<Rel>> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Array); }
  static HintedResult<Axes<Rel>> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Array); }
};
template <>
struct FieldType<Axes<Rel>> {
  static Value to_value(const Axes<Rel>& a);
  static void hash(DynHasher& h, const Axes<Rel>& a) {
    FieldType<Rel>::hash(h, a.x);
    FieldType<Rel>::hash(h, a.y);
  }
  static bool eq(const Axes<Rel>& a, const Axes<Rel>& b) {
    return FieldType<Rel>::eq(a.x, b.x) && FieldType<Rel>::eq(a.y, b.y);
  }
  // "Axes(x, y)".
  static std::string debug(const Axes<Rel>& a);
};
template <>
struct FieldType<Angle> {
  static Value to_value(Angle a) { return Value::angle(a); }
  static void hash(DynHasher& h, Angle a) { h.write_u64(std::bit_cast<uint64_t>(a.rad)); }
  static bool eq(Angle a, Angle b) { return a.rad == b.rad; }
  static std::string debug(Angle a);
};

}  // namespace orvel::library
