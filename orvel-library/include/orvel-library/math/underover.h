// Marks under and over math content: a plain line (`underline`,
// `overline`), or a stretched brace, square bracket, parenthesis or
// tortoise-shell bracket that may carry an annotation on its outer side
// (`underbrace` and its seven siblings).
//
// The eight brackets are one element template and the two lines another:
// each member is an element type of its own, so a set rule of one never
// reaches another. A bracket's annotation is taken as the first positional
// argument after the body that can be content (none, a string, a symbol or
// content); other kinds stay for the call to refuse. It is unset, none or
// content: unset reads the member's set rule, else none; none stays none.
// All are math-only; the math `UnderlineElem` and `OverlineElem` are not
// the text decorations of the same type names.
#pragma once

#include <array>
#include <cstdint>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/arg_casts.h"

namespace orvel::library::math {

enum class LineMark : uint8_t { Under, Over };
enum class BracketMark : uint8_t {
  Underbrace,
  Overbrace,
  Underbracket,
  Overbracket,
  Underparen,
  Overparen,
  Undershell,
  Overshell,
};

struct UnderOverTexts {
  ElementInfo info;
  std::string_view body_docs;
  std::string_view annotation_docs;  // empty for the lines
  char32_t mark;                     // 0 for the lines, which draw a rule
  bool over;
};

inline constexpr std::array<UnderOverTexts, 2> kLineMarks = {{
    {{"underline", "Underline", "A horizontal line under content.", "UnderlineElem",
      "math/underover"},
     "The content above the line.", "", 0, false},
    {{"overline", "Overline", "A horizontal line over content.", "OverlineElem",
      "math/underover"},
     "The content below the line.", "", 0, true},
}};

inline constexpr std::array<UnderOverTexts, 8> kBracketMarks = {{
    {{"underbrace", "Underbrace",
      "A horizontal brace under content, with an optional annotation below.", "UnderbraceElem",
      "math/underover"},
     "The content above the brace.", "The optional content below the brace.", U'\u23DF', false},
    {{"overbrace", "Overbrace",
      "A horizontal brace over content, with an optional annotation above.", "OverbraceElem",
      "math/underover"},
     "The content below the brace.", "The optional content above the brace.", U'\u23DE', true},
    {{"underbracket", "Underbracket",
      "A horizontal bracket under content, with an optional annotation below.",
      "UnderbracketElem", "math/underover"},
     "The content above the bracket.", "The optional content below the bracket.", U'\u23B5',
     false},
    {{"overbracket", "Overbracket",
      "A horizontal bracket over content, with an optional annotation above.", "OverbracketElem",
      "math/underover"},
     "The content below the bracket.", "The optional content above the bracket.", U'\u23B4',
     true},
    {{"underparen", "Underparen",
      "A horizontal parenthesis under content, with an optional annotation below.",
      "UnderparenElem", "math/underover"},
     "The content above the parenthesis.", "The optional content below the parenthesis.",
     U'\u23DD', false},
    {{"overparen", "Overparen",
      "A horizontal parenthesis over content, with an optional annotation above.",
      "OverparenElem", "math/underover"},
     "The content below the parenthesis.", "The optional content above the parenthesis.",
     U'\u23DC', true},
    {{"undershell", "Undershell",
      "A horizontal tortoise shell bracket under content, with an optional annotation below.",
      "UndershellElem", "math/underover"},
     "The content above the tortoise shell bracket.",
     "The optional content below the tortoise shell bracket.", U'\u23E1', false},
    {{"overshell", "Overshell",
      "A horizontal tortoise shell bracket over content, with an optional annotation above.",
      "OvershellElem", "math/underover"},
     "The content below the tortoise shell bracket.",
     "The optional content above the tortoise shell bracket.", U'\u23E0', true},
}};

template <LineMark K>
class LineMarkElem : public ContentHeader {
 public:
  ContentValue body;

  static constexpr const UnderOverTexts& kTexts = kLineMarks[static_cast<size_t>(K)];
  static constexpr ElementInfo info = kTexts.info;
  static auto fields() {
    return FieldList{Required<&LineMarkElem::body>{"body", kTexts.body_docs}};
  }
  static constexpr CapabilitySet kCapabilities{Capability::MathOnly};
};

template <BracketMark K>
class BracketMarkElem : public ContentHeader {
 public:
  ContentValue body;
  std::optional<OptionalContent> annotation;

  static constexpr const UnderOverTexts& kTexts = kBracketMarks[static_cast<size_t>(K)];
  static constexpr ElementInfo info = kTexts.info;
  static auto fields() {
    return FieldList{
        Required<&BracketMarkElem::body>{"body", kTexts.body_docs},
        PositionalSettable<&BracketMarkElem::annotation>{"annotation", kTexts.annotation_docs,
                                                         [] { return OptionalContent{}; }},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::MathOnly};
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  // One property when an annotation is found as in construction.
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
};

using UnderlineElem = LineMarkElem<LineMark::Under>;
using OverlineElem = LineMarkElem<LineMark::Over>;
using UnderbraceElem = BracketMarkElem<BracketMark::Underbrace>;
using OverbraceElem = BracketMarkElem<BracketMark::Overbrace>;
using UnderbracketElem = BracketMarkElem<BracketMark::Underbracket>;
using OverbracketElem = BracketMarkElem<BracketMark::Overbracket>;
using UnderparenElem = BracketMarkElem<BracketMark::Underparen>;
using OverparenElem = BracketMarkElem<BracketMark::Overparen>;
using UndershellElem = BracketMarkElem<BracketMark::Undershell>;
using OvershellElem = BracketMarkElem<BracketMark::Overshell>;

}  // namespace orvel::library::math

namespace orvel::library {

extern template const ElementRecord& element_record<math::UnderlineElem>();
extern template const ElementRecord& element_record<math::OverlineElem>();
extern template const ElementRecord& element_record<math::UnderbraceElem>();
extern template const ElementRecord& element_record<math::OverbraceElem>();
extern template const ElementRecord& element_record<math::UnderbracketElem>();
extern template const ElementRecord& element_record<math::OverbracketElem>();
extern template const ElementRecord& element_record<math::UnderparenElem>();
extern template const ElementRecord& element_record<math::OverparenElem>();
extern template const ElementRecord& element_record<math::UndershellElem>();
extern template const ElementRecord& element_record<math::OvershellElem>();

}  // namespace orvel::library
