// Math classes and alignment points.
//
// Every piece of math has one of the fifteen Unicode math classes, which
// decides its spacing and where its attachments go. `math.class` forces
// one of ten of them onto content; the other five (alphabetic, diacritic,
// glyph-part, space, special) cannot be forced. An alignment point is what
// `&` makes inside an equation: fieldless, every instance equal to every
// other, and shared from one instance made on first use. Both elements are
// math-only: outside an equation realization wraps them into one.
#pragma once

#include <string_view>

#include "orvel-library/foundations/element.h"
#include "orvel-library/math/properties.h"

namespace orvel::library {

// "relation", "glyph-part": the class's name in the language.
std::string_view math_class_name(MathClass c);
// "Relation", "GlyphPart".
std::string_view math_class_debug_name(MathClass c);
// The documentation of a class that `math.class` accepts; empty for the
// five it does not.
std::string_view math_class_docs(MathClass c);

// One of the ten class names `math.class` accepts, exactly as written.
template <>
struct Cast<MathClass> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Str); }
  static HintedResult<MathClass> cast(Value v);
  // The ten names with their documentation, in the order normal,
  // punctuation, opening, closing, fence, large, relation, unary, binary,
  // vary.
  static CastInfo describe();
};
template <>
struct FieldType<MathClass> {
  static Value to_value(MathClass c) { return Value::str(Str(math_class_name(c))); }
  static void hash(DynHasher& h, MathClass c) { h.write_u8(static_cast<uint8_t>(c)); }
  static bool eq(MathClass a, MathClass b) { return a == b; }
  static std::string debug(MathClass c) { return std::string(math_class_debug_name(c)); }
};

}  // namespace orvel::library

namespace orvel::library::math {

class ClassElem : public ContentHeader {
 public:
  MathClass cls = MathClass::Normal;
  ContentValue body;

  static constexpr ElementInfo info{
      "class", "Class",
      "Forced use of a certain math class.\n\nThe class of a symbol defines the way it is laid "
      "out, including spacing around it and how its scripts are attached by default. Note that "
      "the latter can always be overridden using `math.limits` and `math.scripts`.",
      "ClassElem", "math/mod"};
  static auto fields() {
    return FieldList{
        Required<&ClassElem::cls>{"class", "The class to apply to the content."},
        Required<&ClassElem::body>{"body", "The content to which the class is applied."},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::MathOnly};
};

class AlignPointElem : public ContentHeader {
 public:
  static constexpr ElementInfo info{"align-point", "Alignment Point",
                                    "A math alignment point: `&`, `&&`.", "AlignPointElem",
                                    "math/mod"};
  static auto fields() { return FieldList{}; }
  static constexpr CapabilitySet kCapabilities{Capability::MathOnly};
};

// The one alignment point `&` stands for, made on first use; callers copy
// the value, which shares the element.
const Value& shared_align_point();

}  // namespace orvel::library::math

namespace orvel::library {

extern template const ElementRecord& element_record<math::ClassElem>();
extern template const ElementRecord& element_record<math::AlignPointElem>();

}  // namespace orvel::library
