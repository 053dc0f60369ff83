// The font families text is set in: the text's `font` list, then, unless
// `fallback` is off, the engine's five built-in fallback families (the
// default serif face and four colour-emoji faces). What inline layout and
// the text of SVG images try, in order.
//
// Contract: nothing is copied or allocated; the result borrows the chain's
// list (valid while the chain is) and the shared lists, which are built
// once per process. Duplicates are kept: with the default font the serif
// face comes twice.
#pragma once

#include "orvel-library/text/font_props.h"
#include "orvel-library/text/shaping.h"

namespace orvel::library {

// "libertinus serif", "twitter color emoji", "noto color emoji", "apple
// color emoji", "segoe ui emoji".
const FontList& builtin_fallback_families();

FontFamilies resolve_font_families(const StyleChain& chain);

}  // namespace orvel::library
