/*
 * Converts script values to and from the settings of grid cells and lines, such as positions, line
 * ends, insets and strokes, and gives some of them a hash or debug text. Casts turn a value into a
 * setting or an error, and the to_value functions go the other way. The take_named functions read
 * one argument from Args, while cell_stroke_in and line_stroke_in combine strokes along a style
 * chain with a fallback.
 */
#include "orvel-library/layout/grid/cell_values.h"

#include <limits>

#include "orvel-library/foundations/array.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/layout/arg_casts.h"
#include "orvel-library/model/par_line.h"
#include "orvel-library/text/dict_take.h"

namespace orvel::library {

// ---- Positions ----

HintedResult<CellPosition> cast_position(const Value& v) {
  if (v.is(ValueKind::Auto)) return CellPosition::auto_();
  if (v.is(ValueKind::Int)) {
    LW_TRY(uint64_t n, usize_from_value(v));
    return CellPosition::of(n);
  }
  return support::err(cast_mismatch_error(Cast<CellPosition>::describe(), v));
}

std::string debug_smart_enum_field(const CellPosition& p) {
  return p.custom ? "Custom(" + std::to_string(*p.custom) + ")" : "Auto";
}

Value count_to_value(uint64_t n) {
  // Counts above 9223372036854775807 don't fit int64_t, so they become floats, which may round the
  // low digits.
  if (n > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return Value::float_(static_cast<double>(n));
  return Value::integer(static_cast<int64_t>(n));
}

SourceResult<std::optional<CellPosition>> take_named_position(Args& args, std::string_view name) {
  return args.take_named<CellPosition>(name);
}

HintedResult<LineStart> Cast<LineStart>::cast(Value v) {
  LW_TRY(uint64_t n, usize_from_value(v));
  return LineStart{n};
}

HintedResult<LineEnd> Cast<LineEnd>::cast(Value v) {
  // None gives a LineEnd without a number. Kinds other than none and integer are turned away on
  // the next line, so their error is built from describe().
  if (v.is(ValueKind::None)) return LineEnd{};
  if (!v.is(ValueKind::Int)) return support::err(cast_mismatch_error(describe(), v));
  LW_TRY(int64_t n, value_to_positive_int(v));
  return LineEnd{static_cast<uint64_t>(n)};
}

HintedResult<HLinePosition> Cast<HLinePosition>::cast(Value v) {
  LW_TRY(Alignment a, Cast<Alignment>::cast(std::move(v)));
  // A general alignment is read first and then narrowed, so a value can fail at either step.
  LW_TRY(VerticalAlignment y, cast_top_bottom_alignment(a));
  return y == VerticalAlignment::Top ? HLinePosition::Top : HLinePosition::Bottom;
}

Value FieldType<HLinePosition>::to_value(HLinePosition p) {
  return alignment_into_value(Alignment::vertical(p == HLinePosition::Top ? VerticalAlignment::Top
                                                                          : VerticalAlignment::Bottom));
}

HintedResult<VLinePosition> Cast<VLinePosition>::cast(Value v) {
  LW_TRY(Alignment a, Cast<Alignment>::cast(std::move(v)));
  LW_TRY(OuterHAlignment x, outer_halignment_from_alignment(a));
  switch (x) {
    case OuterHAlignment::Start:
      return VLinePosition::Start;
    case OuterHAlignment::Left:
      return VLinePosition::Left;
    case OuterHAlignment::Right:
      return VLinePosition::Right;
    case OuterHAlignment::End:
      return VLinePosition::End;
  }
  return VLinePosition::Start;
}

Value FieldType<VLinePosition>::to_value(VLinePosition p) {
  // Indexed by the enumerator's number, so this order, and that of kNames below, must match the
  // numbering of VLinePosition.
  constexpr HorizontalAlignment kAligns[] = {HorizontalAlignment::Start, HorizontalAlignment::Left,
                                             HorizontalAlignment::Right, HorizontalAlignment::End};
  return alignment_into_value(Alignment::horizontal(kAligns[static_cast<size_t>(p)]));
}

std::string FieldType<VLinePosition>::debug(VLinePosition p) {
  constexpr const char* kNames[] = {"Start", "Left", "Right", "End"};
  return kNames[static_cast<size_t>(p)];
}

// ---- The cell inset and alignment ----

HintedResult<CellInset> cast_cell_inset(Value v) {
  if (v.is(ValueKind::Auto)) return CellInset::auto_();
  // Testing accepts() first means that a wrong kind is reported with the description of CellInset,
  // not that of the sides.
  if (Cast<SidesRel>::accepts(v)) {
    LW_TRY(SidesRel s, cast_sides_rel(std::move(v)));
    return CellInset::of(s);
  }
  return support::err(cast_mismatch_error(Cast<CellInset>::describe(), v));
}

SourceResult<std::optional<CellInset>> take_named_cell_inset(Args& args) {
  return args.take_named<CellInset>("inset");
}

SourceResult<std::optional<SmartAlignment>> take_named_cell_align(Args& args) {
  return args.take_named<SmartAlignment>("align");
}

// ---- Cell strokes ----

const StrokeSides& unset_stroke_sides() {
  // Built on the first call and then shared, so the reference stays valid for later callers.
  static const StrokeSides kUnset;
  return kUnset;
}

HintedResult<SideStroke> take_side_stroke(Value& dict, std::string_view key) {
  auto taken = dict_take(dict, key);
  // A missing key leaves the side unset. A key whose value holds no stroke still counts as set,
  // and resolve_stroke_sides keeps the two apart.
  if (!taken) return SideStroke{};
  LW_TRY(auto s, cast_optional_stroke(std::move(*taken)));
  return SideStroke{std::move(s)};
}

SourceResult<std::optional<StrokeSides>> take_named_cell_stroke(Args& args) {
  return args.take_named<StrokeSides>("stroke");
}

StrokeSides cell_stroke_in(const StyleChain& chain, const ElementRecord& cell) {
  // Must equal the number of the stroke field in the record passed as cell, or a different field
  // would be folded.
  constexpr uint8_t kStrokeField = 8;
  return style_get_folded_sides_stroke(chain, cell, kStrokeField, unset_stroke_sides());
}

// ---- Line strokes ----

SourceResult<std::optional<std::optional<LengthStroke>>> take_named_line_stroke(Args& args) {
  return args.take_named<std::optional<LengthStroke>>("stroke");
}

// Folds matches in the order the chain visits them, with later ones as the outer side and fallback
// outermost: matches a and b give fold(fold(a, b), fallback).
std::optional<LengthStroke> line_stroke_in(const StyleChain& chain, const ElementRecord& line,
                                           const LengthStroke& fallback) {
  constexpr uint8_t kStrokeField = 3;
  using T = std::optional<LengthStroke>;
  std::optional<T> acc;
  chain.for_each_match(&line, kStrokeField, [&](const PropertyValue& pv) {
    // This check must come before the static_cast, because the opaque pointer carries no type of
    // its own.
    if (pv.type_id() != TypedProperty<T>::id()) style_value_type_mismatch(line, kStrokeField, pv);
    const T& outer = *static_cast<const T*>(pv.as_opaque());
    acc = acc ? fold_optional_stroke(std::move(*acc), outer) : outer;
    return true;
  });
  // An empty acc means that nothing matched; a matched stroke of none fills acc and still goes
  // through the fold.
  if (!acc) return fallback;
  return fold_optional_stroke(std::move(*acc), fallback);
}

// ---- The role of a table cell ----

std::string debug_cell_kind(const CellKind& k) {
  // A header prints level and scope, for example Header(2, Row). kScopes is indexed by the scope's
  // number, so its order matters.
  switch (k.kind) {
    case CellKind::Kind::Header: {
      constexpr const char* kScopes[] = {"Both", "Column", "Row"};
      return "Header(" + std::to_string(k.level) + ", " + kScopes[static_cast<size_t>(k.scope)] + ")";
    }
    case CellKind::Kind::Footer:
      return "Footer";
    case CellKind::Kind::Data:
      return "Data";
  }
  return "Data";
}

void FieldType<SmartCellKind>::hash(DynHasher& h, const SmartCellKind& v) {
  h.write_u64(v.custom ? 1 : 0);
  if (!v.custom) return;
  h.write_u64(static_cast<uint64_t>(v.custom->kind));
  // Level and scope count for headers alone; footers and data cells hash by kind.
  if (v.custom->kind == CellKind::Kind::Header) {
    h.write_u64(v.custom->level);
    h.write_u64(static_cast<uint64_t>(v.custom->scope));
  }
}

HintedResult<CellPosition> Cast<CellPosition>::cast(Value v) { return cast_position(v); }
HintedResult<CellInset> Cast<CellInset>::cast(Value v) { return cast_cell_inset(std::move(v)); }

}  // namespace orvel::library
