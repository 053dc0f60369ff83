// Alignments resolved against the text direction: start and end swap in
// right-to-left (and bottom-to-top) text, left and right stay where they
// are, the vertical part does not depend on the direction. The flow, the
// paragraphs, the element layouts and the equations all resolve through
// here, so they agree. Nothing allocates.
#pragma once

#include "orvel-library/layout/align.h"
#include "orvel-library/layout/geometry.h"

namespace orvel::library {

class StyleChain;

FixedAlignment fix_halign(HorizontalAlignment h, Dir dir);
// Top is start, horizon center, bottom end.
FixedAlignment fix_valign(VerticalAlignment v);

// Both parts against the chain's direction (its text `dir`, else that of
// its `lang`); a missing horizontal part counts as start, a missing
// vertical one as top.
Axes<FixedAlignment> resolve_alignment_by_dir(Alignment a, const StyleChain& styles);

}  // namespace orvel::library
