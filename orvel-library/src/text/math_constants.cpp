/*
 * Produces the constants for setting math in a font, with lengths in em. The data gathered from
 * the font decides the route: if its MATH table has a usable constants subtable, the values are
 * read from there, otherwise they are derived from ordinary metrics such as the x-height. Both
 * routes run over one field table that pairs each length with its offset and its fallback formula.
 * NaN values are replaced by zero at the end, and the result is computed once for each font hash
 * and kept for the life of the process.
 */
#include "orvel-library/text/math_constants.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "orvel-library/text/font_name.h"

namespace orvel::library {

namespace {

// The ordinary metrics the derived constants are made from, in em.
struct Derive {
  // Filled by position in derive, so the order matters: underline thickness, x-height, cap height,
  // then the subscript and superscript offsets.
  double t = 0, xh = 0, cap = 0, sub = 0, sup = 0;
};

// One row serves both routes: read_table uses `offset`, derive calls `derived`, and the NaN pass
// visits `member`. A length constant added as a row is therefore covered everywhere. The lambdas
// must stay free of captures to convert to the function pointer.
struct MathField {
  double MathConstants::*member;
  uint16_t offset;  // of the value's record in the constants subtable
  double (*derived)(const Derive&);
};

// Every length constant read from a record, in the order of the record.
// Math leading (8) and the four stretch-stack constants (104 to 116) are
// not used; the skewed fraction's two gaps are stored vertical first.
constexpr MathField kFields[] = {
    {&MathConstants::axis_height, 12, [](const Derive& d) { return 0.5 * d.xh; }},
    {&MathConstants::accent_base_height, 16, [](const Derive& d) { return d.xh; }},
    {&MathConstants::flattened_accent_base_height, 20, [](const Derive& d) { return d.cap; }},
    {&MathConstants::subscript_shift_down, 24, [](const Derive& d) { return d.sub; }},
    {&MathConstants::subscript_top_max, 28, [](const Derive& d) { return 0.8 * d.xh; }},
    {&MathConstants::subscript_baseline_drop_min, 32, [](const Derive&) { return 0.0; }},
    {&MathConstants::superscript_shift_up, 36, [](const Derive& d) { return d.sup; }},
    {&MathConstants::superscript_shift_up_cramped, 40, [](const Derive&) { return 0.0; }},
    {&MathConstants::superscript_bottom_min, 44, [](const Derive& d) { return 0.25 * d.xh; }},
    {&MathConstants::superscript_baseline_drop_max, 48, [](const Derive&) { return 0.0; }},
    {&MathConstants::sub_superscript_gap_min, 52, [](const Derive& d) { return 4 * d.t; }},
    {&MathConstants::superscript_bottom_max_with_subscript, 56,
     [](const Derive& d) { return 0.8 * d.xh; }},
    {&MathConstants::space_after_script, 60, [](const Derive&) { return 1.0 / 24; }},
    {&MathConstants::upper_limit_gap_min, 64, [](const Derive&) { return 0.0; }},
    {&MathConstants::upper_limit_baseline_rise_min, 68, [](const Derive&) { return 0.0; }},
    {&MathConstants::lower_limit_gap_min, 72, [](const Derive&) { return 0.0; }},
    {&MathConstants::lower_limit_baseline_drop_min, 76, [](const Derive&) { return 0.0; }},
    {&MathConstants::stack_top_shift_up, 80, [](const Derive&) { return 0.0; }},
    {&MathConstants::stack_top_display_style_shift_up, 84, [](const Derive&) { return 0.0; }},
    {&MathConstants::stack_bottom_shift_down, 88, [](const Derive&) { return 0.0; }},
    {&MathConstants::stack_bottom_display_style_shift_down, 92,
     [](const Derive&) { return 0.0; }},
    {&MathConstants::stack_gap_min, 96, [](const Derive& d) { return 3 * d.t; }},
    {&MathConstants::stack_display_style_gap_min, 100, [](const Derive& d) { return 7 * d.t; }},
    {&MathConstants::fraction_numerator_shift_up, 120, [](const Derive&) { return 0.0; }},
    {&MathConstants::fraction_numerator_display_style_shift_up, 124,
     [](const Derive&) { return 0.0; }},
    {&MathConstants::fraction_denominator_shift_down, 128, [](const Derive&) { return 0.0; }},
    {&MathConstants::fraction_denominator_display_style_shift_down, 132,
     [](const Derive&) { return 0.0; }},
    {&MathConstants::fraction_numerator_gap_min, 136, [](const Derive& d) { return d.t; }},
    {&MathConstants::fraction_num_display_style_gap_min, 140,
     [](const Derive& d) { return 3 * d.t; }},
    {&MathConstants::fraction_rule_thickness, 144, [](const Derive& d) { return d.t; }},
    {&MathConstants::fraction_denominator_gap_min, 148, [](const Derive& d) { return d.t; }},
    {&MathConstants::fraction_denom_display_style_gap_min, 152,
     [](const Derive& d) { return 3 * d.t; }},
    {&MathConstants::skewed_fraction_vertical_gap, 160, [](const Derive&) { return 0.0; }},
    {&MathConstants::skewed_fraction_horizontal_gap, 156, [](const Derive&) { return 0.5; }},
    {&MathConstants::overbar_vertical_gap, 164, [](const Derive& d) { return 3 * d.t; }},
    {&MathConstants::overbar_rule_thickness, 168, [](const Derive& d) { return d.t; }},
    {&MathConstants::overbar_extra_ascender, 172, [](const Derive& d) { return d.t; }},
    {&MathConstants::underbar_vertical_gap, 176, [](const Derive& d) { return 3 * d.t; }},
    {&MathConstants::underbar_rule_thickness, 180, [](const Derive& d) { return d.t; }},
    {&MathConstants::underbar_extra_descender, 184, [](const Derive& d) { return d.t; }},
    {&MathConstants::radical_vertical_gap, 188, [](const Derive& d) { return 1.25 * d.t; }},
    {&MathConstants::radical_display_style_vertical_gap, 192,
     [](const Derive& d) { return 0.25 * d.xh + d.t; }},
    {&MathConstants::radical_rule_thickness, 196, [](const Derive& d) { return d.t; }},
    {&MathConstants::radical_extra_ascender, 200, [](const Derive& d) { return d.t; }},
    {&MathConstants::radical_kern_before_degree, 204, [](const Derive&) { return 5.0 / 18; }},
    {&MathConstants::radical_kern_after_degree, 208, [](const Derive&) { return -5.0 / 9; }},
};

// These three are byte offsets too, but of plain two-byte values and not of four-byte records, so
// they stay out of kFields.
constexpr uint16_t kDelimitedSubFormulaMinHeight = 4;
constexpr uint16_t kDisplayOperatorMinHeight = 6;
constexpr uint16_t kRadicalDegreeBottomRaisePercent = 212;

double zero_if_nan(double v) { return std::isnan(v) ? 0.0 : v; }

// Needs data.constants to be set, which compute_math_constants checks before the call.
void read_table(const MathFontData& data, MathConstants& m) {
  const TableReader r(*data.constants);
  // Table values are in font units; 250 in a font of 1000 units per em becomes 0.25.
  const double upem = data.units_per_em;
  // A record's value, when the whole 4-byte record lies inside.
  auto record = [&](uint16_t offset) { return r.has(offset, 4) ? r.i16(offset) / upem : 0.0; };
  // A record that a short subtable cuts off reads as 0, so the other constants are still used.
  for (const MathField& f : kFields) m.*f.member = record(f.offset);
  m.display_operator_min_height =
      r.u16(data.cambria_math ? kDelimitedSubFormulaMinHeight : kDisplayOperatorMinHeight) / upem;
  // This percentage becomes a fraction, 60 turning into 0.6, while the two script scales below
  // stay whole percentages. derive keeps to the same units with 0.6, 70 and 50.
  m.radical_degree_bottom_raise_percent =
      r.has(kRadicalDegreeBottomRaisePercent, 2) ? r.i16(kRadicalDegreeBottomRaisePercent) / 100.0
                                                 : 0.0;
  m.script_percent_scale_down = r.i16(0);
  m.script_script_percent_scale_down = r.i16(2);
}

void derive(const MathFontData& data, MathConstants& m) {
  const FontMetrics& fm = data.metrics;
  // A font without subscript or superscript metrics falls back to -0.2 and 0.5 em.
  Derive d{fm.underline.thickness, fm.x_height, fm.cap_height,
           fm.subscript ? fm.subscript->vertical_offset : -0.2,
           fm.superscript ? fm.superscript->vertical_offset : 0.5};
  // With an x-height of 0.5 and an underline thickness of 0.05, the axis height becomes 0.25 and
  // the radical's display gap 0.25 * 0.5 + 0.05 = 0.175.
  for (const MathField& f : kFields) m.*f.member = f.derived(d);
  m.display_operator_min_height = 0;
  m.radical_degree_bottom_raise_percent = 0.6;
  m.script_percent_scale_down = 70;
  m.script_script_percent_scale_down = 50;
}

}  // namespace

std::optional<TableData> math_constants_subtable(TableData math) {
  const TableReader r(math);
  const uint16_t start = r.u16(4);
  // A zero offset means that there is no such subtable. Together with an offset beyond the table
  // it yields nullopt, which sends the caller to the derived values.
  if (start == 0 || start >= math.size()) return std::nullopt;
  size_t end = math.size();
  // The subtable is cut at the nearest later subtable, so that reads past its end count as absent
  // and do not pick up foreign bytes. With a size of 1000, a start of 10 and other offsets of 224
  // and 600, the span covers bytes 10 to 223. Offsets at or before the start are ignored.
  for (size_t at : {6, 8}) {
    const uint16_t next = r.u16(at);
    if (next > start && next < end) end = next;
  }
  return math.subspan(start, end - start);
}

MathConstants compute_math_constants(const MathFontData& data) {
  MathConstants m;
  // The space width comes from the glyph's advance on both routes; 5/18 em stands in when the font
  // has no space glyph or no advance for it.
  m.space_width = data.space_advance ? *data.space_advance / data.units_per_em : 5.0 / 18;
  if (data.constants)
    read_table(data, m);
  else
    derive(data, m);
  // Runs after either route, since a division such as 0 / 0 gives NaN, which would spread through
  // later layout sums.
  m.space_width = zero_if_nan(m.space_width);
  for (const MathField& f : kFields) m.*f.member = zero_if_nan(m.*f.member);
  // Not a row of kFields, so it needs its own call. The percentages come from integers or literals
  // and cannot be NaN.
  m.display_operator_min_height = zero_if_nan(m.display_operator_min_height);
  return m;
}

MathConstants compute_font_metrics(const Font& font) {
  MathFontData data;
  data.units_per_em = font.units_per_em();
  if (std::optional<GlyphId> space = font.glyph(U' ')) data.space_advance = font.advance(*space);
  const Rc<ByteSource>& bytes = font.bytes();
  data.metrics = measure_face(TableData(bytes->bytes().data(), bytes->size()), font.index(), {});
  const TableData math = font.tables().table(font_tag("MATH"));
  // May still leave the constants unset when the MATH table has no valid constants offset.
  if (!math.empty()) data.constants = math_constants_subtable(math);
  data.cambria_math = find_font_name(font.tables(), 6) == "CambriaMath";
  return compute_math_constants(data);
}

const MathConstants& font_math_constants(const Font& font) {
  // The cells outlive the fonts: a few hundred bytes for each font an
  // equation used, against a cell in every font's shared record.
  struct Cell {
    std::once_flag once;
    MathConstants constants;
  };
  static std::mutex mutex;
  // The map is never destroyed and no cell is erased, so returned references stay valid even
  // during program exit. The once_flag cannot be moved, hence the cell behind a pointer.
  static auto* cells = new std::map<std::pair<uint64_t, uint64_t>, std::unique_ptr<Cell>>();
  Cell* cell;
  {
    std::lock_guard lock(mutex);
    const Hash128 h = font.hash();
    // Keyed by the font's hash, so fonts with equal hashes share one cell.
    auto& slot = (*cells)[{h.hi, h.lo}];
    if (!slot) slot = std::make_unique<Cell>();
    cell = slot.get();
  }
  // Runs after the mutex is released, so a slow font does not hold up lookups of others; threads
  // asking for the same font wait here until its constants are ready.
  std::call_once(cell->once, [&] { cell->constants = compute_font_metrics(font); });
  return cell->constants;
}

}  // namespace orvel::library
