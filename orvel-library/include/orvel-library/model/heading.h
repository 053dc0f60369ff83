// Section headings, written with equals signs in markup.
//
// A heading's absolute level is its own `level`, else the chain's, else
// `offset` plus `depth`. While shown it brings its text size, weight and
// block spacing; realization derives its level, its supplement (content
// from then on) and the plain text of its number, which the outline and
// the PDF tags read. It is counted by the heading counter only when
// numbered.
#pragma once

#include <cstdint>
#include <optional>

#include "orvel-library/foundations/element.h"
#include "orvel-library/introspection/numbering.h"
#include "orvel-library/layout/arg_casts.h"
#include "orvel-library/model/numbering_pattern.h"
#include "orvel-library/model/par_line.h"  // auto-or-length fields
#include "orvel-library/text/lang.h"
#include "orvel-library/text/supplement.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::library {

// An integer of zero or more.
struct NonNegativeInt {
  int64_t v = 0;
};
template <>
struct Cast<NonNegativeInt> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Int); }
  static HintedResult<NonNegativeInt> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Int); }
};
template <>
struct FieldType<NonNegativeInt> {
  static Value to_value(NonNegativeInt v) { return Value::integer(v.v); }
  static void hash(DynHasher& h, NonNegativeInt v) { h.write_u64(static_cast<uint64_t>(v.v)); }
  static bool eq(NonNegativeInt a, NonNegativeInt b) { return a.v == b.v; }
  static std::string debug(NonNegativeInt v) { return std::to_string(v.v); }
};

class HeadingElem : public ContentHeader {
 public:
  std::optional<Smart<PositiveInt>> level;
  std::optional<PositiveInt> depth;
  std::optional<NonNegativeInt> offset;
  std::optional<std::optional<Numbering>> numbering;
  std::optional<SmartSupplement> supplement;
  std::optional<bool> outlined;
  std::optional<SmartBool> bookmarked;
  std::optional<Smart<Length>> hanging_indent;
  ContentValue body;
  // The plain text of the displayed number ("2.1"); no field, but hashed
  // and shown in the debug text.
  std::optional<Str> numbers;

  static constexpr ElementInfo info{"heading", "Heading", "A section heading.", "HeadingElem",
                                    "model/heading"};
  static auto fields() {
    using E = HeadingElem;
    return FieldList{
        Settable<&E::level>{"level", "The absolute nesting depth of the heading, starting from one.",
                            [] { return Smart<PositiveInt>::auto_(); }},
        Settable<&E::depth>{"depth", "The relative nesting depth of the heading, starting from one.",
                            [] { return PositiveInt{1}; }},
        Settable<&E::offset>{"offset", "The starting offset of each heading's level.",
                             [] { return NonNegativeInt{0}; }},
        Settable<&E::numbering>{"numbering", "How to number the heading.",
                                [] { return std::optional<Numbering>(); }},
        Settable<&E::supplement>{"supplement", "A supplement for the heading.",
                                 [] { return SmartSupplement{Value::auto_()}; }},
        Settable<&E::outlined>{"outlined", "Whether the heading should appear in the outline.",
                               [] { return true; }},
        Settable<&E::bookmarked>{"bookmarked",
                                 "Whether the heading should appear as a bookmark in the PDF.",
                                 [] { return SmartBool::auto_(); }},
        Settable<&E::hanging_indent>{"hanging-indent",
                                     "The indent all but the first line of a heading should have.",
                                     [] { return Smart<Length>::auto_(); }},
        Required<&E::body>{"body", "The heading's title."},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::Tagged};
  // "Section" in English.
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

  // The fields in declaration order, then `numbers`.
  static void hash(const ContentHeader& c, DynHasher& h);
  static std::string debug(const ContentHeader& c);
};

extern template const ElementRecord& element_record<HeadingElem>();

// The own level, else the chain's, else offset plus depth (each the own
// value, else the chain's, else the default); a sum beyond the integers
// is the largest integer.
uint64_t heading_resolved_level(const HeadingElem& heading, const StyleChain& styles);

// The counter all headings share: the one of the heading element.
Counter heading_counter();

// Whether the heading becomes a PDF bookmark: `bookmarked` when given,
// else `outlined` (both through the chain).
bool heading_bookmarked(const HeadingElem& heading, const StyleChain& styles);

}  // namespace orvel::library
