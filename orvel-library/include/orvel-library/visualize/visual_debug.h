// The number leaves of the debug texts of paints, strokes and frames:
// unrounded, in the separator form of floats (at least one fraction digit,
// exponent form for magnitudes of 1e16 and more and below 1e-4), so 1pt
// reads 1.0pt and a ratio of 4 reads 400.0%.
#pragma once

#include "orvel-library/foundations/debug.h"
#include "orvel-library/foundations/scalars.h"

namespace orvel::library {

// Absolute units shown in points.
void debug_abs_pt(DebugFormatter& f, double abs_units);
// 12.0pt, 1.5em, 12.0pt + 1.5em; 0.0pt for zero.
void debug_length_pt(DebugFormatter& f, Length l);
// The value times 100, then "%".
void debug_ratio_pct(DebugFormatter& f, double ratio);

}  // namespace orvel::library
