/*
 * Narrows general alignments to the horizontal kinds that line numbers accept, and converts the
 * line settings to and from values and debug text. An alignment value first passes through
 * Cast<Alignment>, then through one of two filters: one admits each horizontal alignment, the
 * other leaves out center. The smart casts test for auto before anything else, and store it as an
 * empty `custom`.
 */
#include "orvel-library/model/par_line.h"

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/introspection/tag.h"

namespace orvel::library {

template const ElementRecord& element_record<ParLine>();

SourceResult<Value> ParLine::construct(EngineContext& engine, Args& args) {
  return cannot_construct(engine, args);
}

std::optional<Numbering> par_line_numbering_in(const StyleChain& styles) {
  // The number selects the ParLine property and must stay in step with its field numbering. The
  // returned optional may be empty, so callers have to test it.
  return *element_detail::lookup<ParLine, 0>(styles);
}

HintedResult<HorizontalAlignment> halignment_from_alignment(Alignment a) {
  // `h` is read after the kind has been checked; any other kind, such as a vertical alignment, is
  // reported by its repr.
  if (a.kind == Alignment::Kind::H) return a.h;
  return support::err(hinted(
      Str("expected `start`, `left`, `center`, `right`, or `end`, found " + alignment_repr(a))));
}

HintedResult<OuterHAlignment> outer_halignment_from_alignment(Alignment a) {
  if (a.kind == Alignment::Kind::H) {
    switch (a.h) {
      case HorizontalAlignment::Start: return OuterHAlignment::Start;
      case HorizontalAlignment::Left: return OuterHAlignment::Left;
      case HorizontalAlignment::Right: return OuterHAlignment::Right;
      case HorizontalAlignment::End: return OuterHAlignment::End;
      // Center leaves the switch to share the error below with non-horizontal alignments. It is
      // listed explicitly so that the switch names each horizontal alignment.
      case HorizontalAlignment::Center: break;
    }
  }
  return support::err(
      hinted(Str("expected `start`, `left`, `right`, or `end`, found " + alignment_repr(a))));
}

HintedResult<HorizontalAlignment> cast_value_to_halignment(const Value& v) {
  // A value that is no alignment at all fails here with that cast's own error, before the
  // horizontal filter runs.
  LW_TRY(Alignment a, Cast<Alignment>::cast(v));
  return halignment_from_alignment(a);
}

HintedResult<OuterHAlignment> cast_value_to_outer_halignment(const Value& v) {
  LW_TRY(Alignment a, Cast<Alignment>::cast(v));
  return outer_halignment_from_alignment(a);
}

Alignment outer_halignment_to_alignment(OuterHAlignment a) {
  switch (a) {
    case OuterHAlignment::Start: return Alignment::horizontal(HorizontalAlignment::Start);
    case OuterHAlignment::Left: return Alignment::horizontal(HorizontalAlignment::Left);
    case OuterHAlignment::Right: return Alignment::horizontal(HorizontalAlignment::Right);
    case OuterHAlignment::End: return Alignment::horizontal(HorizontalAlignment::End);
  }
  // Reached just for a value outside the enumerators; without it, control would run off the end of
  // a non-void function, which is undefined behaviour.
  return Alignment::horizontal(HorizontalAlignment::Start);
}

HintedResult<SmartHAlignment> Cast<SmartHAlignment>::cast(Value v) {
  if (v.is(ValueKind::Auto)) return SmartHAlignment::auto_();
  // Checked first so that the error lists what this cast describes, not merely what an alignment
  // cast would. An accepted value can still fail on the next step if it is not horizontal.
  if (!Cast<Alignment>::accepts(v)) return support::err(cast_mismatch_error(describe(), v));
  LW_TRY(HorizontalAlignment h, cast_value_to_halignment(v));
  return SmartHAlignment::of(h);
}

HintedResult<SmartLength> Cast<SmartLength>::cast(Value v) {
  if (v.is(ValueKind::Auto)) return SmartLength::auto_();
  if (!v.is(ValueKind::Length)) return support::err(cast_mismatch_error(describe(), v));
  return SmartLength::of(v.as_length());
}

CastInfo Cast<NumberingScope>::describe() {
  return CastInfo::value(Value::str(Str("document")),
                         "Indicates that the line number counter spans the whole document, i.e., "
                         "it's never automatically reset.") +
         CastInfo::value(Value::str(Str("page")),
                         "Indicates that the line number counter should be reset at the start of "
                         "every new page.");
}

HintedResult<NumberingScope> Cast<NumberingScope>::cast(Value v) {
  if (v.is(ValueKind::Str)) {
    if (v.as_str().view() == "document") return NumberingScope::Document;
    if (v.as_str().view() == "page") return NumberingScope::Page;
  }
  // Strings must match exactly, so "Page" ends here just as a non-string does.
  return support::err(cast_mismatch_error(describe(), v));
}

Value FieldType<SmartHAlignment>::to_value(const SmartHAlignment& v) {
  // Mirrors the cast: an empty `custom` becomes auto again, and a set one is wrapped as a
  // horizontal alignment.
  if (!v.custom) return Value::auto_();
  return alignment_into_value(Alignment::horizontal(*v.custom));
}

std::string FieldType<HorizontalAlignment>::debug(HorizontalAlignment v) {
  switch (v) {
    case HorizontalAlignment::Start: return "Start";
    case HorizontalAlignment::Left: return "Left";
    case HorizontalAlignment::Center: return "Center";
    case HorizontalAlignment::Right: return "Right";
    case HorizontalAlignment::End: return "End";
  }
  return "Start";
}

std::string FieldType<SmartHAlignment>::debug(const SmartHAlignment& v) {
  if (!v.custom) return "Auto";
  return "Custom(" + alignment_debug(Alignment::horizontal(*v.custom)) + ")";
}

std::string FieldType<OuterHAlignment>::debug(OuterHAlignment v) {
  switch (v) {
    case OuterHAlignment::Start: return "Start";
    case OuterHAlignment::Left: return "Left";
    case OuterHAlignment::Right: return "Right";
    case OuterHAlignment::End: return "End";
  }
  return "Start";
}

HintedResult<HorizontalAlignment> Cast<HorizontalAlignment>::cast(Value v) {
  return cast_value_to_halignment(v);
}
HintedResult<OuterHAlignment> Cast<OuterHAlignment>::cast(Value v) {
  return cast_value_to_outer_halignment(v);
}

}  // namespace orvel::library
