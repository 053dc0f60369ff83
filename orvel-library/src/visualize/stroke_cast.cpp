// Language values into paints, strokes and dash patterns.
#include <cmath>

#include "orvel-library/foundations/records.h"
#include "orvel-library/text/dict_take.h"
#include "orvel-library/visualize/stroke.h"

namespace orvel::library {

namespace {

// The dictionary readers' plain messages as hinted ones.
HintedResult<Value> lift(support::Result<Value, Str> r) {
  if (!r) return support::err(hinted(std::move(r).error()));
  return std::move(r).value();
}
// Needed apart from the one above because a void result has no value to move out.
HintedResult<void> lift(support::Result<void, Str> r) {
  if (!r) return support::err(hinted(std::move(r).error()));
  return {};
}

// Adds auto to the kinds that an error message lists as expected; it does not change what a cast
// accepts.
CastInfo with_auto(CastInfo c) { return std::move(c) + CastInfo::of(ValueKind::Auto); }

// Describes the words for error messages only. The comparisons in cast_auto_line_cap are written
// out separately, so a new cap has to be added in both places.
CastInfo cap_info() {
  return CastInfo::value(Value::str(Str("butt")),
                         "Square stroke cap with the edge at the stroke's end point.") +
         CastInfo::value(Value::str(Str("round")),
                         "Circular stroke cap centered at the stroke's end point.") +
         CastInfo::value(Value::str(Str("square")),
                         "Square stroke cap centered at the stroke's end point.");
}

// Tied in the same way to the words in cast_auto_line_join.
CastInfo join_info() {
  return CastInfo::value(Value::str(Str("miter")),
                         "Segments are joined with sharp edges. Sharp bends exceeding the miter\n"
                         "limit are bevelled instead.") +
         CastInfo::value(Value::str(Str("round")), "Segments are joined with circular corners.") +
         CastInfo::value(Value::str(Str("bevel")),
                         "Segments are joined with a bevel (a straight edge connecting the butts\n"
                         "of the joined segments).");
}

// The literal is only shown in messages, while the array function makes the pattern that is used.
// Nothing checks that they agree, so both must be changed together.
struct NamedPattern {
  std::string_view name;
  std::string_view literal;  // the array as written in the language
  DashArray<DashLength<Length>> (*array)();
};

using DL = DashLength<Length>;
DL pt(double v) { return DL::of(Length::pt(v)); }

// The ten named patterns; each builds its inline array, which never
// allocates.
constexpr NamedPattern kPatterns[] = {
    {"solid", "{()}", [] { return DashArray<DL>{}; }},
    {"dotted", "{(\"dot\", 2pt)}", [] { return DashArray<DL>{DL::dot(), pt(2)}; }},
    {"densely-dotted", "{(\"dot\", 1pt)}", [] { return DashArray<DL>{DL::dot(), pt(1)}; }},
    {"loosely-dotted", "{(\"dot\", 4pt)}", [] { return DashArray<DL>{DL::dot(), pt(4)}; }},
    {"dashed", "{(3pt, 3pt)}", [] { return DashArray<DL>{pt(3), pt(3)}; }},
    {"densely-dashed", "{(3pt, 2pt)}", [] { return DashArray<DL>{pt(3), pt(2)}; }},
    {"loosely-dashed", "{(3pt, 6pt)}", [] { return DashArray<DL>{pt(3), pt(6)}; }},
    {"dash-dotted", "{(3pt, 2pt, \"dot\", 2pt)}",
     [] { return DashArray<DL>{pt(3), pt(2), DL::dot(), pt(2)}; }},
    {"densely-dash-dotted", "{(3pt, 1pt, \"dot\", 1pt)}",
     [] { return DashArray<DL>{pt(3), pt(1), DL::dot(), pt(1)}; }},
    {"loosely-dash-dotted", "{(3pt, 4pt, \"dot\", 4pt)}",
     [] { return DashArray<DL>{pt(3), pt(4), DL::dot(), pt(4)}; }},
};

// The match is exact and case-sensitive. The result points into the static table, or is null for
// an unknown name and for a value that is not a string. "dot" is not found here: it is an entry of
// a pattern, not a pattern.
const NamedPattern* find_pattern(const Value& v) {
  if (!v.is(ValueKind::Str)) return nullptr;
  for (const NamedPattern& p : kPatterns)
    if (v.as_str().view() == p.name) return &p;
  return nullptr;
}

}  // namespace

HintedResult<Smart<Paint>> cast_auto_paint(const Value& v) {
  if (v.is(ValueKind::Auto)) return Smart<Paint>::auto_();
  // Tested before casting so that the message for a wrong kind lists auto as well. An error from
  // cast_paint itself is passed on unchanged.
  if (!Cast<Paint>::accepts(v))
    return support::err(cast_mismatch_error(with_auto(paint_cast_info()), v));
  LW_TRY(Paint p, cast_paint(v));
  return Smart<Paint>::of(std::move(p));
}

HintedResult<Smart<Length>> cast_auto_length(const Value& v) {
  if (v.is(ValueKind::Auto)) return Smart<Length>::auto_();
  if (!v.is(ValueKind::Length))
    return support::err(cast_mismatch_error(with_auto(CastInfo::of(ValueKind::Length)), v));
  return Smart<Length>::of(v.as_length());
}

HintedResult<Smart<LineCap>> cast_auto_line_cap(const Value& v) {
  if (v.is(ValueKind::Auto)) return Smart<LineCap>::auto_();
  // An unknown word falls through to the error below, so it gets the same list of choices as a
  // value of the wrong kind.
  if (v.is(ValueKind::Str)) {
    std::string_view s = v.as_str().view();
    if (s == "butt") return Smart<LineCap>::of(LineCap::Butt);
    if (s == "round") return Smart<LineCap>::of(LineCap::Round);
    if (s == "square") return Smart<LineCap>::of(LineCap::Square);
  }
  return support::err(cast_mismatch_error(with_auto(cap_info()), v));
}

HintedResult<Smart<LineJoin>> cast_auto_line_join(const Value& v) {
  if (v.is(ValueKind::Auto)) return Smart<LineJoin>::auto_();
  if (v.is(ValueKind::Str)) {
    std::string_view s = v.as_str().view();
    if (s == "miter") return Smart<LineJoin>::of(LineJoin::Miter);
    if (s == "round") return Smart<LineJoin>::of(LineJoin::Round);
    if (s == "bevel") return Smart<LineJoin>::of(LineJoin::Bevel);
  }
  return support::err(cast_mismatch_error(with_auto(join_info()), v));
}

HintedResult<Smart<double>> cast_auto_float(const Value& v) {
  if (v.is(ValueKind::Auto)) return Smart<double>::auto_();
  // Integers are widened, so a miter limit of 4 is read as 4.0.
  if (v.is(ValueKind::Int)) return Smart<double>::of(static_cast<double>(v.as_int()));
  if (v.is(ValueKind::Float)) return Smart<double>::of(v.as_float());
  return support::err(cast_mismatch_error(with_auto(CastInfo::of(ValueKind::Float)), v));
}

// Looks at the outer kind only: an array with a bad entry passes here and fails later in
// cast_dash_array, with an error about that entry.
bool dash_pattern_castable(const Value& v) {
  return v.is(ValueKind::Array) || v.is(ValueKind::Dict) || find_pattern(v) != nullptr;
}

CastInfo dash_pattern_cast_info() {
  std::vector<CastInfo> members;
  // The names come from the table, so a new pattern appears in the messages without a change here.
  for (const NamedPattern& p : kPatterns)
    members.push_back(CastInfo::value(Value::str(Str(p.name)), p.literal));
  members.push_back(CastInfo::of(ValueKind::Array));
  members.push_back(CastInfo::of(ValueKind::Dict));
  return CastInfo::union_of(std::move(members));
}

HintedResult<DashLength<Length>> cast_dash_length(const Value& v) {
  if (v.is(ValueKind::Length)) return DashLength<Length>::of(v.as_length());
  if (v.is(ValueKind::Str) && v.as_str().view() == "dot") return DashLength<Length>::dot();
  return support::err(cast_mismatch_error(
      CastInfo::value(Value::str(Str("dot")), "") + CastInfo::of(ValueKind::Length), v));
}

// Stops at the first entry that cannot be read. An empty array is accepted and gives an empty
// pattern, the same array as "solid".
HintedResult<DashArray<DashLength<Length>>> cast_dash_array(Value v) {
  if (!v.is(ValueKind::Array))
    return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Array), v));
  DashArray<DashLength<Length>> out;
  out.reserve(v.as_array().size());
  for (const Value& item : v.as_array()) {
    LW_TRY(DashLength<Length> e, cast_dash_length(item));
    out.push_back(e);
  }
  return out;
}

HintedResult<Smart<std::optional<DashPattern<Length>>>> cast_dash(Value v) {
  using Result = Smart<std::optional<DashPattern<Length>>>;
  // Auto leaves the choice to a later fallback, while none is itself a choice: no dash, whatever
  // the fallback has.
  if (v.is(ValueKind::Auto)) return Result::auto_();
  if (v.is(ValueKind::None)) return Result::of(std::nullopt);
  // Past this check the value is a known name, an array or a dictionary, which is why the last
  // branch below can treat it as a dictionary without asking.
  if (!dash_pattern_castable(v))
    return support::err(cast_mismatch_error(
        dash_pattern_cast_info() + CastInfo::of(ValueKind::None) + CastInfo::of(ValueKind::Auto),
        v));
  // A name or a bare array sets no phase, so the pattern keeps its default one.
  DashPattern<Length> pattern;
  if (const NamedPattern* named = find_pattern(v)) {
    pattern.array = named->array();
  } else if (v.is(ValueKind::Array)) {
    LW_TRY(pattern.array, cast_dash_array(std::move(v)));
  } else {
    // Taking a key removes it, so the finishing step sees just the leftovers. "array" is required
    // and its error returns at once; "phase" is optional, and a failed take counts as absent.
    LW_TRY(Value array, lift(dict_take(v, "array")));
    LW_TRY(pattern.array, cast_dash_array(std::move(array)));
    if (auto phase = dict_take(v, "phase")) {
      if (!phase->is(ValueKind::Length))
        return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Length), *phase));
      pattern.phase = phase->as_length();
    }
    // Comes last, so a wrong array or phase is reported before an unexpected key.
    LW_TRY_VOID(lift(dict_finish(v, {"array", "phase"})));
  }
  return Result::of(std::move(pattern));
}

// Lists neither none nor auto; a caller that allows more adds it, as cast_optional_stroke does
// with none.
CastInfo stroke_cast_info() {
  return CastInfo::of(ValueKind::Length) + paint_cast_info() + CastInfo::of(ValueKind::Dict) +
         CastInfo::type(Type{&stroke_type_record()});
}

HintedMessage stroke_cast_error(const Value& v) { return cast_mismatch_error(stroke_cast_info(), v); }

// Must name the same kinds as the branches of cast_stroke, since cast_optional_stroke refuses
// whatever is not accepted here. A dictionary passes whatever its keys are; these are checked
// while casting.
bool Cast<LengthStroke>::accepts(const Value& v) {
  return v.is(ValueKind::Length) || Cast<Paint>::accepts(v) || v.is(ValueKind::Dict) ||
         dyn_cast<StrokeValue>(v) != nullptr;
}

namespace {

// The same six keys that stroke_parts reads. A key listed here but not read there would be dropped
// without an error.
constexpr std::string_view kStrokeKeys[] = {"paint", "thickness", "cap", "join", "dash", "miter-limit"};

// The parts read by `get`; a missing key and a key given auto both leave
// the part auto.
template <class Get>
HintedResult<LengthStroke> stroke_parts(Get get) {
  // The parts are read in a fixed order and the first failure returns, so with both a bad paint
  // and a bad cap the message is about the paint.
  LengthStroke s;
  LW_TRY(s.paint, cast_auto_paint(get("paint")));
  LW_TRY(s.thickness, cast_auto_length(get("thickness")));
  LW_TRY(s.cap, cast_auto_line_cap(get("cap")));
  LW_TRY(s.join, cast_auto_line_join(get("join")));
  LW_TRY(s.dash, cast_dash(get("dash")));
  LW_TRY(s.miter_limit, cast_auto_float(get("miter-limit")));
  // NaN is not equal to itself, so a stroke that kept it would differ from its own copy in
  // stroke_eq. Infinity is kept here and replaced in fix_stroke.
  if (s.miter_limit.custom && std::isnan(*s.miter_limit.custom)) s.miter_limit.custom = 0.0;
  return s;
}

}  // namespace

HintedResult<LengthStroke> stroke_from_dict(Value dict) {
  // The value must already be known to be a dictionary, as cast_stroke makes sure before calling.
  const OrderedMap<Value>& map = dict.as_dict()->map;
  // Counts the stroke keys that are present. Keys in a map are unique, so a count equal to the
  // size means there are no others: paint and cap give 2 of 2 and are read in place, paint and
  // "colour" give 1 of 2 and go the slower way. An empty dictionary gives 0 of 0 and a stroke with
  // every part auto.
  size_t known = 0;
  for (std::string_view key : kStrokeKeys) known += map.find(key) != nullptr;
  if (known == map.size()) {
    // Only stroke keys: read them in place, since taking them would first
    // copy a dictionary that is shared.
    return stroke_parts([&](std::string_view key) {
      const Value* v = map.find(key);
      return v ? *v : Value::auto_();
    });
  }
  // Keys of its own: taken in order, so the parts' errors come before the
  // message listing what is left.
  auto take = [&](std::string_view key) {
    // A failed take means the key is absent, which is no error for a stroke: the part becomes
    // auto.
    auto v = dict_take(dict, key);
    return v ? std::move(*v) : Value::auto_();
  };
  LW_TRY(LengthStroke s, stroke_parts(take));
  LW_TRY_VOID(lift(dict_finish(dict, kStrokeKeys)));
  return s;
}

HintedResult<LengthStroke> cast_stroke(Value v) {
  // The stroke is cloned, so the caller can change its copy without touching the one inside the
  // value.
  if (const auto* s = dyn_cast<StrokeValue>(v)) return clone_stroke(s->stroke);
  LengthStroke s;
  if (v.is(ValueKind::Length)) {
    // A bare length sets the thickness alone, and a bare paint below sets the paint alone; the
    // other parts stay auto for a later fallback to fill.
    s.thickness = Smart<Length>::of(v.as_length());
    return s;
  }
  if (Cast<Paint>::accepts(v)) {
    LW_TRY(Paint p, cast_paint(v));
    s.paint = Smart<Paint>::of(std::move(p));
    return s;
  }
  if (v.is(ValueKind::Dict)) return stroke_from_dict(std::move(v));
  return support::err(stroke_cast_error(v));
}

HintedResult<std::optional<LengthStroke>> cast_optional_stroke(Value v) {
  if (v.is(ValueKind::None)) return std::optional<LengthStroke>();
  // Tested here, ahead of cast_stroke, so that the message for a wrong kind also offers none.
  // Errors from inside a dictionary come through unchanged.
  if (!Cast<LengthStroke>::accepts(v))
    return support::err(cast_mismatch_error(stroke_cast_info() + CastInfo::of(ValueKind::None), v));
  LW_TRY(LengthStroke s, cast_stroke(std::move(v)));
  return std::optional<LengthStroke>(std::move(s));
}

HintedResult<LengthStroke> Cast<LengthStroke>::cast(Value v) { return cast_stroke(std::move(v)); }
HintedResult<Paint> Cast<Paint>::cast(Value v) { return cast_paint(v); }

}  // namespace orvel::library
