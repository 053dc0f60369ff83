// The transform elements: move, scale, skew and rotate wrap a body and
// describe how it is displaced, scaled, sheared or turned. Scale, skew and
// rotate fold their `origin` over outer settings axis by axis, starting
// from center + horizon.
#pragma once

#include <optional>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/length.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/visualize/arg_readers.h"

namespace orvel::library {

// A scale factor: a ratio, or a length the body is scaled to.
struct ScaleQuantity {
  // Picks the member in force: ratio when false, length when true. A default-constructed quantity
  // is therefore the ratio 1.0, full size, which hundred() relies on.
  bool is_length = false;
  Ratio ratio{1.0};
  Length length;
};
using SmartScale = Smart<ScaleQuantity>;
// Auto, a ratio or a length; a relative length is none of them.
HintedResult<SmartScale> cast_scale(const Value& v);
template <>
struct Cast<SmartScale> {
  // Tests the value's own kind and does not ask the casts of Ratio or Length, so a value of
  // another kind is refused even if it could be converted. Keep it in step with describe, which
  // lists the same three kinds.
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Auto) || v.is(ValueKind::Ratio) || v.is(ValueKind::Length);
  }
  static HintedResult<SmartScale> cast(Value v);
  static CastInfo describe() {
    return CastInfo::of(ValueKind::Ratio) + CastInfo::of(ValueKind::Length) +
           CastInfo::of(ValueKind::Auto);
  }
};
template <>
struct FieldType<SmartScale> {
  static Value to_value(const SmartScale& v);
  static void hash(DynHasher& h, const SmartScale& v);
  static bool eq(const SmartScale& a, const SmartScale& b);
  static std::string debug(const SmartScale& v);
};

// Names both axes, so an origin that gives only one is still complete after folding: left over
// this default becomes left + horizon.
inline Alignment transform_origin_default() {
  return Alignment::both(HorizontalAlignment::Center, VerticalAlignment::Horizon);
}

class MoveElem : public ContentHeader {
 public:
  // Empty means not set on this element, which differs from a displacement explicitly set to the
  // default Rel{}.
  std::optional<Rel> dx, dy;
  ContentValue body;

  static constexpr ElementInfo info{"move", "Move", "Moves content without affecting layout.",
                                    "MoveElem", "layout/transform"};
  static auto fields() {
    return FieldList{
        Settable<&MoveElem::dx>{"dx", "The horizontal displacement of the content.",
                                [] { return Rel{}; }},
        Settable<&MoveElem::dy>{"dy", "The vertical displacement of the content.",
                                [] { return Rel{}; }},
        Required<&MoveElem::body>{"body", "The content to move."},
    };
  }
};

class ScaleElem : public ContentHeader {
 public:
  // Each axis has three states: an empty outer optional is not set here, a set one whose custom is
  // empty is an explicit auto, and one with custom filled is a ratio or a length. Testing
  // has_value() alone does not tell auto from a factor.
  std::optional<SmartScale> x, y;
  // May name just one axis; the fold takes the other from the outer setting, so the innermost
  // value alone need not be the origin in force.
  std::optional<Alignment> origin;
  std::optional<bool> reflow;
  ContentValue body;

  static constexpr ElementInfo info{"scale", "Scale", "Scales content without affecting layout.",
                                    "ScaleElem", "layout/transform"};
  // A custom value, not auto: ScaleQuantity{} has is_length false and ratio 1.0, which is 100%.
  // The factor, x and y entries all point here, so a change moves all three defaults.
  static SmartScale hundred() { return SmartScale::of(ScaleQuantity{}); }
  // The factor entry is External: it is given the class and a value type where the other entries
  // take a member pointer, because ScaleElem has no member for it. The scales an element stores
  // are x and y.
  static auto fields() {
    return FieldList{
        External<ScaleElem, SmartScale>{
            "factor", "The scaling factor for both axes, as a positional argument.",
            &ScaleElem::hundred},
        Settable<&ScaleElem::x>{"x", "The horizontal scaling factor.", &ScaleElem::hundred},
        Settable<&ScaleElem::y>{"y", "The vertical scaling factor.", &ScaleElem::hundred},
        Settable<&ScaleElem::origin>{"origin", "The origin of the transformation.",
                                     &transform_origin_default, fold_with<&alignment_fold>},
        Settable<&ScaleElem::reflow>{"reflow", "Whether the scaling impacts the layout.",
                                     [] { return false; }},
        Required<&ScaleElem::body>{"body", "The content to scale."},
    };
  }
  static std::optional<uint8_t> field_id(std::string_view name);
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
};

class SkewElem : public ContentHeader {
 public:
  // The two angles are separate settings with a default each, so setting ax leaves ay unset.
  std::optional<Angle> ax, ay;
  std::optional<Alignment> origin;
  std::optional<bool> reflow;
  ContentValue body;

  static constexpr ElementInfo info{"skew", "Skew", "Skews content.", "SkewElem",
                                    "layout/transform"};
  static auto fields() {
    return FieldList{
        Settable<&SkewElem::ax>{"ax", "The horizontal skewing angle.", [] { return Angle{}; }},
        Settable<&SkewElem::ay>{"ay", "The vertical skewing angle.", [] { return Angle{}; }},
        Settable<&SkewElem::origin>{"origin", "The origin of the skew transformation.",
                                    &transform_origin_default, fold_with<&alignment_fold>},
        Settable<&SkewElem::reflow>{"reflow", "Whether the skew transformation impacts the layout.",
                                    [] { return false; }},
        Required<&SkewElem::body>{"body", "The content to skew."},
    };
  }
};

class RotateElem : public ContentHeader {
 public:
  std::optional<Angle> angle;
  std::optional<Alignment> origin;
  std::optional<bool> reflow;
  ContentValue body;

  static constexpr ElementInfo info{"rotate", "Rotate", "Rotates content without affecting layout.",
                                    "RotateElem", "layout/transform"};
  // The angle is a PositionalSettable: it has a default, as the Settable entries do, whereas the
  // Required body has none. Only origin names a fold function here; angle and reflow do not.
  static auto fields() {
    return FieldList{
        PositionalSettable<&RotateElem::angle>{"angle", "The amount of rotation.",
                                               [] { return Angle{}; }},
        Settable<&RotateElem::origin>{"origin", "The origin of the rotation.",
                                      &transform_origin_default, fold_with<&alignment_fold>},
        Settable<&RotateElem::reflow>{"reflow", "Whether the rotation impacts the layout.",
                                      [] { return false; }},
        Required<&RotateElem::body>{"body", "The content to rotate."},
    };
  }
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
};

// These declarations keep code that includes the header from instantiating the records implicitly,
// so each record needs one explicit instantiation definition in some source file or linking fails.
extern template const ElementRecord& element_record<MoveElem>();
extern template const ElementRecord& element_record<ScaleElem>();
extern template const ElementRecord& element_record<SkewElem>();
extern template const ElementRecord& element_record<RotateElem>();

}  // namespace orvel::library
