// Accents: a mark attached to a base, such as a hat, a tilde or an arrow.
//
// The mark is one character, normally a combining one; the accent table
// (tables.h) maps the spacing and look-alike forms people type ("^", "~",
// "->" and their like) to it, and any other single character is kept as it
// is. `size` is relative to the base's width (100% unless set); `dotless`
// drops the dot of a lowercase i or j under a top accent (true unless set).
// Math-only: outside an equation realization wraps an accent into one.
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library::math {

// The mark of an accent: one Unicode scalar value.
struct Accent {
  char32_t c = 0;
};

}  // namespace orvel::library::math

namespace orvel::library {

// A string or symbol: its mark when the accent table knows the text, else
// its one character, else "expected exactly one character". None or
// content: the text of a symbol element likewise, anything else "expected
// a single-codepoint symbol". Other kinds: the mismatch over string and
// content.
template <>
struct Cast<math::Accent> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Str) || v.is(ValueKind::Symbol) || v.is(ValueKind::None) ||
           v.is(ValueKind::Content);
  }
  static HintedResult<math::Accent> cast(Value v);
  static CastInfo describe() {
    return CastInfo::of(ValueKind::Str) + CastInfo::of(ValueKind::Content);
  }
};
// Read back as the one-character string; debug text "Accent('^')".
template <>
struct FieldType<math::Accent> {
  static Value to_value(math::Accent a);
  static void hash(DynHasher& h, math::Accent a) { h.write_u64(a.c); }
  static bool eq(math::Accent a, math::Accent b) { return a.c == b.c; }
  static std::string debug(math::Accent a);
};

}  // namespace orvel::library

namespace orvel::library::math {

class AccentElem : public ContentHeader {
 public:
  ContentValue base;
  Accent accent;
  std::optional<Rel> size;
  std::optional<bool> dotless;

  static constexpr ElementInfo info{"accent", "Accent", "Attaches an accent to a base.",
                                    "AccentElem", "math/accent"};
  static auto fields() {
    return FieldList{
        Required<&AccentElem::base>{
            "base", "The base to which the accent is applied. May consist of multiple letters."},
        Required<&AccentElem::accent>{
            "accent",
            "The accent to apply to the base.\n\nSupported accents, by their symbol names:\n\n"
            "| Accent | Name |\n"
            "| --- | --- |\n"
            "| Grave | `grave` |\n"
            "| Acute | `acute` |\n"
            "| Circumflex | `hat` |\n"
            "| Tilde | `tilde` |\n"
            "| Macron | `macron` |\n"
            "| Dash | `dash` |\n"
            "| Breve | `breve` |\n"
            "| Dot | `dot` |\n"
            "| Double dot or diaeresis | `dot.double`, `diaer` |\n"
            "| Triple dot | `dot.triple` |\n"
            "| Quadruple dot | `dot.quad` |\n"
            "| Circle | `circle` |\n"
            "| Double acute | `acute.double` |\n"
            "| Caron | `caron` |\n"
            "| Left arrow | `arrow.l`, `<-` |\n"
            "| Right arrow | `arrow`, `->` |\n"
            "| Left/Right arrow | `arrow.l.r` |\n"
            "| Left harpoon | `harpoon.lt` |\n"
            "| Right harpoon | `harpoon` |"},
        Settable<&AccentElem::size>{"size",
                                    "The size of the accent, relative to the width of the base.",
                                    [] {
                                      return Rel{{}, {1.0}};
                                    }},
        Settable<&AccentElem::dotless>{
            "dotless",
            "Whether to remove the dot on top of lowercase i and j when adding a top accent. "
            "This enables the `dtls` OpenType feature.",
            [] { return true; }},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::MathOnly};
};

}  // namespace orvel::library::math

namespace orvel::library {

extern template const ElementRecord& element_record<math::AccentElem>();
using math::AccentElem;

}  // namespace orvel::library
