// The math style functions. Each returns its body with one or two of the
// equation's internal properties set and makes no element of its own:
// `bold` and `italic`/`upright` set the glyphs' weight and slant, the
// alphabet functions (`serif` ... `bb`) the math font variant, and the size
// functions (`display`, `inline`, `script`, `sscript`) the size level and
// whether the body is cramped (exponents raised less).
#pragma once

#include "orvel-library/foundations/func.h"
#include "orvel-library/math/properties.h"

namespace orvel::library {

const FunctionRecord& math_bold();
const FunctionRecord& math_italic();
const FunctionRecord& math_upright();

const FunctionRecord& math_serif();
const FunctionRecord& math_sans();
const FunctionRecord& math_cal();
const FunctionRecord& math_scr();
const FunctionRecord& math_frak();
const FunctionRecord& math_mono();
const FunctionRecord& math_bb();

const FunctionRecord& math_display();
const FunctionRecord& math_inline();
const FunctionRecord& math_script();
const FunctionRecord& math_sscript();

}  // namespace orvel::library
