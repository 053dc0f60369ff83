// The field values particular to grid cells and lines: grid positions, the
// cell inset, per-side cell strokes, line strokes and ends, the line
// positions, the role of a table cell, and the resolved strokes the cell
// grid keeps; their casts, named-argument takers, folds along a style chain,
// language values and debug forms.
//
// Contract: plain values; strokes are owned by value (a gradient or tiling
// paint inside is shared by reference) and never changed once stored in a
// style list. Every taker removes each named argument of its name in order,
// keeps the last and stops at the first failing cast, reported at that
// value's span; values taken before it are dropped. The shared defaults are
// made once under a once-guard and only read afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/align.h"
#include "orvel-library/layout/place.h"
#include "orvel-library/layout/sides.h"
#include "orvel-library/layout/sides_stroke.h"
#include "orvel-library/visualize/stroke.h"
#include "orvel-library/visualize/stroke_fields.h"

namespace orvel::library {

// ---- Positions ----

// A cell's `x` or `y`, a line's `y` or `x`: auto or a zero-based index. A
// type of its own beside the enumeration's auto-or-number: its value form
// turns an index past the integer range into a float.
struct CellPosition {
  std::optional<uint64_t> custom;
  static CellPosition auto_() { return {}; }
  static CellPosition of(uint64_t n) { return {n}; }
  bool is_auto() const { return !custom; }
};
// Auto, or an integer of zero or more ("number must be at least zero");
// other kinds fail naming integer and auto.
HintedResult<CellPosition> cast_position(const Value& v);
// "Auto" or "Custom(n)".
std::string debug_smart_enum_field(const CellPosition& p);
// An integer, or a float past the integer range.
Value count_to_value(uint64_t n);
SourceResult<std::optional<CellPosition>> take_named_position(Args& args, std::string_view name);

template <>
struct Cast<CellPosition> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Auto) || v.is(ValueKind::Int); }
  static HintedResult<CellPosition> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Int) + CastInfo::of(ValueKind::Auto); }
};
template <>
struct FieldType<CellPosition> {
  static Value to_value(const CellPosition& v) {
    return v.custom ? count_to_value(*v.custom) : Value::auto_();
  }
  static void hash(DynHasher& h, const CellPosition& v) {
    h.write_u64(v.custom ? 1 : 0);
    if (v.custom) h.write_u64(*v.custom);
  }
  static bool eq(const CellPosition& a, const CellPosition& b) { return a.custom == b.custom; }
  static std::string debug(const CellPosition& v) { return debug_smart_enum_field(v); }
};

// A line's `start`: an index of zero or more.
struct LineStart {
  uint64_t v = 0;
};
template <>
struct Cast<LineStart> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Int); }
  static HintedResult<LineStart> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Int); }
};
template <>
struct FieldType<LineStart> {
  static Value to_value(LineStart v) { return count_to_value(v.v); }
  static void hash(DynHasher& h, LineStart v) { h.write_u64(v.v); }
  static bool eq(LineStart a, LineStart b) { return a.v == b.v; }
  static std::string debug(LineStart v) { return std::to_string(v.v); }
};

// A line's `end`: none (to the end of the grid) or an index above zero.
struct LineEnd {
  std::optional<uint64_t> v;
};
template <>
struct Cast<LineEnd> {
  static bool accepts(const Value& v) { return v.is(ValueKind::None) || v.is(ValueKind::Int); }
  static HintedResult<LineEnd> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Int) + CastInfo::of(ValueKind::None); }
};
template <>
struct FieldType<LineEnd> {
  static Value to_value(LineEnd v) { return v.v ? count_to_value(*v.v) : Value::none(); }
  static void hash(DynHasher& h, LineEnd v) {
    h.write_u64(v.v ? 1 : 0);
    if (v.v) h.write_u64(*v.v);
  }
  static bool eq(LineEnd a, LineEnd b) { return a.v == b.v; }
  static std::string debug(LineEnd v) {
    return v.v ? "Some(" + std::to_string(*v.v) + ")" : "None";
  }
};

// Where a horizontal line sits against its row, and a vertical one against
// its column.
enum class HLinePosition : uint8_t { Top, Bottom };
enum class VLinePosition : uint8_t { Start, Left, Right, End };

template <>
struct Cast<HLinePosition> {
  static bool accepts(const Value& v) { return Cast<Alignment>::accepts(v); }
  // `top` or `bottom` alone.
  static HintedResult<HLinePosition> cast(Value v);
  static CastInfo describe() { return Cast<Alignment>::describe(); }
};
template <>
struct FieldType<HLinePosition> {
  static Value to_value(HLinePosition p);
  static void hash(DynHasher& h, HLinePosition p) { h.write_u64(static_cast<uint64_t>(p)); }
  static bool eq(HLinePosition a, HLinePosition b) { return a == b; }
  static std::string debug(HLinePosition p) { return p == HLinePosition::Top ? "Top" : "Bottom"; }
};
template <>
struct Cast<VLinePosition> {
  static bool accepts(const Value& v) { return Cast<Alignment>::accepts(v); }
  // `start`, `left`, `right` or `end` alone.
  static HintedResult<VLinePosition> cast(Value v);
  static CastInfo describe() { return Cast<Alignment>::describe(); }
};
template <>
struct FieldType<VLinePosition> {
  static Value to_value(VLinePosition p);
  static void hash(DynHasher& h, VLinePosition p) { h.write_u64(static_cast<uint64_t>(p)); }
  static bool eq(VLinePosition a, VLinePosition b) { return a == b; }
  static std::string debug(VLinePosition p);
};

// ---- The cell inset ----

// Auto, or inset sides of optional relative lengths.
using CellInset = Smart<SidesRel>;
// Auto, or what `cast_sides_rel` accepts; other kinds (none included) fail
// naming relative length, dictionary and auto.
HintedResult<CellInset> cast_cell_inset(Value v);
SourceResult<std::optional<CellInset>> take_named_cell_inset(Args& args);

template <>
struct Cast<CellInset> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Auto) || Cast<SidesRel>::accepts(v); }
  static HintedResult<CellInset> cast(Value v);
  static CastInfo describe() { return Cast<SidesRel>::describe() + CastInfo::of(ValueKind::Auto); }
};
template <>
struct FieldType<CellInset> {
  static Value to_value(const CellInset& v) {
    return v.custom ? sides_rel_to_value(*v.custom) : Value::auto_();
  }
  static void hash(DynHasher& h, const CellInset& v) {
    h.write_u64(v.custom ? 1 : 0);
    if (v.custom) FieldType<SidesRel>::hash(h, *v.custom);
  }
  static bool eq(const CellInset& a, const CellInset& b) {
    if (!a.custom || !b.custom) return a.custom.has_value() == b.custom.has_value();
    return *a.custom == *b.custom;
  }
  static std::string debug(const CellInset& v) {
    return v.custom ? "Custom(" + debug_sides_rel(*v.custom) + ")" : "Auto";
  }
};

// ---- The cell alignment ----

SourceResult<std::optional<SmartAlignment>> take_named_cell_align(Args& args);

// ---- Cell strokes ----

// Per side unset (inherits), none (no line) or a stroke whose parts may
// still be auto.
using StrokeSides = SidesStroke;

// Four unset sides, made once.
const StrokeSides& unset_stroke_sides();
// An empty dictionary gives four unset sides; a dictionary with a side key
// ("left", "top", "right", "bottom", "x", "y", "rest") is read side by
// side; any other stroke value gives that stroke (or none) on all four.
inline HintedResult<StrokeSides> cast_stroke_sides(Value v) { return cast_sides_stroke(std::move(v)); }
// Side by side: an unset inner side takes the outer side; two set sides
// fold with `fold_optional_stroke`.
inline StrokeSides fold_stroke_sides(StrokeSides inner, const StrokeSides& outer) {
  return fold_sides_stroke(std::move(inner), outer);
}
// Unset equals unset, none equals none, strokes by `stroke_eq`.
inline bool cell_stroke_sides_eq(const StrokeSides& a, const StrokeSides& b) { return a == b; }
// One value when the four sides are set and equal, else a dictionary of the
// set sides.
inline Value stroke_sides_to_value(const StrokeSides& s) { return sides_stroke_to_value(s); }
// The key absent gives an unset side; present, the entry is removed and
// cast as an optional stroke.
HintedResult<SideStroke> take_side_stroke(Value& dict, std::string_view key);
SourceResult<std::optional<StrokeSides>> take_named_cell_stroke(Args& args);
// Every `stroke` property (field 8) of the cell record along the chain,
// innermost over outer, over four unset sides.
StrokeSides cell_stroke_in(const StyleChain& chain, const ElementRecord& cell);

// ---- Line strokes ----

// A stroke with every part auto: drawn with the stroke defaults.
inline LengthStroke new_auto_stroke() { return LengthStroke{}; }
// None, or a stroke cast from a length, paint, dictionary or stroke.
inline HintedResult<std::optional<LengthStroke>> cast_line_stroke(Value v) {
  return cast_optional_stroke(std::move(v));
}
// What an optional stroke accepts: length, color, gradient, tiling,
// dictionary, stroke and none.
inline CastInfo optional_stroke_cast_error() { return optional_stroke_cast_info(); }
inline Value optional_stroke_to_value(const std::optional<LengthStroke>& s) {
  return FieldType<std::optional<LengthStroke>>::to_value(s);
}
SourceResult<std::optional<std::optional<LengthStroke>>> take_named_line_stroke(Args& args);
// Every `stroke` property (field 3) of the line record along the chain,
// innermost over outer (an outer none passed over), over `fallback`.
std::optional<LengthStroke> line_stroke_in(const StyleChain& chain, const ElementRecord& line,
                                           const LengthStroke& fallback);

// ---- Resolved strokes ----

// An independent copy of a resolved stroke (a gradient or tiling shared,
// the dash list copied).
inline AbsStroke clone_resolved_stroke(const AbsStroke& s) { return s; }

// ---- The role of a table cell ----

enum class HeaderScope : uint8_t { Both, Column, Row };
struct CellKind {
  enum class Kind : uint8_t { Header, Footer, Data };
  Kind kind = Kind::Data;
  uint32_t level = 1;  // headers only, at least 1
  HeaderScope scope = HeaderScope::Both;
  static CellKind header(uint32_t level, HeaderScope scope) { return {Kind::Header, level, scope}; }
  static CellKind footer() { return {Kind::Footer, 1, HeaderScope::Both}; }
  static CellKind data() { return {}; }
  friend bool operator==(const CellKind& a, const CellKind& b) {
    if (a.kind != b.kind) return false;
    return a.kind != Kind::Header || (a.level == b.level && a.scope == b.scope);
  }
};
using SmartCellKind = Smart<CellKind>;
// "Header(1, Both)", "Footer" or "Data".
std::string debug_cell_kind(const CellKind& k);

// Internal to the table cell: never a language value.
template <>
struct FieldType<SmartCellKind> {
  static void hash(DynHasher& h, const SmartCellKind& v);
  static bool eq(const SmartCellKind& a, const SmartCellKind& b) { return a.custom == b.custom; }
  static std::string debug(const SmartCellKind& v) {
    return v.custom ? "Custom(" + debug_cell_kind(*v.custom) + ")" : "Auto";
  }
};

}  // namespace orvel::library
