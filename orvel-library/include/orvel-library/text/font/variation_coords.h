// The variation coordinates a font is shaped at: derived from the requested
// style, weight and stretch, the text size and the author's raw
// `variations`, over the font's own axes.
//
//   VariationCoords c = derive_variation_coords(font.axes(), variant, size, raw);
//
// The result is sorted by tag (the four bytes in order) and holds each tag
// once; a raw variation overrides the derived value of its axis, and of two
// raw variations with one tag the later counts. Raw variations for axes the
// font lacks stay in the list (the face ignores them). Up to two
// coordinates are kept inline, so the usual lists allocate nothing.
#pragma once

#include "orvel-library/text/font_info.h"
#include "orvel-library/text/opentype.h"

namespace orvel::library {

using VariationCoords = TagPairs<float>;

// `size` in absolute units. An axis whose minimum lies above its maximum
// cannot be clamped into and derives nothing.
VariationCoords derive_variation_coords(const std::vector<VariationAxis>& axes,
                                        const FontVariant& variant, double size,
                                        const FontVariations& raw);

}  // namespace orvel::library
