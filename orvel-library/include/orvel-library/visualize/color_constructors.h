// The eight colour constructors (luma, oklab, oklch, rgb, linear-rgb, cmyk,
// hsl, hsv) and the scope of the colour type that binds them.
//
// Contract: each constructor either converts the first positional colour it
// finds (a spot colour through its lightened fallback) into its own space or
// builds a colour from components read by position and kind; `rgb` first
// looks for a hexadecimal string or symbol. What a constructor leaves in the
// list is rejected as unexpected once it has succeeded. A float component
// that is not finite as a 32-bit float is refused ("component must be
// finite"), so no NaN or infinity enters a colour.
#pragma once

#include "orvel-library/foundations/func.h"

namespace orvel::library {

const FunctionRecord& color_luma_record();
const FunctionRecord& color_oklab_record();
const FunctionRecord& color_oklch_record();
const FunctionRecord& color_rgb_record();
const FunctionRecord& color_linear_rgb_record();
const FunctionRecord& color_cmyk_record();
const FunctionRecord& color_hsl_record();
const FunctionRecord& color_hsv_record();

// The colour type's scope: the eighteen named colours, the constructors and
// methods, and the spot colorant type `spot`.
const Scope* color_type_scope();

}  // namespace orvel::library
