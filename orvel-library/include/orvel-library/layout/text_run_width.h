// The width of a shaped text run, as math glyph layout measures it.
#pragma once

#include "orvel-library/layout/frame_item.h"

namespace orvel::library {

// The glyphs' horizontal advances (em) added up and scaled by the run's
// size; a NaN sum or product and an infinite product give 0, so one broken
// advance cannot spread through the layout.
double text_run_width(const TextItem& item);

}  // namespace orvel::library
