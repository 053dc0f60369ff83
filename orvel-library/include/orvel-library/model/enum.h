// Numbered lists: the enumeration element, its items (written with a plus
// or with digits and a dot in markup), and the two rules that turn the
// enumeration's settings into each item's number and label.
//
//   std::vector<uint64_t> numbers = enum_item_numbers(start, reversed, own, count);
//   SourceResult<Value> label = enum_item_label(numbering, full, parents, k, ...);
//
// Contract: numbers saturate at 0 and at the largest u64; the internal
// `parents` property folds outermost first along a chain; the default
// numbering "1." is parsed once and shared.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "orvel-library/foundations/element.h"
#include "orvel-library/introspection/numbering.h"
#include "orvel-library/layout/align.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/layout/smart.h"
#include "orvel-library/model/list.h"
#include "orvel-library/model/numbering_pattern.h"
#include "orvel-library/model/par_line.h"  // auto-or-length fields

namespace orvel::library {

// Auto or a number of at least zero: an item's number, an enumeration's
// start.
using EnumNumber = Smart<uint64_t>;

// An integer (at least zero) or auto.
HintedResult<EnumNumber> cast_enum_number(Value v);

template <>
struct Cast<EnumNumber> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Int) || v.is(ValueKind::Auto); }
  static HintedResult<EnumNumber> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Int) + CastInfo::of(ValueKind::Auto); }
};
template <>
struct FieldType<EnumNumber> {
  static Value to_value(const EnumNumber& v) {
    return v.custom ? Value::integer(static_cast<int64_t>(*v.custom)) : Value::auto_();
  }
  static void hash(DynHasher& h, const EnumNumber& v) {
    h.write_u8(v.custom ? 1 : 0);
    if (v.custom) h.write_u64(*v.custom);
  }
  static bool eq(const EnumNumber& a, const EnumNumber& b) { return a.custom == b.custom; }
  static std::string debug(const EnumNumber& v) {
    return v.custom ? "Custom(" + std::to_string(*v.custom) + ")" : "Auto";
  }
};

// The numbers of the enumeration items around a nested enumeration.
struct EnumParents {
  std::vector<uint64_t> numbers;
};
template <>
struct FieldType<EnumParents> {
  static Value to_value(const EnumParents&) { return Value(); }
  static void hash(DynHasher& h, const EnumParents& p) {
    h.write_u64(p.numbers.size());
    for (uint64_t n : p.numbers) h.write_u64(n);
  }
  static bool eq(const EnumParents& a, const EnumParents& b) { return a.numbers == b.numbers; }
  static std::string debug(const EnumParents& p);
};

class EnumItem : public ContentHeader {
 public:
  std::optional<EnumNumber> number;
  ContentValue body;

  static constexpr ElementInfo info{"item", "Numbered List Item", "An enumeration item.",
                                    "EnumItem", "model/enum"};
  static auto fields() {
    return FieldList{PositionalSettable<&EnumItem::number>{"number", "The item's number.",
                                                           [] { return EnumNumber::auto_(); }},
                     Required<&EnumItem::body>{"body", "The item's body."}};
  }
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
};

extern template const ElementRecord& element_record<EnumItem>();

// "1.", parsed once.
const Numbering& default_enum_numbering();

class EnumElem : public ContentHeader {
 public:
  std::optional<bool> tight;
  std::optional<Numbering> numbering;
  std::optional<EnumNumber> start;
  std::optional<bool> full;
  std::optional<bool> reversed;
  std::optional<Length> indent;
  std::optional<Length> body_indent;
  std::optional<Smart<Length>> spacing;
  std::optional<Alignment> number_align;
  ContentList children;

  static constexpr ElementInfo info{"enum", "Numbered List", "A numbered list.", "EnumElem",
                                    "model/enum"};
  static auto fields() {
    using E = EnumElem;
    return FieldList{
        Settable<&E::tight>{"tight", "Whether the items are spaced apart tightly.",
                            [] { return true; }},
        Settable<&E::numbering>{"numbering", "How to number the enumeration.",
                                [] { return default_enum_numbering(); }},
        Settable<&E::start>{"start", "Which number to start the enumeration with.",
                            [] { return EnumNumber::auto_(); }},
        Settable<&E::full>{"full", "Whether to display the full numbering.", [] { return false; }},
        Settable<&E::reversed>{"reversed", "Whether to reverse the numbering.",
                               [] { return false; }},
        Settable<&E::indent>{"indent", "The indent of each item.", [] { return Length{}; }},
        Settable<&E::body_indent>{"body-indent",
                                  "The space between the numbering and the body of each item.",
                                  [] { return Length{0, 0.5}; }},
        Settable<&E::spacing>{"spacing", "The spacing between the items of the enumeration.",
                              [] { return Smart<Length>::auto_(); }},
        Settable<&E::number_align>{"number-align", "The alignment that numbers are aligned with.",
                                   [] { return Alignment::horizontal(HorizontalAlignment::End); }},
        Required<&E::children>{"children", "The numbered list's children."}};
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable, Capability::Tagged};
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static const Scope* scope();
};
extern template const ElementRecord& element_record<EnumElem>();

SourceResult<std::optional<EnumNumber>> take_named_start(Args& args);
// The first positional integer or auto, removed and cast.
SourceResult<std::optional<EnumNumber>> find_positional_enum_number(Args& args);
// Every positional argument as an item; every failure reported together.
SourceResult<EcoVec<Value>> take_all_enum_items(Args& args);

// The internal parents property, after the fields.
inline constexpr uint8_t kEnumParentsField = 10;
Property enum_parents_property(uint64_t number);
// Every entry along the chain, outermost first.
std::vector<uint64_t> enum_parents_in(const StyleChain& styles);

// The number of each item: from `start` (auto: 1, or the item count when
// reversed), an item's own number winning, counting on from it.
std::vector<uint64_t> enum_item_numbers(const EnumNumber& start, bool reversed,
                                        std::span<const EnumNumber> own);

// An item's label: the numbering applied to the parents and k when full,
// a function's value for k, or the pattern piece of the nesting level.
SourceResult<Value> enum_item_label(const Numbering& numbering, bool full,
                                    std::span<const uint64_t> parents, uint64_t k,
                                    EngineContext& engine, const StyleChain& styles, SpanBits span);

}  // namespace orvel::library
