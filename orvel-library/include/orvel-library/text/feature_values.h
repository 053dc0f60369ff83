// The value types of the text element's typographic settings: figure style
// and width, stylistic sets, alternates, line-breaking costs and the top
// and bottom edges, with their casts, read-back values and style-property
// behaviour. Costs fold part by part along a style chain (an inner setting
// of one part leaves the others to the settings outside it); the others do
// not fold.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/sides.h"
#include "orvel-library/text/text_edge.h"

namespace orvel::library {

enum class NumberType : uint8_t { Lining, OldStyle };
enum class NumberWidth : uint8_t { Proportional, Tabular };
using SmartNumberType = Smart<NumberType>;
using SmartNumberWidth = Smart<NumberWidth>;

// Bit n (1 to 20) set enables stylistic set n.
struct StylisticSets {
  uint32_t bits = 0;
  friend bool operator==(StylisticSets, StylisticSets) = default;
};

// The value of the OpenType salt feature; 0 sets none.
struct Alternates {
  uint32_t v = 0;
  friend bool operator==(Alternates, Alternates) = default;
};

// Line-breaking costs; an unset part reads as 100%.
struct Costs {
  std::optional<Ratio> hyphenation, runt, widow, orphan;
  static constexpr size_t kParts = 4;
  std::optional<Ratio>& part(size_t i) {
    return i == 0 ? hyphenation : i == 1 ? runt : i == 2 ? widow : orphan;
  }
  const std::optional<Ratio>& part(size_t i) const { return const_cast<Costs*>(this)->part(i); }
};
// Each part of the inner costs, else of the outer.
Costs fold_costs(Costs inner, const Costs& outer);

HintedResult<SmartNumberType> cast_number_type(const Value& v);
HintedResult<SmartNumberWidth> cast_number_width(const Value& v);
HintedResult<StylisticSets> cast_stylistic_sets(const Value& v);
HintedResult<Alternates> cast_alternates(const Value& v);
HintedResult<Costs> cast_costs(Value v);
HintedResult<TopEdge> cast_top_edge(const Value& v);
HintedResult<BottomEdge> cast_bottom_edge(const Value& v);

CastInfo number_type_cast_info();
CastInfo number_width_cast_info();
CastInfo top_edge_cast_info();
CastInfo bottom_edge_cast_info();

// The enabled set numbers in ascending order.
Value stylistic_sets_into_value(StylisticSets s);
// The four keys in order, an unset part as 100%.
Value costs_into_value(const Costs& c);

template <>
struct Cast<SmartNumberType> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Auto) || v.is(ValueKind::Str); }
  static HintedResult<SmartNumberType> cast(Value v);
  static CastInfo describe() { return number_type_cast_info(); }
};
template <>
struct Cast<SmartNumberWidth> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Auto) || v.is(ValueKind::Str); }
  static HintedResult<SmartNumberWidth> cast(Value v);
  static CastInfo describe() { return number_width_cast_info(); }
};
template <>
struct Cast<StylisticSets> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::None) || v.is(ValueKind::Int) || v.is(ValueKind::Array);
  }
  static HintedResult<StylisticSets> cast(Value v);
  static CastInfo describe() {
    return CastInfo::of(ValueKind::None) + CastInfo::of(ValueKind::Int) +
           CastInfo::of(ValueKind::Array);
  }
};
template <>
struct Cast<Alternates> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Bool) || v.is(ValueKind::Int); }
  static HintedResult<Alternates> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Bool) + CastInfo::of(ValueKind::Int); }
};
template <>
struct Cast<Costs> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Dict); }
  static HintedResult<Costs> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Dict); }
};
template <>
struct Cast<TopEdge> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Length) || v.is(ValueKind::Str); }
  static HintedResult<TopEdge> cast(Value v);
  static CastInfo describe() { return top_edge_cast_info(); }
};
template <>
struct Cast<BottomEdge> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Length) || v.is(ValueKind::Str); }
  static HintedResult<BottomEdge> cast(Value v);
  static CastInfo describe() { return bottom_edge_cast_info(); }
};

template <>
struct FieldType<SmartNumberType> {
  static Value to_value(const SmartNumberType& s);
  static void hash(DynHasher& h, const SmartNumberType& s);
  static bool eq(const SmartNumberType& a, const SmartNumberType& b) { return a.custom == b.custom; }
  static std::string debug(const SmartNumberType& s);
};
template <>
struct FieldType<SmartNumberWidth> {
  static Value to_value(const SmartNumberWidth& s);
  static void hash(DynHasher& h, const SmartNumberWidth& s);
  static bool eq(const SmartNumberWidth& a, const SmartNumberWidth& b) {
    return a.custom == b.custom;
  }
  static std::string debug(const SmartNumberWidth& s);
};
template <>
struct FieldType<StylisticSets> {
  static Value to_value(StylisticSets s) { return stylistic_sets_into_value(s); }
  static void hash(DynHasher& h, StylisticSets s) { h.write_u64(s.bits); }
  static bool eq(StylisticSets a, StylisticSets b) { return a == b; }
  static std::string debug(StylisticSets s) {
    return "StylisticSets(" + std::to_string(s.bits) + ")";
  }
};
template <>
struct FieldType<Alternates> {
  static Value to_value(Alternates a) { return Value::integer(a.v); }
  static void hash(DynHasher& h, Alternates a) { h.write_u64(a.v); }
  static bool eq(Alternates a, Alternates b) { return a == b; }
  static std::string debug(Alternates a) { return "Alternates(" + std::to_string(a.v) + ")"; }
};
template <>
struct FieldType<Costs> {
  static Value to_value(const Costs& c) { return costs_into_value(c); }
  static void hash(DynHasher& h, const Costs& c);
  static bool eq(const Costs& a, const Costs& b);
  // "Costs { hyphenation: None, runt: Some(50.0%), widow: None, orphan: None }".
  static std::string debug(const Costs& c);
};
template <>
struct FieldType<TopEdge> {
  static Value to_value(const TopEdge& e);
  static void hash(DynHasher& h, const TopEdge& e);
  static bool eq(const TopEdge& a, const TopEdge& b);
  // "Metric(CapHeight)" or "Length(2pt)".
  static std::string debug(const TopEdge& e);
};
template <>
struct FieldType<BottomEdge> {
  static Value to_value(const BottomEdge& e);
  static void hash(DynHasher& h, const BottomEdge& e);
  static bool eq(const BottomEdge& a, const BottomEdge& b);
  static std::string debug(const BottomEdge& e);
};

}  // namespace orvel::library
