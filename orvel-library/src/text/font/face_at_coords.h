// A HarfBuzz font parsed afresh over a font file's bytes, with variation
// coordinates set; for the font-instance sources only.
#pragma once

#include <hb.h>

#include "orvel-library/text/font/font_metrics.h"

namespace orvel::library {

// The blob borrows `file`, which must outlive the font. Never null: bytes
// that hold no face give HarfBuzz's empty face.
hb_font_t* open_face_at(TableData file, uint32_t index, const VariationCoords& coords);
FontMetrics measure_font(hb_font_t* font, bool varied);

}  // namespace orvel::library
