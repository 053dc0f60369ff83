/*
 * Converts text options such as number styles, stylistic sets, costs and text edges between
 * dynamic Values and typed forms, and supplies hashing, equality and debug text for them. Input
 * enters through the Cast specialisations at the end, which forward to the cast_ functions; these
 * return a typed value or an error built from a CastInfo. The FieldType functions lead back out to
 * Values, hashes and strings. Both directions share the name tables at the top: a name's position
 * in its table is the number of its enumerator, so table and enum must keep one order.
 */
#include "orvel-library/text/feature_values.h"

#include <array>

#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/ordered_map.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/text/dict_take.h"

namespace orvel::library {

namespace {

// The name is both what a cast matches and what to_value writes back; the docs text goes only into
// the CastInfo.
struct Named {
  std::string_view name;
  std::string_view docs;
};

// Position 0 must stay Lining and position 1 OldStyle, because casts and to_value turn index into
// enumerator and back with a plain static_cast. Reordering the rows would silently swap the
// meanings.
constexpr std::array<Named, 2> kNumberTypes = {{
    {"lining", "Numbers that fit well with capital text (the OpenType `lnum` font feature)."},
    {"old-style",
     "Numbers that fit well into a flow of upper- and lowercase text (the OpenType `onum` font "
     "feature)."},
}};
constexpr std::array<Named, 2> kNumberWidths = {{
    {"proportional", "Numbers with glyph-specific widths (the OpenType `pnum` font feature)."},
    {"tabular", "Numbers of equal width (the OpenType `tnum` font feature)."},
}};
// Rows follow the order of TopEdgeMetric and of kTopDebug. "baseline" and "bounds" also occur in
// the bottom table at other positions, so an index means something only together with its own
// table.
constexpr std::array<Named, 5> kTopMetrics = {{
    {"ascender", "The font's ascender, which typically exceeds the height of all glyphs."},
    {"cap-height", "The approximate height of uppercase letters."},
    {"x-height", "The approximate height of non-ascending lowercase letters."},
    {"baseline", "The baseline on which the letters rest."},
    {"bounds", "The top edge of the glyph's bounding box."},
}};
constexpr std::array<Named, 3> kBottomMetrics = {{
    {"baseline", "The baseline on which the letters rest."},
    {"descender", "The font's descender, which typically exceeds the depth of all glyphs."},
    {"bounds", "The bottom edge of the glyph's bounding box."},
}};
// Debug spellings in step with kTopMetrics: index 1 is "cap-height" there and "CapHeight" here. A
// new metric has to go into both at the same place.
constexpr std::array<std::string_view, 5> kTopDebug = {"Ascender", "CapHeight", "XHeight",
                                                       "Baseline", "Bounds"};
constexpr std::array<std::string_view, 3> kBottomDebug = {"Baseline", "Descender", "Bounds"};
// Key i names Costs part i. Casting, conversion to a dictionary and debug text all loop up to
// Costs::kParts and index this array, so it needs an entry for each part.
constexpr std::array<std::string_view, 4> kCostKeys = {"hyphenation", "runt", "widow", "orphan"};

template <size_t N>
CastInfo names_info(const std::array<Named, N>& names) {
  // The sum is seeded with the first name, so the table must hold at least one entry; the loop
  // then adds the rest from index 1.
  CastInfo info = CastInfo::value(Value::str(Str(names[0].name)), names[0].docs);
  for (size_t i = 1; i < N; ++i)
    info = info + CastInfo::value(Value::str(Str(names[i].name)), names[i].docs);
  return info;
}

// The position of a string value among the names.
template <size_t N>
std::optional<size_t> name_index(const Value& v, const std::array<Named, N>& names) {
  // A value of another kind is no error here: the caller gets nothing back and reports the
  // mismatch with the full list of accepted inputs.
  if (!v.is(ValueKind::Str)) return std::nullopt;
  // The comparison is exact and case-sensitive, so "Lining" does not match "lining".
  for (size_t i = 0; i < N; ++i)
    if (v.as_str().view() == names[i].name) return i;
  return std::nullopt;
}

// Casts auto or one of the names to a Smart enum. The description comes as a function pointer so
// that the CastInfo is put together only when the cast fails.
template <class E, size_t N>
HintedResult<Smart<E>> cast_smart_name(const Value& v, const std::array<Named, N>& names,
                                       CastInfo (*info)()) {
  if (v.is(ValueKind::Auto)) return Smart<E>::auto_();
  if (auto i = name_index(v, names)) return Smart<E>::of(static_cast<E>(*i));
  return support::err(cast_mismatch_error(info(), v));
}

template <class E, size_t N>
Value smart_name_value(const Smart<E>& s, const std::array<Named, N>& names) {
  // An unset custom value stands for auto; otherwise the enumerator is the row to read the name
  // from.
  if (!s.custom) return Value::auto_();
  return Value::str(Str(names[static_cast<size_t>(*s.custom)].name));
}

// The leading byte separates auto from a custom enumerator with number 0: auto writes 0, while the
// first enumerator writes 1 and then 0.
template <class E>
void hash_smart(DynHasher& h, const Smart<E>& s) {
  h.write_u8(s.custom ? 1 : 0);
  if (s.custom) h.write_u8(static_cast<uint8_t>(*s.custom));
}

HintedMessage stylistic_range_error() {
  return hinted(Str("stylistic set must be between 1 and 20"));
}

// Casts a length or a metric name to an edge. The two inputs have different value kinds, so the
// order of the tests does not affect the result.
template <class Metric, size_t N>
HintedResult<std::variant<Length, Metric>> cast_edge(const Value& v,
                                                     const std::array<Named, N>& names,
                                                     CastInfo (*info)()) {
  if (v.is(ValueKind::Length)) return std::variant<Length, Metric>(v.as_length());
  if (auto i = name_index(v, names)) return std::variant<Length, Metric>(static_cast<Metric>(*i));
  return support::err(cast_mismatch_error(info(), v));
}

template <class Metric, size_t N>
Value edge_value(const std::variant<Length, Metric>& e, const std::array<Named, N>& names) {
  if (const auto* l = std::get_if<Length>(&e)) return Value::length(*l);
  return Value::str(Str(names[static_cast<size_t>(std::get<Metric>(e))].name));
}

// The variant index goes in first, 0 for a length and 1 for a metric, so that the payloads of the
// two alternatives are kept apart.
template <class Metric>
void hash_edge(DynHasher& h, const std::variant<Length, Metric>& e) {
  h.write_u8(static_cast<uint8_t>(e.index()));
  if (const auto* l = std::get_if<Length>(&e))
    FieldType<Length>::hash(h, *l);
  else
    h.write_u8(static_cast<uint8_t>(std::get<Metric>(e)));
}

template <class Metric>
bool edge_eq(const std::variant<Length, Metric>& a, const std::variant<Length, Metric>& b) {
  // With equal indices, both sides hold the same alternative, which the std::get calls on b below
  // rely on; they would throw otherwise.
  if (a.index() != b.index()) return false;
  if (const auto* l = std::get_if<Length>(&a)) return FieldType<Length>::eq(*l, std::get<Length>(b));
  return std::get<Metric>(a) == std::get<Metric>(b);
}

// Gives "Length(...)" or, for a metric, the debug spelling, such as "Metric(CapHeight)". The names
// passed in must belong to the same metric enum as the edge.
template <class Metric, size_t N>
std::string edge_debug(const std::variant<Length, Metric>& e,
                       const std::array<std::string_view, N>& names) {
  if (const auto* l = std::get_if<Length>(&e)) return "Length(" + FieldType<Length>::debug(*l) + ")";
  return "Metric(" + std::string(names[static_cast<size_t>(std::get<Metric>(e))]) + ")";
}

}  // namespace

CastInfo number_type_cast_info() { return names_info(kNumberTypes) + CastInfo::of(ValueKind::Auto); }
CastInfo number_width_cast_info() {
  return names_info(kNumberWidths) + CastInfo::of(ValueKind::Auto);
}
CastInfo top_edge_cast_info() { return names_info(kTopMetrics) + CastInfo::of(ValueKind::Length); }
CastInfo bottom_edge_cast_info() {
  return names_info(kBottomMetrics) + CastInfo::of(ValueKind::Length);
}

HintedResult<SmartNumberType> cast_number_type(const Value& v) {
  return cast_smart_name<NumberType>(v, kNumberTypes, &number_type_cast_info);
}

HintedResult<SmartNumberWidth> cast_number_width(const Value& v) {
  return cast_smart_name<NumberWidth>(v, kNumberWidths, &number_width_cast_info);
}

// Accepts none, one integer or an array of integers and packs them into a bit mask in which set n
// occupies bit n. For example, [1, 3] gives 2 | 8 = 10, and none gives an empty mask. Bit 0 stays
// unused.
HintedResult<StylisticSets> cast_stylistic_sets(const Value& v) {
  auto bit = [](int64_t n) -> HintedResult<uint32_t> {
    // The range is checked on the 64-bit number before the shift, since shifting a 32-bit value by
    // a negative count or by 32 and more is undefined. The highest set, 20, gives bit 20.
    if (n < 1 || n > 20) return support::err(stylistic_range_error());
    return uint32_t{1} << n;
  };
  if (v.is(ValueKind::None)) return StylisticSets{};
  if (v.is(ValueKind::Int)) {
    LW_TRY(uint32_t b, bit(v.as_int()));
    return StylisticSets{b};
  }
  if (v.is(ValueKind::Array)) {
    // Every item must be an integer before any range is checked.
    for (const Value& item : v.as_array())
      if (!item.is(ValueKind::Int))
        return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Int), item));
    // Items are merged with a bitwise or, so duplicates and order leave no trace, and an empty
    // array equals none.
    StylisticSets out;
    for (const Value& item : v.as_array()) {
      LW_TRY(uint32_t b, bit(item.as_int()));
      out.bits |= b;
    }
    return out;
  }
  return support::err(cast_mismatch_error(Cast<StylisticSets>::describe(), v));
}

// A boolean is shorthand for an index: true becomes 1 and false 0. Integers go through the u32
// cast, whose error is passed on.
HintedResult<Alternates> cast_alternates(const Value& v) {
  if (v.is(ValueKind::Bool)) return Alternates{v.as_bool() ? 1u : 0u};
  if (v.is(ValueKind::Int)) {
    LW_TRY(uint32_t n, cast_value_to_u32(v));
    return Alternates{n};
  }
  return support::err(cast_mismatch_error(Cast<Alternates>::describe(), v));
}

// Reads the four optional ratios out of a dictionary. It takes the value by copy because dict_take
// works on it entry by entry.
HintedResult<Costs> cast_costs(Value v) {
  if (!v.is(ValueKind::Dict))
    return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Dict), v));
  Costs out;
  for (size_t i = 0; i < Costs::kParts; ++i) {
    auto taken = dict_take(v, kCostKeys[i]);
    // A missing key leaves its part unset rather than at a default, so that fold_costs can still
    // fill it from an outer value.
    if (!taken) continue;
    if (!taken->is(ValueKind::Ratio))
      return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Ratio), *taken));
    out.part(i) = taken->as_ratio();
  }
  // Runs after the takes, with the list of known keys; a failure here rejects the whole dictionary
  // even though each ratio was read.
  auto finished = dict_finish(v, kCostKeys);
  if (!finished) return support::err(hinted(std::move(finished).error()));
  return out;
}

// Merges part by part, with the inner value winning. If inner sets only widow to 2.0 and outer
// sets widow to 0.5 and orphan to 0.3, the result has widow 2.0 and orphan 0.3, and the rest stay
// unset.
Costs fold_costs(Costs inner, const Costs& outer) {
  for (size_t i = 0; i < Costs::kParts; ++i)
    if (!inner.part(i)) inner.part(i) = outer.part(i);
  return inner;
}

HintedResult<TopEdge> cast_top_edge(const Value& v) {
  return cast_edge<TopEdgeMetric>(v, kTopMetrics, &top_edge_cast_info);
}

HintedResult<BottomEdge> cast_bottom_edge(const Value& v) {
  return cast_edge<BottomEdgeMetric>(v, kBottomMetrics, &bottom_edge_cast_info);
}

// Lists the sets in ascending order whatever the input order was, and always as an array: a cast
// from the integer 3 comes back as [3], and none as an empty array.
Value stylistic_sets_into_value(StylisticSets s) {
  EcoVec<Value> items;
  for (int n = 1; n <= 20; ++n)
    if (s.bits & (uint32_t{1} << n)) items.push_back(Value::integer(n));
  return Value::array(std::move(items));
}

Value costs_into_value(const Costs& c) {
  OrderedMap<Value> map;
  map.reserve(Costs::kParts);
  // An unset part is written as a ratio of 1.0, so the dictionary no longer tells an unset cost
  // from one explicitly set to 100%.
  for (size_t i = 0; i < Costs::kParts; ++i)
    map.insert(Str(kCostKeys[i]), Value::ratio(c.part(i).value_or(Ratio{1.0})));
  return make_dict(std::move(map));
}

Value FieldType<SmartNumberType>::to_value(const SmartNumberType& s) {
  return smart_name_value(s, kNumberTypes);
}
void FieldType<SmartNumberType>::hash(DynHasher& h, const SmartNumberType& s) { hash_smart(h, s); }
std::string FieldType<SmartNumberType>::debug(const SmartNumberType& s) {
  if (!s.custom) return "Auto";
  // The second spelling covers whatever is not Lining, so a third enumerator would need its own
  // case here.
  return *s.custom == NumberType::Lining ? "Custom(Lining)" : "Custom(OldStyle)";
}

Value FieldType<SmartNumberWidth>::to_value(const SmartNumberWidth& s) {
  return smart_name_value(s, kNumberWidths);
}
void FieldType<SmartNumberWidth>::hash(DynHasher& h, const SmartNumberWidth& s) {
  hash_smart(h, s);
}
std::string FieldType<SmartNumberWidth>::debug(const SmartNumberWidth& s) {
  if (!s.custom) return "Auto";
  return *s.custom == NumberWidth::Proportional ? "Custom(Proportional)" : "Custom(Tabular)";
}

// Each part writes a presence byte before its bits, so an unset part hashes differently from one
// set to 1.0, although both convert to the same dictionary entry.
void FieldType<Costs>::hash(DynHasher& h, const Costs& c) {
  for (size_t i = 0; i < Costs::kParts; ++i) {
    h.write_u8(c.part(i) ? 1 : 0);
    if (c.part(i)) h.write_u64(std::bit_cast<uint64_t>(c.part(i)->v));
  }
}

bool FieldType<Costs>::eq(const Costs& a, const Costs& b) {
  for (size_t i = 0; i < Costs::kParts; ++i) {
    // Presence is compared first; after it, testing a alone is enough to know that both parts hold
    // a value.
    if (a.part(i).has_value() != b.part(i).has_value()) return false;
    if (a.part(i) && !(a.part(i)->v == b.part(i)->v)) return false;
  }
  return true;
}

// Unset parts are printed as None instead of their effective 1.0, for example "runt: None".
std::string FieldType<Costs>::debug(const Costs& c) {
  std::string out = "Costs { ";
  for (size_t i = 0; i < Costs::kParts; ++i) {
    if (i) out += ", ";
    out += std::string(kCostKeys[i]) + ": ";
    out += c.part(i) ? "Some(" + ratio_display(c.part(i)->v) + ")" : "None";
  }
  return out + " }";
}

Value FieldType<TopEdge>::to_value(const TopEdge& e) { return edge_value(e, kTopMetrics); }
void FieldType<TopEdge>::hash(DynHasher& h, const TopEdge& e) { hash_edge(h, e); }
bool FieldType<TopEdge>::eq(const TopEdge& a, const TopEdge& b) { return edge_eq(a, b); }
std::string FieldType<TopEdge>::debug(const TopEdge& e) { return edge_debug(e, kTopDebug); }

Value FieldType<BottomEdge>::to_value(const BottomEdge& e) { return edge_value(e, kBottomMetrics); }
void FieldType<BottomEdge>::hash(DynHasher& h, const BottomEdge& e) { hash_edge(h, e); }
bool FieldType<BottomEdge>::eq(const BottomEdge& a, const BottomEdge& b) { return edge_eq(a, b); }
std::string FieldType<BottomEdge>::debug(const BottomEdge& e) { return edge_debug(e, kBottomDebug); }

HintedResult<SmartNumberType> Cast<SmartNumberType>::cast(Value v) { return cast_number_type(v); }
HintedResult<SmartNumberWidth> Cast<SmartNumberWidth>::cast(Value v) {
  return cast_number_width(v);
}
HintedResult<StylisticSets> Cast<StylisticSets>::cast(Value v) { return cast_stylistic_sets(v); }
HintedResult<Alternates> Cast<Alternates>::cast(Value v) { return cast_alternates(v); }
// Moves the value on, since cast_costs needs a Value of its own; the other casts only read theirs
// through a reference.
HintedResult<Costs> Cast<Costs>::cast(Value v) { return cast_costs(std::move(v)); }
HintedResult<TopEdge> Cast<TopEdge>::cast(Value v) { return cast_top_edge(v); }
HintedResult<BottomEdge> Cast<BottomEdge>::cast(Value v) { return cast_bottom_edge(v); }

}  // namespace orvel::library
