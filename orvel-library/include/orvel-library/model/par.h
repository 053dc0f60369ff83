// Paragraphs: the `par` element whose properties steer line breaking,
// justification, indents and spacing, its two structured values with their
// folded readers, and the paragraph break (a blank line in markup).
#pragma once

#include <optional>
#include <string>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/sides.h"

namespace orvel::library {

enum class Linebreaks : uint8_t { Simple, Optimized };
using SmartLinebreaks = Smart<Linebreaks>;

// Either part may be unset in an author's value; folding fills the gaps.
struct FirstLineIndent {
  std::optional<Length> amount;
  std::optional<bool> all;
};

template <class T>
struct Limits {
  T min;
  T max;
};
// Each entry is taken whole; within a given entry both bounds are present.
struct JustificationLimits {
  std::optional<Limits<Rel>> spacing;
  std::optional<Limits<Length>> tracking;
};

// The parts set in `inner`, the rest from `outer`.
FirstLineIndent fold_first_line_indent(FirstLineIndent inner, const FirstLineIndent& outer);
JustificationLimits fold_justification_limits(JustificationLimits inner,
                                              const JustificationLimits& outer);

HintedResult<SmartLinebreaks> cast_linebreaks(const Value& v);
HintedResult<FirstLineIndent> cast_first_line_indent(const Value& v);
HintedResult<JustificationLimits> cast_justification_limits(const Value& v);
CastInfo linebreaks_cast_info();

template <>
struct Cast<SmartLinebreaks> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Auto) || v.is(ValueKind::Str); }
  static HintedResult<SmartLinebreaks> cast(Value v);
  static CastInfo describe() { return linebreaks_cast_info(); }
};
template <>
struct Cast<FirstLineIndent> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Length) || v.is(ValueKind::Dict); }
  static HintedResult<FirstLineIndent> cast(Value v);
  static CastInfo describe() {
    return CastInfo::of(ValueKind::Length) + CastInfo::of(ValueKind::Dict);
  }
};
template <>
struct Cast<JustificationLimits> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Dict); }
  static HintedResult<JustificationLimits> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Dict); }
};

template <>
struct FieldType<SmartLinebreaks> {
  static Value to_value(const SmartLinebreaks& v);
  static void hash(DynHasher& h, const SmartLinebreaks& v) {
    h.write_u8(v.custom ? 1 + static_cast<uint8_t>(*v.custom) : 0);
  }
  static bool eq(const SmartLinebreaks& a, const SmartLinebreaks& b) {
    return a.custom == b.custom;
  }
  static std::string debug(const SmartLinebreaks& v);
};
template <>
struct FieldType<FirstLineIndent> {
  // A dictionary with `amount` and `all`, each only when set.
  static Value to_value(const FirstLineIndent& v);
  static void hash(DynHasher& h, const FirstLineIndent& v);
  static bool eq(const FirstLineIndent& a, const FirstLineIndent& b);
  static std::string debug(const FirstLineIndent& v);
};
template <>
struct FieldType<JustificationLimits> {
  // A dictionary with `spacing` and `tracking`, each only when set.
  static Value to_value(const JustificationLimits& v);
  static void hash(DynHasher& h, const JustificationLimits& v);
  static bool eq(const JustificationLimits& a, const JustificationLimits& b);
  static std::string debug(const JustificationLimits& v);
};

class ParElem : public ContentHeader {
 public:
  std::optional<Length> leading;
  std::optional<Length> spacing;
  std::optional<bool> justify;
  std::optional<JustificationLimits> justification_limits;
  std::optional<SmartLinebreaks> linebreaks;
  std::optional<FirstLineIndent> first_line_indent;
  std::optional<Length> hanging_indent;
  ContentValue body;

  static constexpr ElementInfo info{"par", "Paragraph",
                                    "Arranges text, spacing and inline-level elements into a "
                                    "paragraph.",
                                    "ParElem", "model/par"};
  static auto fields() {
    return FieldList{
        Settable<&ParElem::leading>{"leading",
                                    "The spacing between lines.", [] { return Length{0, 0.65}; }},
        Settable<&ParElem::spacing>{"spacing", "The spacing between paragraphs.",
                                    [] { return Length{0, 1.2}; }},
        Settable<&ParElem::justify>{"justify",
                                    "Whether to justify text in its line.", [] { return false; }},
        Settable<&ParElem::justification_limits>{
            "justification-limits", "How much to shrink and stretch spaces and letter spacing "
            "during justification.",
            &default_justification_limits, fold_with<&fold_justification_limits>},
        Settable<&ParElem::linebreaks>{"linebreaks", "How to determine line breaks.",
                                       [] { return SmartLinebreaks::auto_(); }},
        Settable<&ParElem::first_line_indent>{
            "first-line-indent", "The indent the first line of a paragraph should have.",
            [] { return FirstLineIndent{Length{}, false}; }, fold_with<&fold_first_line_indent>},
        Settable<&ParElem::hanging_indent>{"hanging-indent",
                                           "The indent that all but the first line of a "
                                           "paragraph should have.",
                                           [] { return Length{}; }},
        Required<&ParElem::body>{"body", "The contents of the paragraph."},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::Tagged};
  // Holds `line`, the paragraph-line numbering element.
  static const Scope* scope();

  static JustificationLimits default_justification_limits();
};

extern template const ElementRecord& element_record<ParElem>();

// Both parts, folded innermost first over the defaults (0pt, false).
FirstLineIndent par_first_line_indent_in(const StyleChain& styles);
// Both entries, each taken whole from the innermost value that has it.
JustificationLimits justification_limits_in(const StyleChain& styles);

class ParbreakElem : public ContentHeader {
 public:
  static constexpr ElementInfo info{
      "parbreak", "Paragraph Break",
      "A paragraph break.\n\nThis starts a new paragraph, which is mostly useful in code, for "
      "example inside a loop. Several paragraph breaks in a row collapse into one. A blank line "
      "in markup makes one too.",
      "ParbreakElem", "model/par"};
  static auto fields() { return FieldList{}; }
  static constexpr CapabilitySet kCapabilities{Capability::LabelSkipped};
  // The type name alone: there is nothing else to show.
  static std::string debug(const ContentHeader&) { return "ParbreakElem"; }
};

extern template const ElementRecord& element_record<ParbreakElem>();

// The one paragraph-break content, made on first use.
const Value& shared_parbreak_content();

}  // namespace orvel::library
