// The objects behind non-device paints: separation colour spaces with their
// tint transforms, and shading patterns for gradients.
#pragma once

#include "orvel-pdf/document.h"
#include "orvel-pdf/objects.h"

namespace orvel::pdf {

// [/Separation name fallback-space tint-transform]; the transform runs from
// white (no ink) at tint 0 to the fallback colour at tint 1.
Ref write_separation_space(Objects& objects, const Separation& sep);

// A shading pattern of the gradient under `ctm` (the pattern's space is the
// page's default space). Sets `cmyk` when the shading is in DeviceCMYK.
Ref write_shading_pattern(Objects& objects, const Gradient& g, const float ctm[6], bool& cmyk);

}  // namespace orvel::pdf
