// The math constants of a font: what the math layout places scripts,
// limits, stacks, fractions, bars and radicals with. A font with an
// OpenType MATH table gives them from its constants subtable; any other
// font gets values derived from its ordinary metrics by fixed ratios.
//
//   const MathConstants& m = font_math_constants(font);
//   double axis = m.axis_height * font_size;
//
// Contract: the lengths are in em and never NaN; the radical degree's
// bottom raise is a ratio and the two script scales are percentages. The
// subtable is read by hand with bounds checks: each value is the first
// field of its 4-byte record (device and variation deltas are not applied),
// and a record not wholly inside the subtable reads 0. `font_math_constants`
// computes each font's constants once, on first request, from any thread.
#pragma once

#include <cstdint>
#include <optional>

#include "orvel-library/text/font.h"
#include "orvel-library/text/font/font_metrics.h"

namespace orvel::library {

struct MathConstants {
  double space_width = 0;  // the space glyph's advance, not a MATH constant
  double display_operator_min_height = 0;
  double axis_height = 0;
  double accent_base_height = 0;
  double flattened_accent_base_height = 0;
  double subscript_shift_down = 0;
  double subscript_top_max = 0;
  double subscript_baseline_drop_min = 0;
  double superscript_shift_up = 0;
  double superscript_shift_up_cramped = 0;
  double superscript_bottom_min = 0;
  double superscript_baseline_drop_max = 0;
  double sub_superscript_gap_min = 0;
  double superscript_bottom_max_with_subscript = 0;
  double space_after_script = 0;
  double upper_limit_gap_min = 0;
  double upper_limit_baseline_rise_min = 0;
  double lower_limit_gap_min = 0;
  double lower_limit_baseline_drop_min = 0;
  double stack_top_shift_up = 0;
  double stack_top_display_style_shift_up = 0;
  double stack_bottom_shift_down = 0;
  double stack_bottom_display_style_shift_down = 0;
  double stack_gap_min = 0;
  double stack_display_style_gap_min = 0;
  double fraction_numerator_shift_up = 0;
  double fraction_numerator_display_style_shift_up = 0;
  double fraction_denominator_shift_down = 0;
  double fraction_denominator_display_style_shift_down = 0;
  double fraction_numerator_gap_min = 0;
  double fraction_num_display_style_gap_min = 0;
  double fraction_rule_thickness = 0;
  double fraction_denominator_gap_min = 0;
  double fraction_denom_display_style_gap_min = 0;
  double skewed_fraction_vertical_gap = 0;
  double skewed_fraction_horizontal_gap = 0;
  double overbar_vertical_gap = 0;
  double overbar_rule_thickness = 0;
  double overbar_extra_ascender = 0;
  double underbar_vertical_gap = 0;
  double underbar_rule_thickness = 0;
  double underbar_extra_descender = 0;
  double radical_vertical_gap = 0;
  double radical_display_style_vertical_gap = 0;
  double radical_rule_thickness = 0;
  double radical_extra_ascender = 0;
  double radical_kern_before_degree = 0;
  double radical_kern_after_degree = 0;
  double radical_degree_bottom_raise_percent = 0;  // a ratio: the percentage ÷ 100
  int16_t script_percent_scale_down = 0;
  int16_t script_script_percent_scale_down = 0;
};

// What the constants are made from, as read from a font.
struct MathFontData {
  double units_per_em = 0;
  std::optional<int32_t> space_advance;  // font units; none without a space glyph
  FontMetrics metrics;                   // in em
  // The MATH table's constants subtable, when the font has both.
  std::optional<TableData> constants;
  // The PostScript name is exactly "CambriaMath", whose display operator
  // minimum height is read from the delimited sub-formula's field.
  bool cambria_math = false;
};

MathConstants compute_math_constants(const MathFontData& data);
// The data of `font` at its default coordinates, then the constants.
MathConstants compute_font_metrics(const Font& font);
// `compute_font_metrics` of the font, made once per font and kept for the
// rest of the process.
const MathConstants& font_math_constants(const Font& font);

// The constants subtable of a MATH table: from its offset to the table's
// end, or to the start of the next subtable when one follows it. None when
// the offset is null or outside the table.
std::optional<TableData> math_constants_subtable(TableData math);

}  // namespace orvel::library
