// Paragraph-line numbering: the settings-only element `par.line` whose
// properties say whether and how the lines of paragraphs are numbered in
// the margin, and the casts that reduce alignments to horizontal ones.
#pragma once

#include <optional>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/align.h"
#include "orvel-library/layout/sides.h"
#include "orvel-library/model/numbering_pattern.h"

namespace orvel::library {

// The margins line numbers can stand in: center is no margin.
enum class OuterHAlignment : uint8_t { Start, Left, Right, End };
enum class NumberingScope : uint8_t { Document, Page };
using SmartHAlignment = Smart<HorizontalAlignment>;
using SmartLength = Smart<Length>;

// "expected `start`, `left`, `center`, `right`, or `end`, found top" for an
// alignment with a vertical part.
HintedResult<HorizontalAlignment> halignment_from_alignment(Alignment a);
// As above, center refused too: "expected `start`, `left`, `right`, or
// `end`, found center".
HintedResult<OuterHAlignment> outer_halignment_from_alignment(Alignment a);
// An alignment value (else the cast error accepting alignment), reduced.
HintedResult<HorizontalAlignment> cast_value_to_halignment(const Value& v);
HintedResult<OuterHAlignment> cast_value_to_outer_halignment(const Value& v);
Alignment outer_halignment_to_alignment(OuterHAlignment a);

// A horizontal alignment: any other value fails with the cast error over
// alignment, a vertical part with halignment_from_alignment's message.
template <>
struct Cast<HorizontalAlignment> {
  static bool accepts(const Value& v) { return Cast<Alignment>::accepts(v); }
  static HintedResult<HorizontalAlignment> cast(Value v);
  static CastInfo describe() { return Cast<Alignment>::describe(); }
};
// Every named "align" cast to a horizontal alignment; the last one wins.
inline SourceResult<std::optional<HorizontalAlignment>> take_named_align(Args& args) {
  return args.take_named<HorizontalAlignment>("align");
}
template <>
struct Cast<SmartHAlignment> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Auto) || Cast<Alignment>::accepts(v); }
  static HintedResult<SmartHAlignment> cast(Value v);
  static CastInfo describe() { return Cast<Alignment>::describe() + CastInfo::of(ValueKind::Auto); }
};
template <>
struct Cast<OuterHAlignment> {
  static bool accepts(const Value& v) { return Cast<Alignment>::accepts(v); }
  static HintedResult<OuterHAlignment> cast(Value v);
  static CastInfo describe() { return Cast<Alignment>::describe(); }
};
template <>
struct Cast<SmartLength> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Auto) || v.is(ValueKind::Length); }
  static HintedResult<SmartLength> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Length) + CastInfo::of(ValueKind::Auto); }
};
template <>
struct Cast<NumberingScope> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Str); }
  static HintedResult<NumberingScope> cast(Value v);
  static CastInfo describe();
};

template <>
struct FieldType<HorizontalAlignment> {
  static Value to_value(HorizontalAlignment v) {
    return alignment_into_value(Alignment::horizontal(v));
  }
  static void hash(DynHasher& h, HorizontalAlignment v) { h.write_u8(static_cast<uint8_t>(v)); }
  static bool eq(HorizontalAlignment a, HorizontalAlignment b) { return a == b; }
  // "Start", "Left", "Center", "Right", "End".
  static std::string debug(HorizontalAlignment v);
};
template <>
struct FieldType<SmartHAlignment> {
  static Value to_value(const SmartHAlignment& v);
  static void hash(DynHasher& h, const SmartHAlignment& v) {
    h.write_u8(v.custom ? 1 + static_cast<uint8_t>(*v.custom) : 0);
  }
  static bool eq(const SmartHAlignment& a, const SmartHAlignment& b) { return a.custom == b.custom; }
  static std::string debug(const SmartHAlignment& v);
};
template <>
struct FieldType<OuterHAlignment> {
  static Value to_value(OuterHAlignment v) { return alignment_into_value(outer_halignment_to_alignment(v)); }
  static void hash(DynHasher& h, OuterHAlignment v) { h.write_u8(static_cast<uint8_t>(v)); }
  static bool eq(OuterHAlignment a, OuterHAlignment b) { return a == b; }
  static std::string debug(OuterHAlignment v);
};
template <>
struct FieldType<SmartLength> {
  static Value to_value(const SmartLength& v) {
    return v.custom ? Value::length(*v.custom) : Value::auto_();
  }
  static void hash(DynHasher& h, const SmartLength& v) {
    h.write_u8(v.custom ? 1 : 0);
    if (v.custom) FieldType<Length>::hash(h, *v.custom);
  }
  static bool eq(const SmartLength& a, const SmartLength& b) {
    return a.custom.has_value() == b.custom.has_value() &&
           (!a.custom || FieldType<Length>::eq(*a.custom, *b.custom));
  }
  static std::string debug(const SmartLength& v) {
    return v.custom ? "Custom(" + FieldType<Length>::debug(*v.custom) + ")" : "Auto";
  }
};
template <>
struct FieldType<NumberingScope> {
  static Value to_value(NumberingScope v) {
    return Value::str(Str(v == NumberingScope::Document ? "document" : "page"));
  }
  static void hash(DynHasher& h, NumberingScope v) { h.write_u8(static_cast<uint8_t>(v)); }
  static bool eq(NumberingScope a, NumberingScope b) { return a == b; }
  static std::string debug(NumberingScope v) {
    return v == NumberingScope::Document ? "Document" : "Page";
  }
};

// Set-only: every field lives in style lists alone and is read from there.
class ParLine : public ContentHeader {
 public:
  using E = ParLine;
  static constexpr ElementInfo info{"line", "Paragraph Line",
                                    "Configures the numbering of paragraph lines.", "ParLine",
                                    "model/par"};
  static auto fields() {
    return FieldList{
        StyleOnly<E, std::optional<Numbering>>{"numbering", "How to number each line.",
                                               [] { return std::optional<Numbering>(); }},
        StyleOnly<E, SmartHAlignment>{"number-align",
                                      "The alignment of line numbers associated with each line.",
                                      [] { return SmartHAlignment::auto_(); }},
        StyleOnly<E, OuterHAlignment>{"number-margin",
                                      "The margin at which line numbers appear.",
                                      [] { return OuterHAlignment::Start; }},
        StyleOnly<E, SmartLength>{"number-clearance",
                                  "The distance between line numbers and text.",
                                  [] { return SmartLength::auto_(); }},
        StyleOnly<E, NumberingScope>{"numbering-scope",
                                     "Controls when to reset line numbering.",
                                     [] { return NumberingScope::Document; }},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable};
  // "cannot be constructed manually".
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
};

extern template const ElementRecord& element_record<ParLine>();

// The numbering in force for paragraph lines, none by default.
std::optional<Numbering> par_line_numbering_in(const StyleChain& styles);

}  // namespace orvel::library
