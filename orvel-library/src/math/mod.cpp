/*
 * Holds the names of the math classes and converts strings into classes for user input. The name
 * functions look up one table by the class's ordinal, and the cast and its description both walk a
 * shorter list, the classes a user may force. The shared align point at the end is a single
 * content value handed out by reference.
 */
#include "orvel-library/math/mod.h"

#include <array>

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<math::ClassElem>();
template const ElementRecord& element_record<math::AlignPointElem>();

namespace {

struct ClassNames {
  std::string_view name, debug, docs;
};

// In the order of the class ordinals.
constexpr std::array<ClassNames, 15> kClassNames = {{
    {"normal", "Normal", "The default class for non-special things."},
    {"alphabetic", "Alphabetic", ""},
    {"binary", "Binary", "A binary operator like `times`."},
    {"closing", "Closing", "A closing delimiter, e.g. `)`."},
    {"diacritic", "Diacritic", ""},
    {"fence", "Fence", "A delimiter that is the same on both sides, e.g. `|`."},
    {"glyph-part", "GlyphPart", ""},
    {"large", "Large",
     "A large operator like `sum`.\n\nIf the body is a single glyph, it is centered vertically "
     "on the math axis (where the fraction line sits) and stretched vertically in display "
     "style."},
    {"opening", "Opening", "An opening delimiter, e.g. `(`."},
    {"punctuation", "Punctuation", "Punctuation, e.g. a comma."},
    {"relation", "Relation", "A relation like `=` or `prec`."},
    {"space", "Space", ""},
    {"unary", "Unary", "A unary operator like `not`."},
    {"vary", "Vary", "An operator that can be both unary or binary like `+`."},
    {"special", "Special", ""},
}};

// The classes `math.class` accepts, in the order its input lists them.
constexpr std::array<MathClass, 10> kForcible = {
    MathClass::Normal, MathClass::Punctuation, MathClass::Opening, MathClass::Closing,
    MathClass::Fence,  MathClass::Large,       MathClass::Relation, MathClass::Unary,
    MathClass::Binary, MathClass::Vary,
};

// The ordinal is the index, so a class added or moved in the enum needs the same change in
// kClassNames.
const ClassNames& names_of(MathClass c) { return kClassNames[static_cast<size_t>(c)]; }

}  // namespace

std::string_view math_class_name(MathClass c) { return names_of(c).name; }
std::string_view math_class_debug_name(MathClass c) { return names_of(c).debug; }
std::string_view math_class_docs(MathClass c) { return names_of(c).docs; }

// Compares with the forcible classes only: "vary" is accepted, while "diacritic" gives the
// mismatch error although it has a name, as does a value that isn't a string.
HintedResult<MathClass> Cast<MathClass>::cast(Value v) {
  if (v.is(ValueKind::Str)) {
    for (MathClass c : kForcible)
      if (v.as_str().view() == math_class_name(c)) return c;
  }
  return support::err(cast_mismatch_error(describe(), v));
}

// Built from the same list the cast searches, so the names described to the user are exactly those
// accepted, each with its docs text.
CastInfo Cast<MathClass>::describe() {
  std::vector<CastInfo> members;
  for (MathClass c : kForcible)
    members.push_back(CastInfo::value(Value::str(Str(math_class_name(c))), math_class_docs(c)));
  return CastInfo::union_of(std::move(members));
}

}  // namespace orvel::library

namespace orvel::library::math {

// Made on the first call and kept until the program ends, so callers share one value instead of
// each building their own.
const Value& shared_align_point() {
  static const Value point = make_content(AlignPointElem{});
  return point;
}

}  // namespace orvel::library::math
