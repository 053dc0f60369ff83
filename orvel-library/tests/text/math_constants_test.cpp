/*
 * Checks the layout constants for mathematics along their two sources: a font's MATH table, or,
 * without one, values derived from its ordinary metrics. Hand-made `MathFontData` goes straight to
 * `compute_math_constants`, while fixture fonts go through `compute_font_metrics` or
 * `font_math_constants`, which gives back a shared object. Lengths are expected in em, so a table
 * value of 250 at 1000 units per em reads as 0.25. The last test compares a real font with
 * HarfBuzz, constant by constant.
 */
#include <gtest/gtest.h>
#include <hb-ot.h>

#include <cmath>

#include <string>

#include "font_fixtures.h"
#include "orvel-library/text/math_constants.h"

namespace orvel::library {
namespace {

// A font without a MATH table, as its metrics read: x-height 0.5, cap
// height 0.7, underline 0.05 em, no script metrics.
MathFontData plain_data() {
  // Fields not set here keep their defaults. The tests rely on this for the script metrics and the
  // space advance, whose absence selects the fallback values.
  MathFontData d;
  d.units_per_em = 1000;
  d.metrics.x_height = 0.5;
  d.metrics.cap_height = 0.7;
  d.metrics.underline.thickness = 0.05;
  return d;
}

TEST(MathConstants, DerivedFromOrdinaryMetricsWithoutATable) {
  const MathConstants m = compute_math_constants(plain_data());
  // Half the x-height of 0.5. The expected values below also follow from the metrics given: 0.15
  // is three times the rule thickness of 0.05, and 0.175 is that thickness plus a quarter of the
  // x-height, 0.05 + 0.125.
  EXPECT_DOUBLE_EQ(m.axis_height, 0.25);
  EXPECT_DOUBLE_EQ(m.flattened_accent_base_height, 0.7);
  EXPECT_DOUBLE_EQ(m.subscript_shift_down, -0.2);
  EXPECT_DOUBLE_EQ(m.superscript_shift_up, 0.5);
  EXPECT_DOUBLE_EQ(m.stack_gap_min, 0.15);
  EXPECT_DOUBLE_EQ(m.radical_display_style_vertical_gap, 0.175);
  EXPECT_DOUBLE_EQ(m.skewed_fraction_horizontal_gap, 0.5);
  EXPECT_DOUBLE_EQ(m.radical_kern_after_degree, -5.0 / 9);
  EXPECT_DOUBLE_EQ(m.radical_degree_bottom_raise_percent, 0.6);
  EXPECT_DOUBLE_EQ(m.space_after_script, 1.0 / 24);
  EXPECT_EQ(m.display_operator_min_height, 0);
  EXPECT_EQ(m.script_percent_scale_down, 70);
  EXPECT_EQ(m.script_script_percent_scale_down, 50);
  // The width expected when no space advance is given. With an advance of 250 units, further down,
  // it becomes 250 / 1000 = 0.25.
  EXPECT_DOUBLE_EQ(m.space_width, 5.0 / 18);

  MathFontData scripts = plain_data();
  // The fourth value is the one that reaches the result, with its sign kept: -0.15 replaces the
  // fallback of -0.2, and 0.35 the fallback of 0.5.
  scripts.metrics.subscript = ScriptMetrics{0, 0, 0, -0.15};
  scripts.metrics.superscript = ScriptMetrics{0, 0, 0, 0.35};
  scripts.space_advance = 250;
  const MathConstants s = compute_math_constants(scripts);
  EXPECT_DOUBLE_EQ(s.subscript_shift_down, -0.15);
  EXPECT_DOUBLE_EQ(s.superscript_shift_up, 0.35);
  EXPECT_DOUBLE_EQ(s.space_width, 0.25);

  // A units-per-em of 0 makes no NaN.
  MathFontData zero = plain_data();
  // In floating point 0 / 0 gives NaN, which compares unequal to everything, so the plain
  // comparisons with 0 below would catch it.
  zero.units_per_em = 0;
  zero.space_advance = 0;
  // A NaN thickness must not spread into the gaps built on it. The radical gap is then 0 as a
  // whole, not the 0.125 that the x-height alone would add.
  zero.metrics.underline.thickness = std::nan("");
  const MathConstants z = compute_math_constants(zero);
  EXPECT_EQ(z.space_width, 0);
  EXPECT_EQ(z.stack_gap_min, 0);
  EXPECT_EQ(z.radical_display_style_vertical_gap, 0);
}

// The fixtures' subtable holds 2·o + 1 at record offset o (font units of
// 1/1000 em), 60 and 45 at 0 and 2, 1300 and 1500 at 4 and 6, 65 at 212.
double math_constants_at(unsigned offset) { return (2.0 * offset + 1) / 1000; }

TEST(MathConstants, ReadFromTheTableRecordByRecord) {
  const MathConstants m = font_math_constants(load_fixture_font("generated/math-table.ttf"));
  EXPECT_DOUBLE_EQ(m.space_width, 0.25);
  // Offset 12 holds 2 · 12 + 1 = 25 units, so 0.025 em. As each offset has its own value, a
  // constant read from a neighbouring record fails.
  EXPECT_DOUBLE_EQ(m.axis_height, math_constants_at(12));
  EXPECT_DOUBLE_EQ(m.stack_display_style_gap_min, math_constants_at(100));
  EXPECT_DOUBLE_EQ(m.fraction_numerator_shift_up, math_constants_at(120));
  // In the table the horizontal gap comes first, at 156, and the vertical one follows at 160.
  // Swapped reads would show as 0.313 against 0.321.
  EXPECT_DOUBLE_EQ(m.skewed_fraction_vertical_gap, math_constants_at(160));
  EXPECT_DOUBLE_EQ(m.skewed_fraction_horizontal_gap, math_constants_at(156));
  EXPECT_DOUBLE_EQ(m.radical_kern_after_degree, math_constants_at(208));
  // This percentage is turned into a fraction, 65 to 0.65, while the two scale-down percentages
  // below stay whole numbers.
  EXPECT_DOUBLE_EQ(m.radical_degree_bottom_raise_percent, 0.65);
  // The 1500 at offset 6. The 1300 just before it, at offset 4, is what the next font is expected
  // to give instead.
  EXPECT_DOUBLE_EQ(m.display_operator_min_height, 1.5);
  EXPECT_EQ(m.script_percent_scale_down, 60);
  EXPECT_EQ(m.script_script_percent_scale_down, 45);

  // Only the exact PostScript name takes the delimited sub-formula's height.
  const MathConstants c = compute_font_metrics(load_fixture_font("generated/math-cambria.ttf"));
  EXPECT_DOUBLE_EQ(c.display_operator_min_height, 1.3);
  EXPECT_DOUBLE_EQ(c.axis_height, math_constants_at(12));
}

TEST(MathConstants, ACutSubtableReadsZeroPastItsEnd) {
  // Value records are four bytes long, so a subtable cut at 104 still holds the whole record at
  // 100, and everything from 104 on is gone.
  const MathConstants m104 = compute_font_metrics(load_fixture_font("generated/math-cut-104.ttf"));
  EXPECT_DOUBLE_EQ(m104.stack_display_style_gap_min, math_constants_at(100));
  // Missing records read as 0 one by one. A table that is present but short does not switch the
  // font to derived values, and the percentages at its start are still read.
  EXPECT_EQ(m104.fraction_numerator_shift_up, 0);
  EXPECT_EQ(m104.fraction_rule_thickness, 0);  // not the derived value
  EXPECT_EQ(m104.radical_kern_after_degree, 0);
  EXPECT_EQ(m104.radical_degree_bottom_raise_percent, 0);
  EXPECT_EQ(m104.script_percent_scale_down, 60);
  // The same boundary one record earlier: 96 is the last whole record, with 0.193 em, and the one
  // at 100 now reads 0.
  const MathConstants m100 = compute_font_metrics(load_fixture_font("generated/math-cut-100.ttf"));
  EXPECT_DOUBLE_EQ(m100.stack_gap_min, math_constants_at(96));
  EXPECT_EQ(m100.stack_display_style_gap_min, 0);
}

TEST(MathConstants, FontWithoutTableUsesItsOwnMetrics) {
  const Font font = load_fixture_font("generated/math-none.ttf");
  const MathConstants& m = font_math_constants(font);
  // Compares addresses, not values: a second load of the same file must lead to the very same
  // constants object.
  EXPECT_EQ(&m, &font_math_constants(load_fixture_font("generated/math-none.ttf")));
  EXPECT_DOUBLE_EQ(m.space_width, 5.0 / 18);
  EXPECT_DOUBLE_EQ(m.axis_height, 0.25);
  EXPECT_DOUBLE_EQ(m.flattened_accent_base_height, 0.7);
  // The font brings its own script offsets, so these are not the -0.2 and 0.5 that metrics without
  // them give.
  EXPECT_DOUBLE_EQ(m.subscript_shift_down, -0.15);
  EXPECT_DOUBLE_EQ(m.superscript_shift_up, 0.35);
  EXPECT_DOUBLE_EQ(m.fraction_rule_thickness, 0.05);
  EXPECT_EQ(m.script_script_percent_scale_down, 50);
}

TEST(MathConstants, LatinModernMathAgreesWithHarfBuzz) {
  const Font font = load_fixture_font("latin-modern-math/latinmodern-math.otf");
  const MathConstants& m = font_math_constants(font);
  const Rc<ByteSource>& bytes = font.bytes();
  // In read-only mode, with no destroy callback, the blob borrows the bytes without owning them.
  // `font` must therefore stay alive until the HarfBuzz objects are released.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes->bytes().data()),
                                   static_cast<unsigned>(bytes->size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* hb = hb_font_create(face);  // scaled to units per em
  const double upem = font.units_per_em();
  // HarfBuzz returns whole font units here. Dividing by a double keeps the fraction and gives em,
  // the unit of the members compared.
  auto hb_em = [&](hb_ot_math_constant_t c) { return hb_ot_math_get_constant(hb, c) / upem; };
  using M = MathConstants;
  // Pairs each length member with its HarfBuzz constant, so that one loop can check them all. The
  // percentages are left out because they are not lengths and must not be divided by the units per
  // em; they are compared separately below.
  const std::pair<double M::*, hb_ot_math_constant_t> lengths[] = {
      {&M::display_operator_min_height, HB_OT_MATH_CONSTANT_DISPLAY_OPERATOR_MIN_HEIGHT},
      {&M::axis_height, HB_OT_MATH_CONSTANT_AXIS_HEIGHT},
      {&M::accent_base_height, HB_OT_MATH_CONSTANT_ACCENT_BASE_HEIGHT},
      {&M::flattened_accent_base_height, HB_OT_MATH_CONSTANT_FLATTENED_ACCENT_BASE_HEIGHT},
      {&M::subscript_shift_down, HB_OT_MATH_CONSTANT_SUBSCRIPT_SHIFT_DOWN},
      {&M::subscript_top_max, HB_OT_MATH_CONSTANT_SUBSCRIPT_TOP_MAX},
      {&M::subscript_baseline_drop_min, HB_OT_MATH_CONSTANT_SUBSCRIPT_BASELINE_DROP_MIN},
      {&M::superscript_shift_up, HB_OT_MATH_CONSTANT_SUPERSCRIPT_SHIFT_UP},
      {&M::superscript_shift_up_cramped, HB_OT_MATH_CONSTANT_SUPERSCRIPT_SHIFT_UP_CRAMPED},
      {&M::superscript_bottom_min, HB_OT_MATH_CONSTANT_SUPERSCRIPT_BOTTOM_MIN},
      {&M::superscript_baseline_drop_max, HB_OT_MATH_CONSTANT_SUPERSCRIPT_BASELINE_DROP_MAX},
      {&M::sub_superscript_gap_min, HB_OT_MATH_CONSTANT_SUB_SUPERSCRIPT_GAP_MIN},
      {&M::superscript_bottom_max_with_subscript, HB_OT_MATH_CONSTANT_SUPERSCRIPT_BOTTOM_MAX_WITH_SUBSCRIPT},
      {&M::space_after_script, HB_OT_MATH_CONSTANT_SPACE_AFTER_SCRIPT},
      {&M::upper_limit_gap_min, HB_OT_MATH_CONSTANT_UPPER_LIMIT_GAP_MIN},
      {&M::upper_limit_baseline_rise_min, HB_OT_MATH_CONSTANT_UPPER_LIMIT_BASELINE_RISE_MIN},
      {&M::lower_limit_gap_min, HB_OT_MATH_CONSTANT_LOWER_LIMIT_GAP_MIN},
      {&M::lower_limit_baseline_drop_min, HB_OT_MATH_CONSTANT_LOWER_LIMIT_BASELINE_DROP_MIN},
      {&M::stack_top_shift_up, HB_OT_MATH_CONSTANT_STACK_TOP_SHIFT_UP},
      {&M::stack_top_display_style_shift_up, HB_OT_MATH_CONSTANT_STACK_TOP_DISPLAY_STYLE_SHIFT_UP},
      {&M::stack_bottom_shift_down, HB_OT_MATH_CONSTANT_STACK_BOTTOM_SHIFT_DOWN},
      {&M::stack_bottom_display_style_shift_down, HB_OT_MATH_CONSTANT_STACK_BOTTOM_DISPLAY_STYLE_SHIFT_DOWN},
      {&M::stack_gap_min, HB_OT_MATH_CONSTANT_STACK_GAP_MIN},
      {&M::stack_display_style_gap_min, HB_OT_MATH_CONSTANT_STACK_DISPLAY_STYLE_GAP_MIN},
      {&M::fraction_numerator_shift_up, HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_SHIFT_UP},
      {&M::fraction_numerator_display_style_shift_up, HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_DISPLAY_STYLE_SHIFT_UP},
      {&M::fraction_denominator_shift_down, HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_SHIFT_DOWN},
      {&M::fraction_denominator_display_style_shift_down, HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_DISPLAY_STYLE_SHIFT_DOWN},
      {&M::fraction_numerator_gap_min, HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_GAP_MIN},
      {&M::fraction_num_display_style_gap_min, HB_OT_MATH_CONSTANT_FRACTION_NUM_DISPLAY_STYLE_GAP_MIN},
      {&M::fraction_rule_thickness, HB_OT_MATH_CONSTANT_FRACTION_RULE_THICKNESS},
      {&M::fraction_denominator_gap_min, HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_GAP_MIN},
      {&M::fraction_denom_display_style_gap_min, HB_OT_MATH_CONSTANT_FRACTION_DENOM_DISPLAY_STYLE_GAP_MIN},
      {&M::skewed_fraction_vertical_gap, HB_OT_MATH_CONSTANT_SKEWED_FRACTION_VERTICAL_GAP},
      {&M::skewed_fraction_horizontal_gap, HB_OT_MATH_CONSTANT_SKEWED_FRACTION_HORIZONTAL_GAP},
      {&M::overbar_vertical_gap, HB_OT_MATH_CONSTANT_OVERBAR_VERTICAL_GAP},
      {&M::overbar_rule_thickness, HB_OT_MATH_CONSTANT_OVERBAR_RULE_THICKNESS},
      {&M::overbar_extra_ascender, HB_OT_MATH_CONSTANT_OVERBAR_EXTRA_ASCENDER},
      {&M::underbar_vertical_gap, HB_OT_MATH_CONSTANT_UNDERBAR_VERTICAL_GAP},
      {&M::underbar_rule_thickness, HB_OT_MATH_CONSTANT_UNDERBAR_RULE_THICKNESS},
      {&M::underbar_extra_descender, HB_OT_MATH_CONSTANT_UNDERBAR_EXTRA_DESCENDER},
      {&M::radical_vertical_gap, HB_OT_MATH_CONSTANT_RADICAL_VERTICAL_GAP},
      {&M::radical_display_style_vertical_gap, HB_OT_MATH_CONSTANT_RADICAL_DISPLAY_STYLE_VERTICAL_GAP},
      {&M::radical_rule_thickness, HB_OT_MATH_CONSTANT_RADICAL_RULE_THICKNESS},
      {&M::radical_extra_ascender, HB_OT_MATH_CONSTANT_RADICAL_EXTRA_ASCENDER},
      {&M::radical_kern_before_degree, HB_OT_MATH_CONSTANT_RADICAL_KERN_BEFORE_DEGREE},
      {&M::radical_kern_after_degree, HB_OT_MATH_CONSTANT_RADICAL_KERN_AFTER_DEGREE},
  };
  // A failure prints the number of the HarfBuzz constant, as the loop itself does not show which
  // pair was being compared.
  for (const auto& [member, constant] : lengths) EXPECT_DOUBLE_EQ(m.*member, hb_em(constant)) << constant;
  // HarfBuzz gives the percentage itself, so the stored fraction is multiplied by 100 first.
  EXPECT_DOUBLE_EQ(m.radical_degree_bottom_raise_percent * 100,
                   hb_ot_math_get_constant(hb, HB_OT_MATH_CONSTANT_RADICAL_DEGREE_BOTTOM_RAISE_PERCENT));
  EXPECT_EQ(m.script_percent_scale_down,
            hb_ot_math_get_constant(hb, HB_OT_MATH_CONSTANT_SCRIPT_PERCENT_SCALE_DOWN));
  EXPECT_EQ(m.script_script_percent_scale_down,
            hb_ot_math_get_constant(hb, HB_OT_MATH_CONSTANT_SCRIPT_SCRIPT_PERCENT_SCALE_DOWN));
  // Makes sure a real value was read, since two readings of 0 would also agree.
  EXPECT_GT(m.axis_height, 0);
  // The font holds a reference to its face and the face one to its blob; these calls give up the
  // test's own references. The checks above do not return on failure, so this point is reached
  // after a mismatch too.
  hb_font_destroy(hb);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
}

}  // namespace
}  // namespace orvel::library
