// The box element: the inline-level container, which lets content sit in a
// line of text with its own size, background, border and baseline.
#pragma once

#include <optional>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/arg_casts.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/layout/sides_stroke.h"

namespace orvel::library {

// Where a box's baseline sits: `at` a vertical position of the box (auto
// keeps the contents' baseline), then moved up by `shift`. Either part may
// be absent.
struct BaselinePos {
  // The two layers keep three cases apart: an empty optional means the part was not given, auto
  // means it was given as auto, and otherwise it holds an alignment.
  std::optional<Smart<VerticalAlignment>> at;
  std::optional<Rel> shift;
};

// Auto or a vertical alignment gives `at`; a relative length gives `shift`;
// a dictionary of "at" and "shift" gives both.
HintedResult<BaselinePos> cast_baseline_pos(Value v);
// A dictionary of the present parts, "at" then "shift".
Value baseline_pos_to_value(const BaselinePos& b);
// "baseline".
SourceResult<std::optional<BaselinePos>> take_named_baseline(Args& args);

template <>
struct Cast<BaselinePos> {
  static bool accepts(const Value& v) {
    // A dictionary is accepted by its kind alone, so true here says nothing about its keys or the
    // values under them; those can only be judged while casting.
    return v.is(ValueKind::Auto) || Cast<Alignment>::accepts(v) || Cast<Rel>::accepts(v) ||
           v.is(ValueKind::Dict);
  }
  static HintedResult<BaselinePos> cast(Value v);
  static CastInfo describe() {
    // Names the same four forms that `accepts` tests, so a form added to one belongs in the other.
    return Cast<Alignment>::describe() + CastInfo::of(ValueKind::Auto) +
           CastInfo::of(ValueKind::Relative) + CastInfo::of(ValueKind::Dict);
  }
};
template <>
struct FieldType<BaselinePos> {
  // The result is a dictionary whatever form was cast: a bare `top` fills `at` alone and reads
  // back as a dictionary with just "at", not as an alignment.
  static Value to_value(const BaselinePos& v) { return baseline_pos_to_value(v); }
  // Values that `eq` calls equal have to hash alike, so a part added to BaselinePos has to be
  // considered in both.
  static void hash(DynHasher& h, const BaselinePos& v);
  static bool eq(const BaselinePos& a, const BaselinePos& b);
  static std::string debug(const BaselinePos& v);
};

class BoxElem : public ContentHeader {
 public:
  // The size types are the reverse of the block's: here the width is a Sizing, which admits
  // fractions of the line's remaining space, and the height is auto or relative.
  std::optional<Sizing> width;
  std::optional<Smart<Rel>> height;
  // The default fills both parts, auto and a zero shift, so an unset baseline leaves the contents'
  // baseline where it is.
  std::optional<BaselinePos> baseline;
  std::optional<OptionalPaint> fill;
  std::optional<SidesStroke> stroke;
  std::optional<CornersRel> radius;
  std::optional<SidesRel> inset;
  std::optional<SidesRel> outset;
  std::optional<bool> clip;
  // An empty outer optional means the body was never set, while an empty inner one is an explicit
  // none. Unlike a block's body, it cannot hold a layout routine.
  std::optional<OptionalContent> body;

  static constexpr ElementInfo info{
      "box", "Box",
      "An inline-level container that sizes content. All elements except inline math, text, "
      "and boxes are block-level and cannot occur inside of a paragraph; the box function can "
      "be used to integrate such elements into a paragraph.",
      "BoxElem", "layout/container"};
  // Ties each member to its name, documentation and a function that makes its default. Stroke,
  // radius, inset and outset also pass a fold, which merges an outer value into the inner one; the
  // other fields pass none.
  static auto fields() {
    using SR = SidesRel;
    return FieldList{
        Settable<&BoxElem::width>{
            "width",
            "The width of the box. Boxes can have fractional widths, which take a share of the "
            "remaining space in the line.",
            [] { return Sizing::auto_(); }},
        Settable<&BoxElem::height>{"height", "The height of the box.",
                                   [] { return Smart<Rel>::auto_(); }},
        Settable<&BoxElem::baseline>{
            "baseline", "An amount to shift the box's baseline by, or where to place it.",
            [] { return BaselinePos{Smart<VerticalAlignment>::auto_(), Rel{}}; }},
        Settable<&BoxElem::fill>{"fill", "The box's background color.",
                                 [] { return OptionalPaint(); }},
        Settable<&BoxElem::stroke>{"stroke", "The box's border color.",
                                   [] { return SidesStroke{}; },
                                   &fold_sides_stroke_into},
        Settable<&BoxElem::radius>{"radius", "How much to round the box's corners.",
                                   [] { return CornersRel{}; },
                                   [](CornersRel& inner, const CornersRel& outer) {
                                     // The fold slot works in place, with `inner` as both input
                                     // and result, whereas `fold_corners_rel` returns a new value;
                                     // the lambda bridges the two. The stroke's fold already has
                                     // the in-place form and is passed directly.
                                     inner = fold_corners_rel(inner, outer);
                                   }},
        Settable<&BoxElem::inset>{
            "inset", "How much to pad the box's content.", [] { return SR{}; },
            [](SR& inner, const SR& outer) { inner = fold_sides_rel(inner, outer); }},
        Settable<&BoxElem::outset>{
            "outset", "How much to expand the box's size without affecting the layout.",
            [] { return SR{}; }, [](SR& inner, const SR& outer) { inner = fold_sides_rel(inner, outer); }},
        Settable<&BoxElem::clip>{"clip", "Whether to clip the content inside the box.",
                                 [] { return false; }},
        PositionalSettable<&BoxElem::body>{"body", "The contents of the box.",
                                           [] { return OptionalContent(); }},
    };
  }
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
};

// Keeps including files from instantiating the record implicitly; one source file must instantiate
// it explicitly or uses of it fail to link.
extern template const ElementRecord& element_record<BoxElem>();

}  // namespace orvel::library
