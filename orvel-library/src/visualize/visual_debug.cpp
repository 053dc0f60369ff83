/*
 * Writes lengths and ratios as debug text in points, em and percent; a mixed length is written as
 * a sum.
 */
#include "orvel-library/visualize/visual_debug.h"

namespace orvel::library {

void debug_abs_pt(DebugFormatter& f, double abs_units) {
  debug_float(f, abs_units / kUnitsPerPt);
  f.write("pt");
}

void debug_length_pt(DebugFormatter& f, Length l) {
  // Without an em part the points are written even when zero, so the text is never empty.
  if (l.em == 0) return debug_abs_pt(f, l.abs);
  if (l.abs != 0) {
    debug_abs_pt(f, l.abs);
    f.write(" + ");
  }
  debug_float(f, l.em);
  f.write("em");
}

void debug_ratio_pct(DebugFormatter& f, double ratio) {
  debug_float(f, ratio * 100);
  f.write("%");
}

}  // namespace orvel::library
