// The line element: from a start point to an end point or, with no end
// point, along a length in a direction; drawn with a stroke that folds
// along the style chain.
#pragma once

#include <optional>
#include <string>

#include "orvel-library/foundations/element.h"
#include "orvel-library/visualize/arg_readers.h"
#include "orvel-library/visualize/stroke_fields.h"

namespace orvel::library {

// None, or a point: the line's `end` and the curves' control points.
struct OptionalPoint {
  std::optional<Axes<Rel>> v;
};
HintedResult<OptionalPoint> cast_point(Value v);

template <>
struct Cast<OptionalPoint> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Array) || v.is(ValueKind::None); }
  static HintedResult<OptionalPoint> cast(Value v);
  static CastInfo describe() {
    return cast_info_union(CastInfo::of(ValueKind::Array), CastInfo::of(ValueKind::None));
  }
};
template <>
struct FieldType<OptionalPoint> {
  static Value to_value(const OptionalPoint& p) {
    return p.v ? FieldType<Axes<Rel>>::to_value(*p.v) : Value::none();
  }
  static void hash(DynHasher& h, const OptionalPoint& p) {
    h.write_len(p.v ? 1 : 0);
    if (p.v) FieldType<Axes<Rel>>::hash(h, *p.v);
  }
  static bool eq(const OptionalPoint& a, const OptionalPoint& b) {
    if (!a.v || !b.v) return a.v.has_value() == b.v.has_value();
    return FieldType<Axes<Rel>>::eq(*a.v, *b.v);
  }
  static std::string debug(const OptionalPoint& p) {
    return p.v ? "Some(" + FieldType<Axes<Rel>>::debug(*p.v) + ")" : "None";
  }
};

class LineElem : public ContentHeader {
 public:
  std::optional<Axes<Rel>> start;
  std::optional<OptionalPoint> end;
  std::optional<Rel> length;
  std::optional<Angle> angle;
  std::optional<LengthStroke> stroke;

  static constexpr ElementInfo info{"line", "Line", "A line from one point to another.",
                                    "LineElem", "visualize/line"};
  static auto fields() {
    return FieldList{
        Settable<&LineElem::start>{
            "start",
            "The start point of the line.\n\nMust be an array of exactly two relative lengths.",
            [] { return Axes<Rel>{}; }},
        Settable<&LineElem::end>{"end", "The point where the line ends.",
                                 [] { return OptionalPoint{}; }},
        Settable<&LineElem::length>{
            "length", "The line's length. This is only respected if `end` is `{none}`.",
            [] { return Rel{Length::pt(30), {}}; }},
        Settable<&LineElem::angle>{"angle",
                                   "The angle at which the line points away from the origin. "
                                   "This is only respected if `end` is `{none}`.",
                                   [] { return Angle{}; }},
        Settable<&LineElem::stroke>{
            "stroke",
            "How to stroke the line: a length and a colour (`{2pt + red}`), a dictionary of "
            "paint, thickness and cap, or a dashed stroke.",
            [] { return LengthStroke{}; }, fold_with<&fold_stroke<Length>>},
    };
  }
};
extern template const ElementRecord& element_record<LineElem>();

// The line's stroke along the chain: every setting folded innermost over
// outer, over the stroke with every part unset.
LengthStroke line_stroke_in(const StyleChain& chain);

}  // namespace orvel::library
