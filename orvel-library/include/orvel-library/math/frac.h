// Fractions and binomials.
//
// A fraction has a numerator, a denominator and a style (vertical unless
// set). A fraction written with the slash of math also remembers which
// operand lost its grouping parentheses to the parser, so the horizontal
// style can put them back; these two flags are internal (no name in the
// language, no set rule reaches them) and a called fraction never has one
// set. A binomial has an upper index and one or more lower ones, every
// lower argument shown as content whatever its kind. Math-only.
#pragma once

#include <cstdint>

#include "orvel-library/foundations/element.h"

namespace orvel::library::math {

enum class FracStyle : uint8_t { Vertical = 0, Skewed = 1, Horizontal = 2 };

}  // namespace orvel::library::math

namespace orvel::library {

// One of "vertical", "skewed" and "horizontal", exactly.
template <>
struct Cast<math::FracStyle> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Str); }
  static HintedResult<math::FracStyle> cast(Value v);
  static CastInfo describe();
};
// Read back by its name; debug text "Vertical".
template <>
struct FieldType<math::FracStyle> {
  static Value to_value(math::FracStyle s);
  static void hash(DynHasher& h, math::FracStyle s) { h.write_u8(static_cast<uint8_t>(s)); }
  static bool eq(math::FracStyle a, math::FracStyle b) { return a == b; }
  static std::string debug(math::FracStyle s);
};

}  // namespace orvel::library

namespace orvel::library::math {

// The style-property indices of the internal flags.
inline constexpr uint8_t kFracNumDeparenthesized = 3;
inline constexpr uint8_t kFracDenomDeparenthesized = 4;

class FracElem : public ContentHeader {
 public:
  ContentValue num;
  ContentValue denom;
  std::optional<FracStyle> style;
  // Internal: set only by the evaluator for the slash syntax.
  std::optional<bool> num_deparenthesized;
  std::optional<bool> denom_deparenthesized;

  static constexpr ElementInfo info{
      "frac", "Fraction",
      "A mathematical fraction.\n\nUse a slash to turn neighbouring expressions into a "
      "fraction. Several atoms can be grouped into one operand with parentheses; these are "
      "removed from the output, and nesting two pairs keeps one.",
      "FracElem", "math/frac"};
  static auto fields() {
    return FieldList{
        Required<&FracElem::num>{"num", "The fraction's numerator."},
        Required<&FracElem::denom>{"denom", "The fraction's denominator."},
        Settable<&FracElem::style>{"style", "How the fraction should be laid out.",
                                   [] { return FracStyle::Vertical; }},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::MathOnly};
  // The fields, then the two flags, each after its presence.
  static void hash(const ContentHeader& c, DynHasher& h);
  static bool eq(const ContentHeader& a, const ContentHeader& b);
  static std::string debug(const ContentHeader& c);
};

// A flag of the fraction, else the chain's, else false.
bool frac_num_deparenthesized(const FracElem& e, const StyleChain& chain);
bool frac_denom_deparenthesized(const FracElem& e, const StyleChain& chain);

class BinomElem : public ContentHeader {
 public:
  ContentValue upper;
  std::vector<ContentValue> lower;

  static constexpr ElementInfo info{"binom", "Binomial", "A binomial expression.", "BinomElem",
                                    "math/frac"};
  static auto fields() {
    return FieldList{
        Required<&BinomElem::upper>{"upper", "The binomial's upper index."},
        VariadicField<&BinomElem::lower>{"lower", "The binomial's lower index."},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::MathOnly};
  // The upper index, then every other positional argument displayed as
  // content; none of them is "missing argument: lower" at the list.
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
};

}  // namespace orvel::library::math

namespace orvel::library {

extern template const ElementRecord& element_record<math::FracElem>();
extern template const ElementRecord& element_record<math::BinomElem>();

}  // namespace orvel::library
