// Equations: the math written between dollar signs, or `math.equation`.
//
// An equation is inline or a block (its own `block`, else the chain's,
// else inline). While shown it brings the math font at weight 450 and its
// size level (display for blocks, text inline); blocks are also centred,
// unbreakable and free of paragraph-line numbers. These styles sit closer
// to the equation than any set rule, so only a show rule on equations
// overrides them. Realization derives its supplement (content from then on)
// and the locale it was shown in. A numbered block equation steps the
// equation counter and is outlined; an inline one never is.
//
// The internal math properties (indices 6 to 11) are in math/properties.h.
#pragma once

#include <cstdint>
#include <optional>

#include "orvel-library/foundations/element.h"
#include "orvel-library/introspection/numbering.h"
#include "orvel-library/layout/align.h"
#include "orvel-library/math/properties.h"
#include "orvel-library/model/numbering_pattern.h"
#include "orvel-library/model/par_line.h"
#include "orvel-library/text/lang.h"
#include "orvel-library/text/supplement.h"
#include "orvel-library/visualize/image/image_elem.h"  // OptionalStr

namespace orvel::library::math {

// The one family the math is set in. Latin Modern Math is the OpenType
// MATH face Debian packages (fonts-lmodern); the design it carries is the
// one New Computer Modern Math extends.
inline constexpr std::string_view kMathFontFamily = "latin modern math";
inline constexpr uint16_t kMathFontWeight = 450;

// Where a block equation's number goes: a horizontal side (center is no
// side), a vertical position, or one of each. Two bytes.
class NumberAlignment {
 public:
  enum class Kind : uint8_t { H, V, Both };
  static NumberAlignment horizontal(OuterHAlignment h) { return {Kind::H, h, {}}; }
  static NumberAlignment vertical(VerticalAlignment v) { return {Kind::V, {}, v}; }
  static NumberAlignment both(OuterHAlignment h, VerticalAlignment v) { return {Kind::Both, h, v}; }

  Kind kind() const { return kind_; }
  OuterHAlignment h() const { return static_cast<OuterHAlignment>(parts_ & 0xF); }
  VerticalAlignment v() const { return static_cast<VerticalAlignment>(parts_ >> 4); }
  // As the language reads it back: start, left, right and end keep their
  // names, the vertical part stays.
  Alignment to_alignment() const;
  friend bool operator==(NumberAlignment, NumberAlignment) = default;

 private:
  NumberAlignment(Kind kind, OuterHAlignment h, VerticalAlignment v)
      : kind_(kind), parts_(static_cast<uint8_t>(static_cast<uint8_t>(h) |
                                                 static_cast<uint8_t>(v) << 4)) {}
  Kind kind_;
  uint8_t parts_;  // horizontal part in the low nibble, vertical in the high
};
static_assert(sizeof(NumberAlignment) == 2);

}  // namespace orvel::library::math

namespace orvel::library {

// An alignment value whose horizontal part is a side and whose vertical
// part is one; the first failure is the message of the part that fails.
template <>
struct Cast<math::NumberAlignment> {
  static bool accepts(const Value& v) { return Cast<Alignment>::accepts(v); }
  static HintedResult<math::NumberAlignment> cast(Value v);
  static CastInfo describe() { return Cast<Alignment>::describe(); }
};
template <>
struct FieldType<math::NumberAlignment> {
  static Value to_value(math::NumberAlignment a) { return alignment_into_value(a.to_alignment()); }
  static void hash(DynHasher& h, math::NumberAlignment a) {
    h.write_u8(static_cast<uint8_t>(a.kind()));
    h.write_u8(static_cast<uint8_t>(a.h()));
    h.write_u8(static_cast<uint8_t>(a.v()));
  }
  static bool eq(math::NumberAlignment a, math::NumberAlignment b) { return a == b; }
  // "H(Left)", "V(Bottom)", "Both(End, Horizon)".
  static std::string debug(math::NumberAlignment a);
};

}  // namespace orvel::library

namespace orvel::library::math {

class EquationElem : public ContentHeader {
 public:
  std::optional<bool> block;
  std::optional<std::optional<Numbering>> numbering;
  std::optional<NumberAlignment> number_align;
  std::optional<SmartSupplement> supplement;
  std::optional<OptionalStr> alt;
  ContentValue body;
  // The language and region the equation was shown in; set by realization,
  // no field, but hashed and shown last in the debug text.
  std::optional<Locale> locale;

  static constexpr ElementInfo info{
      "equation", "Equation",
      "A mathematical equation.\n\nAn equation is displayed as a separate block when whitespace "
      "follows the opening dollar sign and precedes the closing one, as in `$ x $`; otherwise "
      "it is set inline with the text.",
      "EquationElem", "math/equation"};
  static auto fields() {
    using E = EquationElem;
    return FieldList{
        Settable<&E::block>{"block", "Whether the equation is displayed as a separate block.",
                            [] { return false; }},
        Settable<&E::numbering>{"numbering", "How to number block-level equations.",
                                [] { return std::optional<Numbering>(); }},
        Settable<&E::number_align>{
            "number-align", "The alignment of the equation numbering.",
            [] { return NumberAlignment::both(OuterHAlignment::End, VerticalAlignment::Horizon); }},
        Settable<&E::supplement>{"supplement", "A supplement for the equation.",
                                 [] { return SmartSupplement{Value::auto_()}; }},
        Settable<&E::alt>{"alt", "An alternative description of the mathematical equation.",
                          [] { return OptionalStr{}; }},
        Required<&E::body>{"body", "The contents of the equation."},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::Tagged};
  // "Equation" in English.
  static std::string_view local_name(const Lang& lang, const OptRegion& region);

  static Styles show_styles(const ContentRef& elem, const StyleChain& styles);
  static SourceResult<void> derive_fields(Value& elem, EngineContext& engine,
                                          const StyleChain& styles);
  static std::optional<CounterUpdate> counter_update(const ContentRef& elem);
  static Value ref_supplement(const ContentRef& elem);
  static Counter ref_counter(const ContentRef& elem);
  static std::optional<Numbering> ref_numbering(const ContentRef& elem);
  static bool outline_outlined(const ContentRef& elem);
  static uint64_t outline_level(const ContentRef& elem);
  static Value outline_prefix(const ContentRef& elem, Value numbers);
  static Value outline_body(const ContentRef& elem);

  // The fields in declaration order, then `locale`.
  static void hash(const ContentHeader& c, DynHasher& h);
  static std::string debug(const ContentHeader& c);
};

// The counter all equations share: the one of the equation element.
Counter equation_counter();

// The innermost equation numbering along the chain, else none.
std::optional<Numbering> equation_numbering_in(const StyleChain& chain);

}  // namespace orvel::library::math

namespace orvel::library {

extern template const ElementRecord& element_record<math::EquationElem>();
// Code outside the math folder names the equation without the namespace.
using math::EquationElem;

}  // namespace orvel::library
