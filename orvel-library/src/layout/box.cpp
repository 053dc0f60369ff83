/*
 * Reads box arguments into an element or a list of set rules, and defines the baseline value with
 * its cast, hash, comparison and printing. A baseline has two optional parts, an alignment `at`
 * and a relative `shift`. It may be written as auto, an alignment, a relative length or a
 * dictionary, and the cast brings all of these to the same two-part form.
 */
#include "orvel-library/layout/box.h"

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/layout/readers.h"
#include "orvel-library/text/dict_take.h"

namespace orvel::library {

template const ElementRecord& element_record<BoxElem>();

namespace {

// Turns a failed cast into an empty result, so the caller can try another form or raise its own
// error.
std::optional<Rel> value_as_rel(const Value& v) {
  if (!Cast<Rel>::accepts(v)) return std::nullopt;
  auto r = Cast<Rel>::cast(v);
  if (!r) return std::nullopt;
  return *r;
}

// Auto or a purely vertical alignment; other kinds fail naming alignment
// and auto.
HintedResult<Smart<VerticalAlignment>> cast_optional_valignment(const Value& v) {
  if (v.is(ValueKind::Auto)) return Smart<VerticalAlignment>::auto_();
  if (auto a = alignment_from_value(v)) {
    // An alignment with a horizontal part stops here with the conversion's own error instead of
    // falling through to the mismatch below.
    LW_TRY(VerticalAlignment y, valign_from_alignment(*a));
    return Smart<VerticalAlignment>::of(y);
  }
  return support::err(
      cast_mismatch_error(Cast<Alignment>::describe() + CastInfo::of(ValueKind::Auto), v));
}

// The arguments of construct and set, in taking order.
SourceResult<BoxElem> take_box_args(Args& args) {
  BoxElem a;
  LW_TRY(a.width, take_named_sizing(args, "width"));
  LW_TRY(a.height, take_named_auto_rel_length(args, "height"));
  LW_TRY(a.baseline, take_named_baseline(args));
  LW_TRY(a.fill, take_named_fill(args));
  LW_TRY(a.stroke, take_named_sides_stroke(args));
  LW_TRY(a.radius, take_named_corners_rel(args));
  LW_TRY(a.inset, take_named_sides_rel(args, "inset"));
  LW_TRY(a.outset, take_named_sides_rel(args, "outset"));
  LW_TRY(a.clip, args.take_named<bool>("clip"));
  LW_TRY(a.body, find_positional_body(args));
  return a;
}

}  // namespace

HintedResult<BaselinePos> cast_baseline_pos(Value v) {
  // Any alignment enters this branch, even one that is not vertical, so its error comes from the
  // alignment cast and not from the general mismatch at the end.
  if (v.is(ValueKind::Auto) || alignment_from_value(v)) {
    LW_TRY(auto at, cast_optional_valignment(v));
    return BaselinePos{at, std::nullopt};
  }
  // A bare length is a shift alone: 2pt gives no `at` and a shift of 2pt.
  if (auto r = value_as_rel(v)) return BaselinePos{std::nullopt, *r};
  if (v.is(ValueKind::Dict)) {
    BaselinePos out;
    // Keys are taken out one by one and dict_finish runs last, on what remains. A missing key
    // leaves its part unset.
    if (auto at = dict_take(v, "at")) {
      LW_TRY(out.at, cast_optional_valignment(*at));
    }
    if (auto shift = dict_take(v, "shift")) {
      auto r = value_as_rel(*shift);
      if (!r) return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Relative), *shift));
      out.shift = *r;
    }
    auto finished = dict_finish(v, {"at", "shift"});
    if (!finished) return support::err(hinted(std::move(finished).error()));
    return out;
  }
  return support::err(cast_mismatch_error(Cast<BaselinePos>::describe(), v));
}

// The result is a dictionary whichever form was written: a bare 2pt comes back as a dictionary
// with only shift. Absent parts get no key, which casts back to the same value.
Value baseline_pos_to_value(const BaselinePos& b) {
  OrderedMap<Value> map;
  if (b.at)
    map.insert(Str("at"), b.at->custom ? alignment_into_value(Alignment::vertical(*b.at->custom))
                                       : Value::auto_());
  if (b.shift) map.insert(Str("shift"), Value::relative(*b.shift));
  return make_dict(std::move(map));
}

SourceResult<std::optional<BaselinePos>> take_named_baseline(Args& args) {
  return args.take_named<BaselinePos>("baseline");
}

void FieldType<BaselinePos>::hash(DynHasher& h, const BaselinePos& v) {
  // A flag precedes each part, so absent and present parts cannot be confused. Auto without a
  // shift writes 1, 1, 0; a custom alignment without one writes 1, 0, the alignment, 0.
  h.write_u64(v.at ? 1 : 0);
  if (v.at) {
    h.write_u64(v.at->custom ? 0 : 1);
    if (v.at->custom) h.write_u64(static_cast<uint64_t>(*v.at->custom));
  }
  h.write_u64(v.shift ? 1 : 0);
  if (v.shift) FieldType<Rel>::hash(h, *v.shift);
}

bool FieldType<BaselinePos>::eq(const BaselinePos& a, const BaselinePos& b) {
  // Once presence matches on both parts, testing `a` alone is enough before dereferencing either
  // side.
  if (a.at.has_value() != b.at.has_value() || a.shift.has_value() != b.shift.has_value())
    return false;
  if (a.at && a.at->custom != b.at->custom) return false;
  return !a.shift || rel_eq(*a.shift, *b.shift);
}

std::string FieldType<BaselinePos>::debug(const BaselinePos& v) {
  std::string at = "None";
  if (v.at)
    at = v.at->custom ? "Some(Custom(" + std::string(valign_name(*v.at->custom)) + "))"
                      : "Some(Auto)";
  std::string shift = v.shift ? "Some(" + debug_rel(*v.shift) + ")" : "None";
  return "BaselinePos { at: " + at + ", shift: " + shift + " }";
}

SourceResult<Value> BoxElem::construct(EngineContext&, Args& args) {
  LW_TRY(BoxElem e, take_box_args(args));
  return make_content(std::move(e));
}

SourceResult<Styles> BoxElem::set(EngineContext&, Args& args) {
  LW_TRY(BoxElem a, take_box_args(args));
  const ElementRecord& rec = element_record<BoxElem>();
  Styles out;
  // Fields that were not given produce no property, so a set rule changes just what it names.
  auto push = [&]<class T>(uint8_t field, std::optional<T>& v) {
    if (v) out.push_back(make_property<T>(rec, field, std::move(*v), args.span));
  };
  push(0, a.width);
  push(1, a.height);
  push(2, a.baseline);
  push(3, a.fill);
  push(4, a.stroke);
  push(5, a.radius);
  push(6, a.inset);
  push(7, a.outset);
  // Numbers belong to the element: clip is 8 here but 11 for blocks, so the lists cannot be
  // shared.
  push(8, a.clip);
  push(9, a.body);
  return out;
}

HintedResult<BaselinePos> Cast<BaselinePos>::cast(Value v) {
  return cast_baseline_pos(std::move(v));
}

}  // namespace orvel::library
