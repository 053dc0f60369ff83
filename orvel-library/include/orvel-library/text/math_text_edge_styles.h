// The style list math layout sets its text with: top and bottom edges at
// the glyph bounds and no overhang, so that symbols are measured by their
// ink. Built once and shared; callers chain it, never change it.
#pragma once

#include "orvel-library/foundations/styles.h"

namespace orvel::library {

// top-edge "bounds", bottom-edge "bounds", overhang false, in that order.
const Styles& math_text_edge_styles();

}  // namespace orvel::library
